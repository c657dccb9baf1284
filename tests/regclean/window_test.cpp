// The window system on the null back-end: the messages windows receive, in
// order, as they are created, shown, moved, focused and destroyed; the
// queue's post, send, peek and get; timers; focus, activation and capture;
// the paint cycle; keyboard and mouse input; the caret and the pointer; the
// frames, captions and edges the window system draws around client areas,
// and the minimize, maximize and restore its caption boxes and a double
// click on the caption ask for.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "regclean/platform/draw.h"
#include "regclean/platform/window.h"
#include "regclean/platform/windowstate.h"

namespace {

// A message of the application's own range.
constexpr unsigned WM_USER_PROBE = 0x0400;

std::vector<std::string> messageLog;
std::map<WindowHandle, std::string> names;
// Answers a window procedure gives instead of the default, by message.
std::map<unsigned, LResult> answers;
// The name of the window being created; painting is logged only when asked.
std::string nextName;
bool tracePaint = false;

std::string nameOf(WindowHandle w)
{
    auto it = names.find(w);
    return it == names.end() ? (w ? "?" : "-") : it->second;
}

const char* messageName(unsigned m)
{
    static const std::map<unsigned, const char*> table = {
        {WM_CREATE, "WM_CREATE"}, {WM_DESTROY, "WM_DESTROY"}, {WM_MOVE, "WM_MOVE"}, {WM_SIZE, "WM_SIZE"},
        {WM_ACTIVATE, "WM_ACTIVATE"}, {WM_SETFOCUS, "WM_SETFOCUS"}, {WM_KILLFOCUS, "WM_KILLFOCUS"},
        {WM_ENABLE, "WM_ENABLE"}, {WM_PAINT, "WM_PAINT"}, {WM_CLOSE, "WM_CLOSE"}, {WM_ERASEBKGND, "WM_ERASEBKGND"},
        {WM_SHOWWINDOW, "WM_SHOWWINDOW"}, {WM_ACTIVATEAPP, "WM_ACTIVATEAPP"}, {WM_SETCURSOR, "WM_SETCURSOR"},
        {WM_MOUSEACTIVATE, "WM_MOUSEACTIVATE"}, {WM_WINDOWPOSCHANGING, "WM_WINDOWPOSCHANGING"},
        {WM_WINDOWPOSCHANGED, "WM_WINDOWPOSCHANGED"}, {WM_NCDESTROY, "WM_NCDESTROY"},
        {WM_NCLBUTTONDOWN, "WM_NCLBUTTONDOWN"}, {WM_NCMOUSEMOVE, "WM_NCMOUSEMOVE"}, {WM_KEYDOWN, "WM_KEYDOWN"},
        {WM_KEYUP, "WM_KEYUP"}, {WM_CHAR, "WM_CHAR"}, {WM_SYSKEYDOWN, "WM_SYSKEYDOWN"}, {WM_SYSKEYUP, "WM_SYSKEYUP"},
        {WM_SYSCHAR, "WM_SYSCHAR"}, {WM_SYSCOMMAND, "WM_SYSCOMMAND"}, {WM_TIMER, "WM_TIMER"},
        {WM_MOUSEMOVE, "WM_MOUSEMOVE"}, {WM_LBUTTONDOWN, "WM_LBUTTONDOWN"}, {WM_LBUTTONUP, "WM_LBUTTONUP"},
        {WM_LBUTTONDBLCLK, "WM_LBUTTONDBLCLK"}, {WM_RBUTTONDOWN, "WM_RBUTTONDOWN"},
        {WM_CAPTURECHANGED, "WM_CAPTURECHANGED"}, {WM_USER_PROBE, "WM_USER_PROBE"},
    };
    auto it = table.find(m);
    return it == table.end() ? nullptr : it->second;
}

std::string describe(WindowHandle w, unsigned m, WParam wp, LParam lp)
{
    std::string s = nameOf(w) + " " + messageName(m);
    auto x = [lp] { return std::to_string(static_cast<int16_t>(lp & 0xFFFF)); };
    auto y = [lp] { return std::to_string(static_cast<int16_t>((lp >> 16) & 0xFFFF)); };
    switch (m) {
    case WM_SHOWWINDOW: case WM_ACTIVATEAPP: case WM_ENABLE:
        return s + " " + std::to_string(wp);
    case WM_ACTIVATE:
        return s + " " + std::to_string(wp & 0xFFFF) + " " + nameOf(reinterpret_cast<WindowHandle>(lp));
    case WM_SETFOCUS: case WM_KILLFOCUS:
        return s + " " + nameOf(reinterpret_cast<WindowHandle>(wp));
    case WM_CAPTURECHANGED:
        return s + " " + nameOf(reinterpret_cast<WindowHandle>(lp));
    case WM_MOVE: case WM_SIZE: case WM_MOUSEMOVE: case WM_LBUTTONDOWN: case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK: case WM_RBUTTONDOWN:
        return s + " " + x() + "," + y();
    case WM_NCLBUTTONDOWN: case WM_NCMOUSEMOVE:
        return s + " hit " + std::to_string(wp);
    case WM_SETCURSOR: case WM_MOUSEACTIVATE:
        return s + " hit " + std::to_string(lp & 0xFFFF);
    case WM_KEYDOWN: case WM_KEYUP: case WM_SYSKEYDOWN: case WM_SYSKEYUP: case WM_SYSCOMMAND: case WM_TIMER:
        return s + " " + std::to_string(wp);
    case WM_CHAR: case WM_SYSCHAR:
        return s + " " + std::to_string(wp);
    case WM_WINDOWPOSCHANGED: {
        const WindowPosition* p = reinterpret_cast<const WindowPosition*>(lp);
        std::string what;
        if (!(p->flags & SWP_NOMOVE)) what += " moved";
        if (!(p->flags & SWP_NOSIZE)) what += " sized";
        if (p->flags & SWP_SHOWWINDOW) what += " shown";
        if (p->flags & SWP_HIDEWINDOW) what += " hidden";
        return s + what;
    }
    }
    return s;
}

LResult probeProc(WindowHandle w, unsigned m, WParam wp, LParam lp)
{
    if (m == WM_CREATE)
        names[w] = nextName;
    if (messageName(m) && (tracePaint || (m != WM_PAINT && m != WM_ERASEBKGND)))
        messageLog.push_back(describe(w, m, wp, lp));
    auto it = answers.find(m);
    if (it != answers.end())
        return it->second;
    return defWindowProc(w, m, wp, lp);
}

class WindowSystem : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(openPlatform(Backend::Null));
        ASSERT_TRUE(registerClass("Probe", CS_DBLCLKS, probeProc, loadCursor(IDC_IBEAM)));
        messageLog.clear();
        names.clear();
        answers.clear();
        tracePaint = false;
    }
    void TearDown() override
    {
        closePlatform();
        names.clear();
    }
    // A top-level window with a caption and a system menu: a frame of 3
    // pixels and a caption of 18 around a client area of 200 x 100, which
    // lies at X0, Y0 on the screen for a window at 10, 10.
    static constexpr int X0 = 13, Y0 = 31;
    WindowHandle topLevel(const char* name, uint32_t style = WS_VISIBLE, int x = 10, int y = 10)
    {
        nextName = name;
        return createWindow(0, "Probe", name, WS_CAPTION | WS_SYSMENU | style, x, y, 206, 124, nullptr, 0);
    }
    WindowHandle child(const char* name, WindowHandle parent, int x, int y, int cx, int cy, intptr_t id = 1)
    {
        nextName = name;
        return createWindow(0, "Probe", "", WS_CHILD | WS_VISIBLE, x, y, cx, cy, parent, id);
    }
    // Takes every message and dispatches it, as a message loop does.
    static void pump()
    {
        OSMessage m;
        while (peekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            translateMessage(&m);
            dispatchMessage(&m);
        }
    }
    static std::vector<std::string> takeLog()
    {
        std::vector<std::string> log;
        log.swap(messageLog);
        return log;
    }
};

using Log = std::vector<std::string>;

TEST_F(WindowSystem, CreatedShownMovedAndDestroyedInOrder)
{
    WindowHandle a = topLevel("A", 0);
    WindowHandle b = child("B", a, 5, 5, 50, 20);
    EXPECT_EQ(takeLog(), (Log{"A WM_CREATE", "B WM_CREATE", "B WM_SHOWWINDOW 1", "B WM_WINDOWPOSCHANGED shown"}));
    EXPECT_FALSE(isWindowVisible(b));   // its parent is hidden

    showWindow(a, SW_SHOW);
    EXPECT_EQ(takeLog(), (Log{"A WM_SHOWWINDOW 1", "A WM_WINDOWPOSCHANGED shown", "A WM_ACTIVATEAPP 1",
                              "A WM_ACTIVATE 1 -", "A WM_SETFOCUS -"}));
    EXPECT_TRUE(isWindowVisible(b));
    EXPECT_EQ(activeWindow(), a);
    EXPECT_EQ(focusWindow(), a);

    moveWindow(a, 20, 30, 206, 124, true);
    EXPECT_EQ(takeLog(), (Log{"A WM_WINDOWPOSCHANGING", "A WM_WINDOWPOSCHANGED moved", "A WM_MOVE 23,51"}));
    moveWindow(b, 5, 5, 60, 30, true);
    EXPECT_EQ(takeLog(), (Log{"B WM_WINDOWPOSCHANGING", "B WM_WINDOWPOSCHANGED sized", "B WM_SIZE 60,30"}));
    EXPECT_EQ(windowRect(b).left, 28);
    EXPECT_EQ(windowRect(b).top, 56);

    destroyWindow(a);
    EXPECT_EQ(takeLog(), (Log{"A WM_WINDOWPOSCHANGED hidden", "A WM_ACTIVATE 0 -", "A WM_ACTIVATEAPP 0",
                              "A WM_KILLFOCUS -", "A WM_DESTROY", "B WM_DESTROY", "B WM_NCDESTROY", "A WM_NCDESTROY"}));
    EXPECT_FALSE(isWindow(a));
    EXPECT_FALSE(isWindow(b));
    EXPECT_EQ(activeWindow(), nullptr);
    EXPECT_EQ(focusWindow(), nullptr);
    // A handle is never given again.
    WindowHandle c = topLevel("C", 0);
    EXPECT_NE(c, a);
    EXPECT_NE(c, b);
}

TEST_F(WindowSystem, TreeGeometryAndWords)
{
    WindowHandle a = topLevel("A");
    WindowHandle b = child("B", a, 5, 5, 50, 20, 7);
    WindowHandle c = child("C", a, 60, 5, 50, 20, 8);
    WindowHandle owned = createWindow(0, "Probe", "owned", WS_POPUP, 0, 0, 10, 10, b, 0);
    EXPECT_EQ(parentWindow(b), a);
    EXPECT_EQ(parentWindow(a), nullptr);
    EXPECT_EQ(ownerWindow(owned), a);           // the owner is the top-level window
    EXPECT_EQ(firstChild(a), b);                // creation order is z-order
    EXPECT_EQ(nextSibling(b), c);
    // Restacking: after a sibling, at the top, at the bottom.
    setWindowPos(b, c, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(firstChild(a), c);
    EXPECT_EQ(nextSibling(c), b);
    setWindowPos(b, WINDOW_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(firstChild(a), b);
    setWindowPos(b, WINDOW_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(firstChild(a), c);
    // Where siblings overlap, the one above is hit.
    moveWindow(c, 30, 5, 50, 20, true);
    EXPECT_EQ(windowFromPoint(OSPoint{X0 + 40, Y0 + 10}), c);
    setWindowPos(b, WINDOW_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(windowFromPoint(OSPoint{X0 + 40, Y0 + 10}), b);
    moveWindow(c, 60, 5, 50, 20, true);
    EXPECT_TRUE(isChild(a, c));
    EXPECT_FALSE(isChild(b, c));
    EXPECT_EQ(windowLong(b, GWL_ID), 7);
    EXPECT_EQ(className(b), "Probe");
    EXPECT_EQ(classLong(b, GCL_WNDPROC), reinterpret_cast<intptr_t>(&probeProc));

    // The client area lies inside the border and caption.
    OSRect outer = windowRect(a), inner = clientRect(a);
    EXPECT_EQ(outer.Width(), 206);
    EXPECT_EQ(inner.Width(), 200);
    EXPECT_EQ(inner.Height(), 100);
    OSPoint p = clientToScreen(a, OSPoint{0, 0});
    EXPECT_EQ(p.x, X0);
    EXPECT_EQ(p.y, Y0);
    OSPoint q{1, 2};
    mapWindowPoints(c, b, &q, 1);
    EXPECT_EQ(q.x, 56);
    EXPECT_EQ(q.y, 2);
    EXPECT_EQ(windowFromPoint(OSPoint{X0 + 70, Y0 + 10}), c);
    EXPECT_EQ(windowFromPoint(OSPoint{X0 + 150, Y0 + 60}), a);
    EXPECT_EQ(windowFromPoint(OSPoint{900, 700}), nullptr);
    enableWindow(c, false);
    EXPECT_EQ(windowFromPoint(OSPoint{X0 + 70, Y0 + 10}), a);   // a disabled child is passed over

    // Subclassing: a new procedure, and back to the class's with 0.
    intptr_t old = setWindowLong(b, GWL_WNDPROC, reinterpret_cast<intptr_t>(&defWindowProc));
    EXPECT_EQ(old, reinterpret_cast<intptr_t>(&probeProc));
    messageLog.clear();
    sendMessage(b, WM_USER_PROBE, 0, 0);
    EXPECT_TRUE(messageLog.empty());
    setWindowLong(b, GWL_WNDPROC, 0);
    sendMessage(b, WM_USER_PROBE, 0, 0);
    EXPECT_EQ(takeLog(), (Log{"B WM_USER_PROBE"}));
    setWindowLong(b, GWL_USERDATA, 1234);
    EXPECT_EQ(windowLong(b, GWL_USERDATA), 1234);

    // Texts through WM_SETTEXT and WM_GETTEXT, cut to the buffer.
    EXPECT_TRUE(setWindowText(a, "Zolvane! Registry Cleanup"));
    char buffer[8];
    EXPECT_EQ(windowText(a, buffer, sizeof buffer), 7);
    EXPECT_STREQ(buffer, "Zolvane");
    EXPECT_EQ(windowTextLength(a), 25);

    // Classes: a name is taken once, and a class is kept while it has windows.
    EXPECT_FALSE(registerClass("probe", 0, defWindowProc, nullptr));
    EXPECT_FALSE(unregisterClass("Probe"));
    EXPECT_EQ(createWindow(0, "NoSuchClass", "", 0, 0, 0, 1, 1, nullptr, 0), nullptr);
    destroyWindow(a);
    EXPECT_FALSE(isWindow(owned));              // owned windows go with their owner
    EXPECT_TRUE(unregisterClass("PROBE"));
}

TEST_F(WindowSystem, PostSendPeekGet)
{
    WindowHandle a = topLevel("A", 0);
    takeLog();
    answers[WM_USER_PROBE] = 42;
    EXPECT_EQ(sendMessage(a, WM_USER_PROBE, 0, 0), 42);
    EXPECT_EQ(takeLog(), (Log{"A WM_USER_PROBE"}));

    postMessage(a, WM_USER_PROBE, 1, 0);
    postMessage(a, WM_USER_PROBE + 1, 2, 0);
    postMessage(nullptr, WM_USER_PROBE + 2, 3, 0);
    postQuitMessage(5);
    OSMessage m;
    ASSERT_TRUE(peekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.wParam, 1u);
    ASSERT_TRUE(peekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.wParam, 1u);                    // not taken
    // A range passes over what lies outside it.
    ASSERT_TRUE(peekMessage(&m, nullptr, WM_USER_PROBE + 1, WM_USER_PROBE + 2, PM_REMOVE));
    EXPECT_EQ(m.wParam, 2u);
    // A window filter passes over thread messages.
    ASSERT_TRUE(peekMessage(&m, a, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.wParam, 1u);
    EXPECT_EQ(dispatchMessage(&m), 42);
    ASSERT_EQ(getMessage(&m, nullptr, 0, 0), 1);
    EXPECT_EQ(m.window, nullptr);
    EXPECT_EQ(m.wParam, 3u);
    // The quit message comes after every posted one.
    EXPECT_EQ(getMessage(&m, nullptr, 0, 0), 0);
    EXPECT_EQ(m.message, static_cast<unsigned>(WM_QUIT));
    EXPECT_EQ(m.wParam, 5u);
    EXPECT_FALSE(peekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));

    // Messages for a window that is gone are dropped, and cannot be posted.
    postMessage(a, WM_USER_PROBE, 9, 0);
    destroyWindow(a);
    EXPECT_FALSE(peekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_FALSE(postMessage(a, WM_USER_PROBE, 0, 0));
    EXPECT_EQ(sendMessage(a, WM_USER_PROBE, 0, 0), 0);
}

int timerCalls = 0;
void countTimer(WindowHandle, unsigned, uintptr_t, uint32_t)
{
    timerCalls++;
}

TEST_F(WindowSystem, TimersFallDueOnTheClock)
{
    WindowHandle a = topLevel("A", 0);
    takeLog();
    EXPECT_EQ(setTimer(a, 7, 100, nullptr), 7u);
    OSMessage m;
    advanceClock(99);
    EXPECT_FALSE(peekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));
    advanceClock(1);
    ASSERT_TRUE(peekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<unsigned>(WM_TIMER));
    EXPECT_EQ(m.window, a);
    EXPECT_EQ(m.wParam, 7u);
    // Taken, it falls due again one interval later; late timers do not pile up.
    EXPECT_FALSE(peekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));
    advanceClock(350);
    ASSERT_TRUE(peekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_FALSE(peekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));
    // Setting it again restarts it.
    advanceClock(60);
    setTimer(a, 7, 100, nullptr);
    advanceClock(60);
    EXPECT_FALSE(peekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_TRUE(killTimer(a, 7));
    EXPECT_FALSE(killTimer(a, 7));
    advanceClock(1000);
    EXPECT_FALSE(peekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));

    // A thread timer gets a fresh id, and dispatching calls its procedure;
    // getMessage waits for it (the null back-end's clock jumps to it).
    uintptr_t first = setTimer(nullptr, 0, 500, countTimer);
    uintptr_t second = setTimer(nullptr, 0, 800, countTimer);
    EXPECT_NE(first, 0u);
    EXPECT_NE(first, second);
    uint32_t before = tickCount();
    ASSERT_EQ(getMessage(&m, nullptr, 0, 0), 1);
    EXPECT_EQ(m.wParam, first);
    EXPECT_EQ(tickCount() - before, 500u);
    dispatchMessage(&m);
    EXPECT_EQ(timerCalls, 1);
    killTimer(nullptr, first);
    killTimer(nullptr, second);
    // A window's timers end with it.
    setTimer(a, 1, 10, nullptr);
    destroyWindow(a);
    advanceClock(100);
    EXPECT_FALSE(peekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));
}

TEST_F(WindowSystem, FocusActivationAndCapture)
{
    WindowHandle a = topLevel("A");
    WindowHandle b = child("B", a, 5, 5, 50, 20);
    WindowHandle c = child("C", a, 60, 5, 50, 20);
    WindowHandle d = topLevel("D", WS_VISIBLE, 300, 300);
    EXPECT_EQ(activeWindow(), d);
    takeLog();

    // Focus into an inactive window activates it first.
    EXPECT_EQ(setFocus(b), d);
    EXPECT_EQ(takeLog(), (Log{"D WM_ACTIVATE 0 A", "A WM_ACTIVATE 1 D", "D WM_KILLFOCUS A", "A WM_SETFOCUS D",
                              "A WM_KILLFOCUS B", "B WM_SETFOCUS A"}));
    EXPECT_EQ(setFocus(c), b);
    EXPECT_EQ(takeLog(), (Log{"B WM_KILLFOCUS C", "C WM_SETFOCUS B"}));
    EXPECT_EQ(setFocus(c), c);
    EXPECT_TRUE(takeLog().empty());
    // Losing the activation to the desktop takes the focus.
    setActiveWindow(desktopWindow());
    EXPECT_EQ(takeLog(), (Log{"A WM_ACTIVATE 0 -", "A WM_ACTIVATEAPP 0", "D WM_ACTIVATEAPP 0", "C WM_KILLFOCUS -"}));
    EXPECT_EQ(focusWindow(), nullptr);

    // Capture: mouse messages go to the capturing window, wherever the pointer is.
    setActiveWindow(a);
    takeLog();
    EXPECT_EQ(setCapture(b), nullptr);
    injectMouseMove(500, 500);
    injectMouseButton(VK_LBUTTON, true, 500, 500);
    pump();
    EXPECT_EQ(takeLog(), (Log{"B WM_MOUSEMOVE 482,464", "B WM_LBUTTONDOWN 482,464"}));
    EXPECT_EQ(setCapture(c), b);
    EXPECT_EQ(takeLog(), (Log{"B WM_CAPTURECHANGED C"}));
    EXPECT_TRUE(releaseCapture());
    EXPECT_EQ(takeLog(), (Log{"C WM_CAPTURECHANGED -"}));
    EXPECT_EQ(captureWindow(), nullptr);
    // Destroying the capturing window releases the capture.
    setCapture(b);
    destroyWindow(b);
    EXPECT_EQ(captureWindow(), nullptr);
    // Hiding the active window activates the next one.
    takeLog();
    showWindow(a, SW_HIDE);
    EXPECT_EQ(activeWindow(), d);
}

using WindowSystemDeathTest = WindowSystem;

// The test build checks the window tree, the roles and the queues whenever a
// message is taken out: a window its parent no longer lists, a capture
// held by a window that is not in the tree and a queue out of time order
// each end the process with the invariant that failed.
TEST_F(WindowSystemDeathTest, BrokenTreeRolesAndQueuesAreCaught)
{
    WindowHandle a = topLevel("A");
    WindowHandle b = child("B", a, 5, 5, 50, 20);
    WindowHandle c = child("C", a, 60, 5, 50, 20);
    OSMessage m;
    while (peekMessage(&m, nullptr, 0, 0, PM_REMOVE))
        dispatchMessage(&m);
    using windowsystem::state;
    auto takeOne = [&] { peekMessage(&m, nullptr, 0, 0, PM_NOREMOVE); };
    EXPECT_DEATH(
        {
            auto& siblings = windowsystem::find(b)->parent->children;
            siblings.erase(std::find(siblings.begin(), siblings.end(), windowsystem::find(b)));
            takeOne();
        },
        "invariant failed: .*count");
    EXPECT_DEATH(
        {
            static windowsystem::Window stray;
            state->capture = &stray;
            takeOne();
        },
        "invariant failed: !role \\|\\| known\\(role\\)");
    EXPECT_DEATH(
        {
            postMessage(c, WM_NULL, 0, 0);
            advanceClock(10);
            postMessage(b, WM_NULL, 0, 0);
            std::swap(state->posted.front(), state->posted.back());
            takeOne();
        },
        "invariant failed: inTimeOrder");
    // Untouched, the same steps pass.
    postMessage(c, WM_NULL, 0, 0);
    advanceClock(10);
    postMessage(b, WM_NULL, 0, 0);
    setCapture(b);
    EXPECT_TRUE(peekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));
    releaseCapture();
}

TEST_F(WindowSystem, PaintCycle)
{
    WindowHandle a = topLevel("A", 0);
    WindowHandle b = child("B", a, 5, 5, 50, 20);
    OSRect r;
    EXPECT_FALSE(updateRect(a, &r));
    showWindow(a, SW_SHOWNA);
    tracePaint = true;
    takeLog();
    // Showing invalidates the window and its children; parents paint first.
    OSMessage m;
    ASSERT_TRUE(peekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.window, a);
    EXPECT_EQ(m.message, static_cast<unsigned>(WM_PAINT));
    // Painting stays queued until the window is validated.
    ASSERT_TRUE(peekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.window, a);
    dispatchMessage(&m);    // the default procedure begins and ends painting
    EXPECT_EQ(takeLog(), (Log{"A WM_PAINT", "A WM_ERASEBKGND"}));
    ASSERT_TRUE(peekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.window, b);
    dispatchMessage(&m);
    EXPECT_FALSE(peekMessage(&m, nullptr, 0, 0, PM_REMOVE));

    // The update area collects invalidations; beginPaint hands it over once.
    OSRect one{10, 10, 20, 20}, two{50, 40, 60, 45};
    invalidateRect(a, &one, false);
    invalidateRect(a, &two, false);
    ASSERT_TRUE(updateRect(a, &r));
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 10);
    EXPECT_EQ(r.right, 60);
    EXPECT_EQ(r.bottom, 45);
    PaintInfo info;
    ASSERT_NE(beginPaint(a, &info), nullptr);
    EXPECT_FALSE(info.erase);
    EXPECT_EQ(info.paint.right, 60);
    EXPECT_EQ(dcWindow(info.dc), a);
    endPaint(a, &info);
    EXPECT_FALSE(updateRect(a, &r));
    // An answer of 1 to WM_ERASEBKGND means the background is done.
    invalidateRect(a, nullptr, true);
    answers[WM_ERASEBKGND] = 1;
    beginPaint(a, &info);
    EXPECT_FALSE(info.erase);
    EXPECT_EQ(info.paint.right, 200);
    endPaint(a, &info);
    answers.clear();
    // Invalidation is clipped to the client area, and validating a covering rectangle ends it.
    OSRect outside{300, 300, 400, 400};
    invalidateRect(a, &outside, true);
    EXPECT_FALSE(updateRect(a, &r));
    invalidateRect(a, &one, true);
    OSRect part{10, 10, 15, 15};
    validateRect(a, &part);
    EXPECT_TRUE(updateRect(a, &r));
    validateRect(a, &one);
    EXPECT_FALSE(updateRect(a, &r));
    // updateWindow paints at once; WM_SETREDRAW 0 ignores invalidation.
    invalidateRect(b, nullptr, false);
    takeLog();
    updateWindow(b);
    EXPECT_EQ(takeLog(), (Log{"B WM_PAINT"}));
    sendMessage(b, WM_SETREDRAW, 0, 0);
    invalidateRect(b, nullptr, true);
    EXPECT_FALSE(updateRect(b, &r));
    sendMessage(b, WM_SETREDRAW, 1, 0);
    // redrawWindow reaches the children with RDW_ALLCHILDREN.
    redrawWindow(a, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    EXPECT_TRUE(updateRect(a, &r));
    EXPECT_TRUE(updateRect(b, &r));
    redrawWindow(a, nullptr, RDW_VALIDATE | RDW_ALLCHILDREN);
    EXPECT_FALSE(updateRect(b, &r));
    // Moving a child invalidates its old place in the parent.
    moveWindow(b, 100, 50, 50, 20, true);
    ASSERT_TRUE(updateRect(a, &r));
    EXPECT_EQ(r.left, 5);
    EXPECT_EQ(r.right, 150);
    // Painting comes after posted messages and input, before timers.
    setTimer(a, 1, 10, nullptr);
    advanceClock(20);
    postMessage(a, WM_USER_PROBE, 0, 0);
    ASSERT_TRUE(peekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<unsigned>(WM_USER_PROBE));
    ASSERT_TRUE(peekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<unsigned>(WM_PAINT));
    validateRect(a, nullptr);
    validateRect(b, nullptr);
    ASSERT_TRUE(peekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<unsigned>(WM_TIMER));
}

TEST_F(WindowSystem, KeysBecomeMessagesAndCharacters)
{
    WindowHandle a = topLevel("A");
    WindowHandle b = child("B", a, 5, 5, 50, 20);
    setFocus(b);
    takeLog();
    injectKey('A', 30, true);
    injectKey('A', 30, false);
    // Before the messages are taken, only the asynchronous state knows.
    EXPECT_EQ(keyState('A'), 0);
    injectKey(VK_SHIFT, 42, true);
    injectKey('A', 30, true);
    injectKey(VK_SHIFT, 42, false);
    injectKey(VK_CONTROL, 29, true);
    injectKey('A', 30, true);
    injectKey(VK_CONTROL, 29, false);
    injectKey(VK_MENU, 56, true);
    injectKey('X', 45, true);
    injectKey(VK_MENU, 56, false);
    OSMessage m;
    ASSERT_TRUE(peekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.lParam, static_cast<LParam>(1 | (30 << 16)));
    pump();
    EXPECT_EQ(takeLog(), (Log{"B WM_KEYDOWN 65", "B WM_CHAR 97", "B WM_KEYUP 65",
                              "B WM_KEYDOWN 16", "B WM_KEYDOWN 65", "B WM_CHAR 65", "B WM_KEYUP 16",
                              "B WM_KEYDOWN 17", "B WM_KEYDOWN 65", "B WM_CHAR 1", "B WM_KEYUP 17",
                              "B WM_SYSKEYDOWN 18", "B WM_SYSKEYDOWN 88", "B WM_SYSCHAR 120", "B WM_SYSKEYUP 18"}));
    EXPECT_EQ(keyState('A') & 0x8000, 0x8000);   // the last 'A' went down and not up
    EXPECT_EQ(asyncKeyState(VK_MENU), 0);
    // Key repeats carry the previous-state bit; releases the transition bit.
    injectKey(VK_RIGHT, 77, true);
    injectKey(VK_RIGHT, 77, true);
    injectKey(VK_RIGHT, 77, false);
    ASSERT_TRUE(peekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_FALSE(m.lParam & (1 << 30));
    ASSERT_TRUE(peekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_TRUE(m.lParam & (1 << 30));
    ASSERT_TRUE(peekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_TRUE(static_cast<uint64_t>(m.lParam) & (1u << 31));
    EXPECT_FALSE(translateMessage(&m));
    // Without a focus window the active window gets the keys as system keys.
    setFocus(nullptr);
    takeLog();
    injectKey(VK_RETURN, 28, true);
    pump();
    EXPECT_EQ(takeLog(), (Log{"A WM_SYSKEYDOWN 13", "A WM_SYSCHAR 13"}));
    // Alt+F4 closes the top-level window through WM_SYSCOMMAND and WM_CLOSE.
    setFocus(b);
    takeLog();
    injectKey(VK_MENU, 56, true);
    injectKey(VK_F4, 62, true);
    pump();
    Log log = takeLog();
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(log[1], "B WM_SYSKEYDOWN 115");
    EXPECT_EQ(log[2], "A WM_SYSCOMMAND 61536");
    EXPECT_EQ(log[3], "A WM_CLOSE");
    EXPECT_FALSE(isWindow(a));
}

TEST_F(WindowSystem, CharactersOfKeys)
{
    uint8_t keys[256] = {};
    char c = 0;
    struct Case { unsigned key; bool shift, control, caps; int count; char c; };
    const Case cases[] = {
        {'Q', false, false, false, 1, 'q'}, {'Q', true, false, false, 1, 'Q'}, {'Q', false, false, true, 1, 'Q'},
        {'Q', true, false, true, 1, 'q'}, {'2', true, false, false, 1, '@'}, {VK_OEM_1, true, false, false, 1, ':'},
        {VK_OEM_7, false, false, false, 1, '\''}, {'C', false, true, false, 1, 3}, {VK_OEM_4, false, true, false, 1, 27},
        {'1', false, true, false, 0, 0}, {VK_F1, false, false, false, 0, 0}, {VK_LEFT, false, false, false, 0, 0},
        {VK_BACK, false, false, false, 1, 8}, {VK_ESCAPE, false, false, false, 1, 27},
    };
    for (const Case& k : cases) {
        keys[VK_SHIFT] = k.shift ? 0x80 : 0;
        keys[VK_CONTROL] = k.control ? 0x80 : 0;
        keys[VK_CAPITAL] = k.caps ? 1 : 0;
        c = 0;
        EXPECT_EQ(toAscii(k.key, 0, keys, &c), k.count) << k.key;
        EXPECT_EQ(c, k.c) << k.key;
    }
    EXPECT_EQ(mapVirtualKey('A', 2), static_cast<unsigned>('A'));
    EXPECT_EQ(mapVirtualKey(VK_OEM_2, 2), static_cast<unsigned>('/'));
    EXPECT_EQ(mapVirtualKey(VK_F1, 2), 0u);
}

TEST_F(WindowSystem, MouseInputActivatesAndReachesTheRightWindow)
{
    WindowHandle a = topLevel("A");
    WindowHandle b = child("B", a, 5, 5, 50, 20);
    WindowHandle d = topLevel("D", WS_VISIBLE, 400, 400);
    takeLog();
    // A press in the inactive window: activation is asked, then the pointer, then the press.
    injectMouseButton(VK_LBUTTON, true, X0 + 10, Y0 + 8);
    injectMouseButton(VK_LBUTTON, false, X0 + 10, Y0 + 8);
    pump();
    EXPECT_EQ(takeLog(), (Log{"B WM_MOUSEACTIVATE hit 1", "A WM_MOUSEACTIVATE hit 1", "D WM_ACTIVATE 0 A",
                              "A WM_ACTIVATE 1 D", "D WM_KILLFOCUS A", "A WM_SETFOCUS D", "B WM_SETCURSOR hit 1",
                              "A WM_SETCURSOR hit 1", "B WM_LBUTTONDOWN 5,3", "B WM_SETCURSOR hit 1",
                              "A WM_SETCURSOR hit 1", "B WM_LBUTTONUP 5,3"}));
    EXPECT_EQ(currentCursor(), loadCursor(IDC_IBEAM));   // the class's pointer
    EXPECT_EQ(keyState(VK_LBUTTON) & 0x8000, 0);
    // A second press soon after, in the same place, is a double click (the class asks for them).
    advanceClock(600);
    injectMouseButton(VK_LBUTTON, true, X0 + 10, Y0 + 8);
    injectMouseButton(VK_LBUTTON, false, X0 + 10, Y0 + 8);
    advanceClock(100);
    injectMouseButton(VK_LBUTTON, true, X0 + 11, Y0 + 8);
    injectMouseButton(VK_LBUTTON, false, X0 + 11, Y0 + 8);
    advanceClock(600);
    injectMouseButton(VK_LBUTTON, true, X0 + 11, Y0 + 8);
    answers[WM_SETCURSOR] = 1;
    pump();
    Log log = takeLog();
    log.erase(std::remove_if(log.begin(), log.end(), [](const std::string& s) { return s.find("SETCURSOR") != std::string::npos; }), log.end());
    EXPECT_EQ(log, (Log{"B WM_LBUTTONDOWN 5,3", "B WM_LBUTTONUP 5,3", "B WM_LBUTTONDBLCLK 6,3",
                        "B WM_LBUTTONUP 6,3", "B WM_LBUTTONDOWN 6,3"}));
    // Moves to the same window waiting in the queue are merged.
    injectMouseMove(X0 + 20, Y0 + 8);
    injectMouseMove(X0 + 21, Y0 + 8);
    injectMouseMove(X0 + 150, Y0 + 60);
    pump();
    log = takeLog();
    EXPECT_EQ(log, (Log{"B WM_SETCURSOR hit 1", "B WM_MOUSEMOVE 16,3", "A WM_SETCURSOR hit 1", "A WM_MOUSEMOVE 150,60"}));
    // The caption is non-client: WM_NCxxx with a hit code, in screen
    // coordinates. A press there asks to move the window, which takes the
    // pointer until no more input comes.
    injectMouseButton(VK_LBUTTON, true, 100, 20);
    pump();
    EXPECT_EQ(takeLog(), (Log{"A WM_SETCURSOR hit 2", "A WM_NCLBUTTONDOWN hit 2", "A WM_SYSCOMMAND 61458",
                              "A WM_CAPTURECHANGED -"}));
    // A disabled window gets nothing and the bell rings.
    enableWindow(d, false);
    EXPECT_EQ(takeLog(), (Log{"D WM_ENABLE 0"}));
    int bells = bellCount();
    injectMouseButton(VK_LBUTTON, true, 420, 420);
    pump();
    EXPECT_TRUE(takeLog().empty());
    EXPECT_EQ(bellCount(), bells + 1);
    // The close box sends SC_CLOSE, and the default WM_CLOSE destroys the window.
    answers.clear();
    injectMouseButton(VK_LBUTTON, true, X0 + 200 - 5, 20);
    pump();
    log = takeLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "A WM_SYSCOMMAND 61536"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "A WM_CLOSE"), log.end());
    EXPECT_FALSE(isWindow(b));
}

TEST_F(WindowSystem, CaretFollowsItsWindowAndThePaintCycle)
{
    WindowHandle a = topLevel("A");
    WindowHandle b = child("B", a, 5, 5, 50, 20);
    EXPECT_TRUE(createCaret(b, 1, 14));
    EXPECT_EQ(caretWindow(), b);
    EXPECT_FALSE(caretVisible());      // made hidden
    EXPECT_TRUE(showCaret(b));
    EXPECT_TRUE(caretVisible());
    EXPECT_FALSE(showCaret(b));        // not below zero
    EXPECT_FALSE(showCaret(a));        // not its window
    setCaretPos(3, 4);
    EXPECT_EQ(caretPos().x, 3);
    PaintInfo info;
    beginPaint(b, &info);
    EXPECT_FALSE(caretVisible());      // hidden while its window paints
    endPaint(b, &info);
    EXPECT_TRUE(caretVisible());
    hideCaret(nullptr);
    hideCaret(nullptr);
    showCaret(nullptr);
    EXPECT_FALSE(caretVisible());
    showCaret(nullptr);
    showWindow(a, SW_HIDE);
    EXPECT_FALSE(caretVisible());      // its window is not visible
    showWindow(a, SW_SHOW);
    destroyWindow(b);
    EXPECT_EQ(caretWindow(), nullptr);
    EXPECT_FALSE(destroyCaret());
}

TEST_F(WindowSystem, Pointers)
{
    EXPECT_EQ(loadCursor(IDC_WAIT), loadCursor(IDC_WAIT));
    EXPECT_EQ(loadCursor(12345), nullptr);
    // Black, transparent; white, black.
    const uint8_t andPlane[] = {0x40, 0, 0x00, 0}, xorPlane[] = {0x00, 0, 0x80, 0};
    CursorHandle own = createCursor(1, 1, 2, 2, andPlane, xorPlane);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(setCursor(own), nullptr);
    EXPECT_EQ(currentCursor(), own);
    EXPECT_FALSE(destroyCursor(loadCursor(IDC_ARROW)));
    EXPECT_TRUE(destroyCursor(own));
    EXPECT_EQ(currentCursor(), loadCursor(IDC_ARROW));
    EXPECT_EQ(showCursor(false), -1);
    EXPECT_EQ(showCursor(false), -2);
    EXPECT_EQ(showCursor(true), -1);
    EXPECT_EQ(showCursor(true), 0);
    // Moving the pointer makes a mouse move.
    topLevel("A");
    takeLog();
    setCursorPos(X0 + 7, Y0 + 9);
    answers[WM_SETCURSOR] = 1;
    pump();
    EXPECT_EQ(takeLog(), (Log{"A WM_SETCURSOR hit 1", "A WM_MOUSEMOVE 7,9"}));
    EXPECT_EQ(cursorPos().x, X0 + 7);
}

TEST_F(WindowSystem, MaximizeMinimizeRestore)
{
    WindowHandle a = topLevel("A");
    takeLog();
    showWindow(a, SW_SHOWMAXIMIZED);
    EXPECT_EQ(windowRect(a).Width(), 1024);
    EXPECT_TRUE(windowLong(a, GWL_STYLE) & WS_MAXIMIZE);
    Log log = takeLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "A WM_SIZE 1018,744"), log.end());
    sendMessage(a, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(windowLong(a, GWL_STYLE) & WS_MINIMIZE);
    EXPECT_FALSE(windowLong(a, GWL_STYLE) & WS_MAXIMIZE);
    sendMessage(a, WM_SYSCOMMAND, SC_RESTORE, 0);
    OSRect r = windowRect(a);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.Width(), 206);
}

}   // namespace

namespace {

// The pixels of a row of a window's frame, from x to x + count.
std::vector<ColorRef> frameRow(WindowHandle w, int x, int y, int count)
{
    DCHandle dc = windowFrameDC(w);
    std::vector<ColorRef> row;
    for (int i = 0; i < count; i++)
        row.push_back(getPixel(dc, x + i, y));
    releaseDC(w, dc);
    return row;
}

int countOf(const std::vector<ColorRef>& pixels, ColorRef color)
{
    return static_cast<int>(std::count(pixels.begin(), pixels.end(), color));
}

// The caption's pixels between its left end and the close box, row by row.
std::vector<ColorRef> captionText(WindowHandle w)
{
    std::vector<ColorRef> all;
    for (int y = 3; y < 3 + 18; y++) {
        std::vector<ColorRef> row = frameRow(w, 3, y, 206 - 6 - 20);
        all.insert(all.end(), row.begin(), row.end());
    }
    return all;
}

TEST_F(WindowSystem, FramesCaptionsAndEdgesAreDrawn)
{
    WindowHandle a = topLevel("A", WS_VISIBLE, 10, 10);
    setWindowText(a, "Registry");
    setActiveWindow(a);
    pump();
    // The dialog frame's raised edge, then the caption in the active colours.
    EXPECT_EQ(frameRow(a, 0, 0, 1)[0], sysColor(COLOR_3DLIGHT));
    EXPECT_EQ(frameRow(a, 0, 123, 1)[0], sysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(frameRow(a, 2, 50, 1)[0], sysColor(COLOR_BTNFACE));
    std::vector<ColorRef> active = captionText(a);
    EXPECT_GT(countOf(active, sysColor(COLOR_CAPTIONTEXT)), 20) << "the title's text is on the caption";
    EXPECT_GT(countOf(active, sysColor(COLOR_ACTIVECAPTION)), static_cast<int>(active.size()) / 2);
    // The close box at the right end of the caption is a raised face.
    EXPECT_EQ(frameRow(a, 206 - 3 - 17, 5, 1)[0], sysColor(COLOR_BTNHIGHLIGHT));

    // A new text shows at once, without a paint message.
    setWindowText(a, "Cleanup of the registry");
    std::vector<ColorRef> retitled = captionText(a);
    EXPECT_NE(retitled, active);
    EXPECT_GT(countOf(retitled, sysColor(COLOR_CAPTIONTEXT)), countOf(active, sysColor(COLOR_CAPTIONTEXT)));

    // Another window active: the caption takes the inactive colours.
    WindowHandle b = topLevel("B", WS_VISIBLE, 300, 300);
    setActiveWindow(b);
    pump();
    std::vector<ColorRef> inactive = captionText(a);
    EXPECT_EQ(countOf(inactive, sysColor(COLOR_ACTIVECAPTION)), 0);
    EXPECT_GT(countOf(inactive, sysColor(COLOR_INACTIVECAPTION)), static_cast<int>(inactive.size()) / 2);
    EXPECT_GT(countOf(captionText(b), sysColor(COLOR_ACTIVECAPTION)), 0);

    // Children: a plain border is one black ring, a client edge is sunken;
    // neither paints outside the child.
    nextName = "C";
    WindowHandle c = createWindow(0, "Probe", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 20, 20, 40, 30, b, 1);
    nextName = "D";
    WindowHandle d = createWindow(WS_EX_CLIENTEDGE, "Probe", "", WS_CHILD | WS_VISIBLE, 100, 20, 40, 30, b, 2);
    pump();
    EXPECT_EQ(frameRow(c, 0, 0, 40), std::vector<ColorRef>(40, sysColor(COLOR_WINDOWFRAME)));
    EXPECT_EQ(frameRow(c, 39, 15, 1)[0], sysColor(COLOR_WINDOWFRAME));
    EXPECT_EQ(frameRow(d, 0, 0, 1)[0], sysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(frameRow(d, 1, 1, 1)[0], sysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(frameRow(d, 39, 29, 1)[0], sysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_NE(frameRow(b, 3 + 19, 3 + 18 + 19, 1)[0], sysColor(COLOR_WINDOWFRAME)) << "outside the child";
}

// The minimize and maximize boxes beside the close box: for a window at
// 10, 10 of 206 x 124 with a 3-pixel frame, the caption runs from y 13 to
// 31, the close box from x 196, the maximize box from 179 and the minimize
// box from 164, each 15 pixels wide; maximized, the frame's corner is 0, 0.
TEST_F(WindowSystem, CaptionBoxesAndADoubleClickMaximizeMinimizeAndRestore)
{
    auto click = [](int x, int y) {
        injectMouseButton(VK_LBUTTON, true, x, y);
        injectMouseButton(VK_LBUTTON, false, x, y);
        advanceClock(100);
    };
    auto style = [](WindowHandle w) { return static_cast<uint32_t>(windowLong(w, GWL_STYLE)); };
    WindowHandle a = topLevel("A", WS_VISIBLE | WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
    setActiveWindow(a);
    pump();
    EXPECT_EQ(frameRow(a, 179 - 10, 5, 1)[0], sysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(frameRow(a, 164 - 10, 5, 1)[0], sysColor(COLOR_BTNHIGHLIGHT));
    click(186, 20);
    pump();
    EXPECT_TRUE(style(a) & WS_MAXIMIZE);
    EXPECT_EQ(windowRect(a).Width(), 1024);
    click(1024 - 3 - 17 - 2 - 8, 12);   // the restore box, where the maximize box was
    pump();
    EXPECT_FALSE(style(a) & WS_MAXIMIZE);
    EXPECT_EQ(windowRect(a).left, 10);
    advanceClock(1000);
    click(100, 20);
    click(100, 20);
    pump();
    EXPECT_TRUE(style(a) & WS_MAXIMIZE) << "a double click on the caption";
    advanceClock(1000);
    click(100, 12);
    click(100, 12);
    pump();
    EXPECT_FALSE(style(a) & WS_MAXIMIZE) << "a double click on the maximized caption";
    EXPECT_EQ(windowRect(a).Width(), 206);
    click(171, 20);
    pump();
    EXPECT_TRUE(style(a) & WS_MINIMIZE);
    destroyWindow(a);

    // A frame that may be minimized only: the maximize box is grey and does
    // nothing, and neither does a double click on the caption.
    WindowHandle b = topLevel("B", WS_VISIBLE | WS_MINIMIZEBOX);
    setActiveWindow(b);
    pump();
    EXPECT_EQ(frameRow(b, 179 - 10, 5, 1)[0], sysColor(COLOR_BTNHIGHLIGHT));
    takeLog();
    advanceClock(1000);
    click(186, 20);
    click(100, 20);
    click(100, 20);
    pump();
    EXPECT_FALSE(style(b) & WS_MAXIMIZE);
    Log log = takeLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "B WM_NCLBUTTONDOWN hit 9"), log.end());
    EXPECT_EQ(std::find(log.begin(), log.end(), "B WM_SYSCOMMAND 61488"), log.end());
    destroyWindow(b);

    // Without either style the caption runs up to the close box.
    WindowHandle c = topLevel("C");
    setActiveWindow(c);
    pump();
    EXPECT_EQ(frameRow(c, 179 - 10, 5, 1)[0], sysColor(COLOR_ACTIVECAPTION));
    takeLog();
    advanceClock(1000);
    click(186, 20);
    pump();
    log = takeLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "C WM_NCLBUTTONDOWN hit 2"), log.end());
}

}   // namespace

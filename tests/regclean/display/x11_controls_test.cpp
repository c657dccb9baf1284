// The framework's controls on an X server (each test under its own
// xvfb-run, since they need the keyboard focus): a text field takes keys
// typed by xdotool and copies to and pastes from the X selection CLIPBOARD,
// which another X client reads and owns; a quick tip opens over a button
// after the mouse rests there and goes when it leaves; a pop-up menu takes
// keys and clicks while it is tracked; Alt+Space shows the system menu that
// the system button's entries fill, and its Close closes the window.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "regclean/framework/button.h"
#include "regclean/framework/decoration.h"
#include "regclean/framework/display.h"
#include "regclean/framework/helptips.h"
#include "regclean/framework/popupmenu.h"
#include "regclean/framework/text.h"
#include "regclean/framework/windowmanager.h"
#include "regclean/platform/draw.h"
#include "regclean/platform/window.h"
#include "../applicationtest.h"
#include "../menuitem.h"
#include "x11shot.h"

// After the test framework, whose names Xlib's macros would take.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

class X11Controls : public ApplicationTest {
protected:
    // Another client's selection is served on a thread with its own connection.
    X11Controls() { XInitThreads(); }
    Backend backend() const override { return Backend::X11; }
    void TearDown() override
    {
        // A failure leaves the screen as it was in the folder the test ran in.
        if (HasFailure()) {
            std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
            run("/usr/bin/import -window root regclean-x11-" + name + ".png");
        }
        ApplicationTest::TearDown();
    }
    // Handles events until the condition holds or the time passes.
    template <typename Condition>
    bool pumpUntil(Condition done, int milliseconds = 5000)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < deadline) {
            pump();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    // A shown window, titled uniquely, with the focus; answers its X id.
    std::string show(ZafWindow* window)
    {
        std::string title = "Regclean controls " + std::to_string(getpid());
        window->AddDecorations(title.c_str());
        manager->Add(window);
        pump();
        std::string id = run("xdotool search --sync --onlyvisible --name '" + title + "'");
        EXPECT_FALSE(id.empty());
        EXPECT_TRUE(pumpUntil([&] { return run("xdotool getwindowfocus") == id; }));
        return id;
    }
};

// Another X client: reads the selection CLIPBOARD as UTF-8, or owns it
// with a text on a thread of its own until it is told to stop.
class OtherClient {
public:
    OtherClient() : display(XOpenDisplay(nullptr))
    {
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        clipboard = XInternAtom(display, "CLIPBOARD", False);
        utf8 = XInternAtom(display, "UTF8_STRING", False);
        property = XInternAtom(display, "OTHER_CLIP", False);
    }
    ~OtherClient()
    {
        stop = true;
        if (server.joinable())
            server.join();
        XDestroyWindow(display, window);
        XCloseDisplay(display);
    }
    // Asks for the selection; pump keeps the owner (this process) answering.
    template <typename Pump>
    std::string read(Pump pump)
    {
        XConvertSelection(display, clipboard, utf8, property, window, CurrentTime);
        XFlush(display);
        XEvent e;
        for (int i = 0; i < 500; i++) {
            if (XCheckTypedWindowEvent(display, window, SelectionNotify, &e)) {
                if (e.xselection.property == None)
                    return "<refused>";
                Atom type;
                int format;
                unsigned long count, after;
                unsigned char* data = nullptr;
                XGetWindowProperty(display, window, property, 0, 1 << 16, True, AnyPropertyType, &type, &format, &count,
                                   &after, &data);
                std::string text(reinterpret_cast<char*>(data), count);
                XFree(data);
                return text;
            }
            pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return "<no answer>";
    }
    // Owns the selection with a UTF-8 text and answers requests until destroyed.
    void own(const std::string& text)
    {
        XSetSelectionOwner(display, clipboard, window, CurrentTime);
        XFlush(display);
        server = std::thread([this, text] {
            while (!stop) {
                XEvent e;
                if (!XCheckTypedWindowEvent(display, window, SelectionRequest, &e)) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    continue;
                }
                XSelectionRequestEvent& r = e.xselectionrequest;
                XSelectionEvent answer{};
                answer.type = SelectionNotify;
                answer.requestor = r.requestor;
                answer.selection = r.selection;
                answer.target = r.target;
                answer.time = r.time;
                answer.property = None;
                if (r.target == utf8) {
                    XChangeProperty(display, r.requestor, r.property, utf8, 8, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
                    answer.property = r.property;
                }
                XSendEvent(display, r.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&answer));
                XFlush(display);
            }
        });
    }

private:
    Display* display;
    ::Window window;
    Atom clipboard, utf8, property;
    std::thread server;
    std::atomic<bool> stop{false};
};

// Puts the keysym on a key code that has none, as a keyboard layout with
// that letter does; false when every key code has one.
bool mapSpareKey(KeySym sym)
{
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return false;
    int first = 0, last = 0, perCode = 0;
    XDisplayKeycodes(d, &first, &last);
    KeySym* map = XGetKeyboardMapping(d, static_cast<KeyCode>(first), last - first + 1, &perCode);
    int spare = 0;
    for (int code = last; code >= first && !spare; code--) {
        bool empty = true;
        for (int k = 0; k < perCode; k++)
            empty = empty && map[(code - first) * perCode + k] == NoSymbol;
        if (empty)
            spare = code;
    }
    XFree(map);
    if (spare) {
        XChangeKeyboardMapping(d, spare, 1, &sym, 1);
        XSync(d, False);
    }
    XCloseDisplay(d);
    return spare != 0;
}

TEST_F(X11Controls, ATextFieldTakesKeysAndCopiesAndPastesThroughTheXSelection)
{
    auto* window = new ZafWindow(100, 100, 320, 160);
    window->SetCoordinateKind(ZAF_PIXEL);
    auto* field = new ZafText(10, 10, 280, 80, new ZafStringData("hello"));
    field->SetCoordinateKind(ZAF_PIXEL);
    window->Add(field);
    show(window);
    ASSERT_EQ(focusWindow(), field->ScreenID());

    run("xdotool key End && xdotool type ' world'");
    EXPECT_TRUE(pumpUntil([&] { return std::string(field->Text()) == "hello world"; })) << field->Text();
    // Select all and copy: another client reads the text from the X selection.
    run("xdotool key ctrl+a ctrl+c");
    std::string copied;
    EXPECT_TRUE(pumpUntil([&] { return clipboardText(copied) && copied == "hello world"; }));
    OtherClient reader;
    EXPECT_EQ(reader.read([&] { pump(); }), "hello world");

    // Another client owns the selection: Ctrl+V pastes its text, é and all,
    // after the caret at the end.
    OtherClient owner;
    owner.own("; pasted \xc3\xa9");
    run("xdotool key End ctrl+v");
    EXPECT_TRUE(pumpUntil([&] { return std::string(field->Text()) == "hello world; pasted \xe9"; })) << field->Text();
    // A letter that has no virtual key of its own, on a key of the layout: its Latin-1 byte.
    ASSERT_TRUE(mapSpareKey(XK_eacute));
    run("xdotool key End eacute");
    EXPECT_TRUE(pumpUntil([&] { return std::string(field->Text()) == "hello world; pasted \xe9\xe9"; })) << field->Text();
}

TEST_F(X11Controls, AQuickTipOpensWhenTheMouseRestsOnAButtonAndGoesWhenItLeaves)
{
    auto* window = new ZafWindow(100, 100, 320, 160);
    window->SetCoordinateKind(ZAF_PIXEL);
    auto* button = new ZafButton(20, 20, 100, 24, "Remove");
    button->SetCoordinateKind(ZAF_PIXEL);
    button->SetQuickTip("Removes the selected entries");
    window->Add(button);
    show(window);
    auto* tips = static_cast<ZafHelpTips*>(ZafWindowObject::eventManager->FindDevice("ZafHelpTips"));
    ASSERT_NE(tips, nullptr);

    OSRect r = windowRect(button->OSHandle());
    int x = r.left + 30, y = r.top + 10;
    auto moved = std::chrono::steady_clock::now();
    run("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y));
    ASSERT_TRUE(pumpUntil([&] { return tips->Shown(); }));
    auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - moved);
    EXPECT_GE(waited.count(), 450);
    OSRect tip = windowRect(tips->TipWindow());
    EXPECT_EQ(tip.left, x);
    EXPECT_EQ(tip.top, y + 16);
    // The tip is on the screen, in the tooltip colour, above the window.
    pumpUntil([] { return false; }, 300);
    ColorRef paper = sysColor(COLOR_INFOBK);
    std::string pixel = run("/usr/bin/import -window root -crop 1x1+" + std::to_string(tip.left + 3) + "+"
                            + std::to_string(tip.bottom - 3) + " -depth 8 txt:- | tail -1");
    char expected[16];
    snprintf(expected, sizeof expected, "#%02X%02X%02X", redOf(paper), greenOf(paper), blueOf(paper));
    EXPECT_NE(pixel.find(expected), std::string::npos) << pixel;

    run("xdotool mousemove " + std::to_string(r.left + 200) + " " + std::to_string(r.top + 100));
    EXPECT_TRUE(pumpUntil([&] { return !tips->Shown(); }));
    EXPECT_EQ(tips->TipWindow(), nullptr);
}

std::string pendingInput;

void startInput(WindowHandle, unsigned, uintptr_t id, uint32_t)
{
    killTimer(nullptr, id);
    if (menuWindow())
        run(pendingInput);
}

TEST_F(X11Controls, APopUpMenuTakesKeysAndClicksWhileItIsTracked)
{
    auto* window = new ZafWindow(100, 100, 320, 160);
    window->SetCoordinateKind(ZAF_PIXEL);
    show(window);
    // Input made while the menu loop runs; the menu opens at 150,150 with
    // 3 pixels of frame and 20 per item.
    struct Case {
        const char* input;
        int picked;     // the item, -1 for none
    } cases[] = {
        {"key Down Down Return", 1},
        {"mousemove 170 206 click 1", 2},
        {"key Down Escape", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        auto* menu = new ZafPopUpMenu(150, 150);
        menu->SetCoordinateKind(ZAF_PIXEL);
        TestMenuItem* items[3];
        const char* names[] = {"&First", "&Second", "&Third"};
        for (int i = 0; i < 3; i++)
            menu->Add(items[i] = new TestMenuItem(static_cast<ZafNumberID>(21 + i), names[i]));
        // The input starts from a timer, whose message only the menu loop takes.
        pendingInput = std::string("xdotool ") + c.input + " >/dev/null 2>&1 &";
        setTimer(nullptr, 0, 100, startInput);
        manager->Add(menu);
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(items[i]->picks, i == c.picked ? 1 : 0) << i;
        pump();
        EXPECT_EQ(manager->First(), window);
        delete menu;
    }
}

// What the system menu showed while it was tracked: its entries' texts, and
// for each entry's row of the menu window on the screen, how many of its
// pixels had the menu text's colour (a separator: the shadow's colour).
struct SystemMenuSeen {
    WindowHandle frame = nullptr;
    std::vector<std::string> texts;
    std::vector<int> inked;
    int height = 0, tries = 0;
} systemMenuSeen;

void watchSystemMenu(WindowHandle, unsigned, uintptr_t id, uint32_t)
{
    SystemMenuSeen& seen = systemMenuSeen;
    WindowHandle shown = menuWindow();
    if (!shown || ++seen.tries > 50) {
        if (seen.tries > 50)
            killTimer(nullptr, id);
        return;
    }
    MenuHandle menu = systemMenu(seen.frame, false);
    OSRect r = windowRect(shown);
    Screenshot shot = screenshot();
    std::vector<int> inked;
    int top = r.top + 3;
    for (int i = 0; i < menuItemCount(menu) && !shot.rgb.empty(); i++) {
        bool separator = menuState(menu, static_cast<unsigned>(i), MF_BYPOSITION) & MF_SEPARATOR;
        int height = separator ? 8 : 20, n = 0;
        ColorRef ink = sysColor(separator ? COLOR_BTNSHADOW : COLOR_MENUTEXT);
        for (int y = top; y < top + height; y++)
            for (int x = r.left + 3; x < r.right - 3; x++)
                n += shot.color(x, y) == ink;
        inked.push_back(n);
        top += height;
    }
    // Until the server shows the menu, every row is blank.
    if (std::count(inked.begin(), inked.end(), 0) == static_cast<long>(inked.size()))
        return;
    killTimer(nullptr, id);
    seen.inked = inked;
    seen.height = r.Height();
    for (int i = 0; i < menuItemCount(menu); i++)
        seen.texts.push_back(menuItemText(menu, i));
    // The last entry, Close, by the keys.
    run("xdotool key Up Return >/dev/null 2>&1 &");
}

TEST_F(X11Controls, AltSpaceShowsTheSystemButtonsEntriesAndCloseClosesTheWindow)
{
    std::string title = "Regclean system menu " + std::to_string(getpid());
    auto* window = new ZafWindow(100, 100, 320, 160);
    window->SetCoordinateKind(ZAF_PIXEL);
    window->Add(new ZafBorder);
    window->Add(new ZafMinimizeButton);
    auto* button = new ZafSystemButton(1);
    window->Add(button);
    window->Add(new ZafTitle(new ZafStringData(title.c_str())));
    addSystemMenuItems(button);
    TestSystemMenuItem::picked.clear();
    manager->Add(window);
    pump();
    std::string id = run("xdotool search --sync --onlyvisible --name '" + title + "'");
    ASSERT_FALSE(id.empty());
    ASSERT_TRUE(pumpUntil([&] { return run("xdotool getwindowfocus") == id; }));
    systemMenuSeen = SystemMenuSeen{};
    systemMenuSeen.frame = window->OSHandle(ZAF_OS_FRAME);
    setTimer(nullptr, 0, 50, watchSystemMenu);
    run("xdotool key alt+space");
    EXPECT_TRUE(pumpUntil([&] { return manager->First() == nullptr; }, 10000)) << "the window is still open";
    const SystemMenuSeen& seen = systemMenuSeen;
    EXPECT_EQ(seen.texts, (std::vector<std::string>{"Restore", "Move", "Size", "Minimize", "Maximize", "", "Close"}));
    // Six entries of 20 pixels, a separator of 8 and the frame.
    EXPECT_EQ(seen.height, 6 * 20 + 8 + 6);
    ASSERT_EQ(seen.inked.size(), 7u);
    for (size_t i = 0; i < seen.inked.size(); i++)
        EXPECT_GT(seen.inked[i], i == 5 ? 100 : 15) << seen.texts[i];
    EXPECT_EQ(TestSystemMenuItem::picked, std::vector<int>{2});
}

}   // namespace

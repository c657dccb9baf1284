// The window system on an X server (run under its own xvfb-run, since it
// needs the keyboard focus): a top-level window appears where xdotool finds
// it, it is exposed and painted, keys typed and clicks made by xdotool
// arrive as the messages and virtual-key codes the framework reads, and the
// window manager's close protocol sends the close command. What the display
// draws in a window is what a screenshot of the screen shows, and so is the
// frame the window system draws: its caption with the window's text.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "regclean/framework/display.h"
#include "regclean/platform/window.h"
#include "x11shot.h"

// After the test framework, whose names Xlib's macros would take.
#include <X11/Xlib.h>

namespace {

std::vector<OSMessage> received;

LResult recordingProc(WindowHandle w, unsigned m, WParam wp, LParam lp)
{
    switch (m) {
    case WM_KEYDOWN: case WM_KEYUP: case WM_CHAR: case WM_SYSKEYDOWN: case WM_SYSKEYUP:
    case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_RBUTTONDOWN: case WM_RBUTTONUP:
    case WM_SYSCOMMAND: case WM_ACTIVATE: case WM_SETFOCUS:
        received.push_back(OSMessage{w, m, wp, lp, 0, {}});
        break;
    case WM_PAINT:
        received.push_back(OSMessage{w, m, wp, lp, 0, {}});
        break;
    case WM_CLOSE:
        // Kept open: the test looks at the window after the close request.
        received.push_back(OSMessage{w, m, wp, lp, 0, {}});
        return 0;
    }
    return defWindowProc(w, m, wp, lp);
}

// Takes and dispatches messages until the condition holds or five seconds pass.
template <typename Condition>
bool pumpUntil(Condition done)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        OSMessage m;
        while (peekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            translateMessage(&m);
            dispatchMessage(&m);
        }
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Messages handled for 300 milliseconds, so that what the server sends settles.
void settle()
{
    auto settled = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    pumpUntil([&] { return std::chrono::steady_clock::now() > settled; });
}

size_t count(unsigned message)
{
    size_t n = 0;
    for (const OSMessage& m : received)
        n += m.message == message;
    return n;
}

std::string typed()
{
    std::string s;
    for (const OSMessage& m : received)
        if (m.message == WM_CHAR)
            s += static_cast<char>(m.wParam);
    return s;
}

std::vector<unsigned> keysDown()
{
    std::vector<unsigned> keys;
    for (const OSMessage& m : received)
        if (m.message == WM_KEYDOWN)
            keys.push_back(static_cast<unsigned>(m.wParam));
    return keys;
}

TEST(X11Window, AppearsTakesKeysAndClicksAndHearsTheCloseProtocol)
{
    ASSERT_TRUE(openPlatform(Backend::X11));
    ASSERT_TRUE(registerClass("Probe", 0, recordingProc, loadCursor(IDC_ARROW)));
    std::string title = "Regclean probe " + std::to_string(getpid());
    WindowHandle w = createWindow(0, "Probe", title.c_str(), WS_CAPTION | WS_SYSMENU | WS_VISIBLE,
                                  100, 100, 306, 224, nullptr, 0);
    ASSERT_NE(w, nullptr);
    std::string id = run("xdotool search --sync --onlyvisible --name '" + title + "'");
    ASSERT_FALSE(id.empty()) << "xdotool did not find the window";
    // Mapped and exposed: it paints; once viewable it takes the X focus.
    EXPECT_TRUE(pumpUntil([] { return count(WM_PAINT) > 0; }));
    EXPECT_TRUE(pumpUntil([&] { return run("xdotool getwindowfocus") == id; })) << "the window did not get the focus";
    EXPECT_EQ(focusWindow(), w);

    received.clear();
    run("xdotool type --delay 30 'aB1'");
    run("xdotool key --delay 30 Return F1 Left KP_Home");
    EXPECT_TRUE(pumpUntil([] { return count(WM_KEYUP) >= 8; }));
    EXPECT_EQ(typed(), "aB1\r");
    EXPECT_EQ(keysDown(), (std::vector<unsigned>{'A', VK_SHIFT, 'B', '1', VK_RETURN, VK_F1, VK_LEFT, VK_HOME}));

    // Clicks at a client point arrive in client coordinates.
    received.clear();
    OSPoint at = clientToScreen(w, OSPoint{20, 30});
    run("xdotool mousemove --sync " + std::to_string(at.x) + " " + std::to_string(at.y) + " click 1 click 3");
    EXPECT_TRUE(pumpUntil([] { return count(WM_RBUTTONUP) > 0; }));
    ASSERT_EQ(count(WM_LBUTTONDOWN), 1u);
    for (const OSMessage& m : received)
        if (m.message == WM_LBUTTONDOWN) {
            EXPECT_EQ(m.lParam & 0xFFFF, 20);
            EXPECT_EQ((m.lParam >> 16) & 0xFFFF, 30);
            EXPECT_EQ(m.wParam & MK_LBUTTON, MK_LBUTTON);
        }
    EXPECT_EQ(count(WM_RBUTTONDOWN), 1u);

    // The window manager's close protocol, sent as a window manager sends it.
    received.clear();
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = static_cast<::Window>(std::stoul(id));
    close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, close.xclient.window, False, NoEventMask, &close);
    XCloseDisplay(display);
    EXPECT_TRUE(pumpUntil([] { return count(WM_CLOSE) > 0; }));
    ASSERT_GE(received.size(), 2u);
    EXPECT_EQ(received[0].message, static_cast<unsigned>(WM_SYSCOMMAND));
    EXPECT_EQ(received[0].wParam, static_cast<WParam>(SC_CLOSE));
    EXPECT_EQ(received[1].message, static_cast<unsigned>(WM_CLOSE));

    destroyWindow(w);
    EXPECT_TRUE(pumpUntil([&] { return run("xdotool search --onlyvisible --name '" + title + "'").empty(); }));
    closePlatform();
}

int paints = 0;

// Paints a picture of known colours through the display.
LResult paintingProc(WindowHandle w, unsigned m, WParam wp, LParam lp)
{
    if (m != WM_PAINT)
        return defWindowProc(w, m, wp, lp);
    PaintInfo info;
    DCHandle dc = beginPaint(w, &info);
    zafDisplay->BeginDraw(dc, nullptr, 0, 0);
    zafDisplay->SetBackground(14);                             // yellow
    zafDisplay->DrawRectangle(0, 0, 199, 149, 0, true);
    zafDisplay->SetBackground(12);                             // red, outlined in black
    zafDisplay->DrawRectangle(10, 10, 59, 59, 1, true);
    zafDisplay->SetBackground(9);                              // a blue ellipse
    zafDisplay->DrawEllipse(80, 10, 149, 79, 0, 360, 1, true);
    zafDisplay->SetForeground(2);                              // a green line 3 pixels wide
    zafDisplay->DrawLine(10, 100, 189, 100, 3);
    zafDisplay->SetForeground(0);
    ZafRegion frame{160, 10, 189, 39, ZAF_PIXEL};
    zafDisplay->DrawFocusFrame(&frame, nullptr);
    zafDisplay->EndDraw();
    endPaint(w, &info);
    paints++;
    return 0;
}

TEST(X11Window, AScreenshotShowsWhatTheDisplayDrew)
{
    ASSERT_TRUE(openPlatform(Backend::X11));
    auto* display = new ZafScreenDisplay;
    ASSERT_TRUE(registerClass("Picture", 0, paintingProc, loadCursor(IDC_ARROW)));
    std::string title = "Regclean picture " + std::to_string(getpid());
    WindowHandle w = createWindow(0, "Picture", title.c_str(), WS_POPUP | WS_VISIBLE, 300, 200, 200, 150, nullptr, 0);
    ASSERT_NE(w, nullptr);
    ASSERT_FALSE(run("xdotool search --sync --onlyvisible --name '" + title + "'").empty());
    ASSERT_TRUE(pumpUntil([] { return paints > 0; }));
    // Later exposures painted too.
    settle();

    Screenshot shot = screenshot();
    ASSERT_TRUE(wholeDisplay(shot)) << "import gave no picture of the whole display";
    auto pixel = [&](int x, int y) { return shot.at(300 + x, 200 + y); };
    using RGB = std::vector<int>;
    EXPECT_EQ(pixel(2, 2), (RGB{255, 255, 0}));
    EXPECT_EQ(pixel(10, 10), (RGB{0, 0, 0}));
    EXPECT_EQ(pixel(59, 59), (RGB{0, 0, 0}));
    EXPECT_EQ(pixel(35, 35), (RGB{255, 0, 0}));
    EXPECT_EQ(pixel(60, 60), (RGB{255, 255, 0}));
    EXPECT_EQ(pixel(115, 45), (RGB{0, 0, 255}));
    EXPECT_EQ(pixel(81, 11), (RGB{255, 255, 0}));
    EXPECT_EQ(pixel(100, 100), (RGB{0, 128, 0}));
    EXPECT_EQ(pixel(100, 96), (RGB{255, 255, 0}));
    EXPECT_EQ(pixel(160, 10), (RGB{0, 0, 255}));     // yellow inverted by the focus frame
    EXPECT_EQ(pixel(161, 10), (RGB{255, 255, 0}));
    EXPECT_EQ(pixel(199, 149), (RGB{255, 255, 0}));
    EXPECT_NE(pixel(-1, -1), (RGB{255, 255, 0}));    // outside the window

    destroyWindow(w);
    delete display;
    closePlatform();
}

// The window's whole picture, frame included, as the window system holds it.
std::vector<ColorRef> framePixels(WindowHandle w, int width, int height)
{
    DCHandle dc = windowFrameDC(w);
    std::vector<ColorRef> pixels;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            pixels.push_back(getPixel(dc, x, y));
    releaseDC(w, dc);
    return pixels;
}

std::vector<ColorRef> shotPixels(const Screenshot& shot, int left, int top, int width, int height)
{
    std::vector<ColorRef> pixels;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            pixels.push_back(shot.color(left + x, top + y));
    return pixels;
}

int captionTextPixels(const Screenshot& shot, int left, int top, int width)
{
    int n = 0;
    for (int y = top + 3; y < top + 3 + 18; y++)
        for (int x = left + 3; x < left + width - 24; x++)
            n += shot.color(x, y) == sysColor(COLOR_CAPTIONTEXT);
    return n;
}

// A framed top-level window of the class, shown and active, once the X
// server shows it and it had 300 milliseconds to settle.
WindowHandle shownFramedWindow(const char* className, const std::string& title, int left, int top, int width,
                               int height)
{
    WindowHandle w = createWindow(0, className, title.c_str(), WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_VISIBLE,
                                  left, top, width, height, nullptr, 0);
    if (!w || run("xdotool search --sync --onlyvisible --name '" + title + "'").empty())
        return nullptr;
    setActiveWindow(w);
    settle();
    return w;
}

TEST(X11Window, TheCaptionShowsTheWindowsText)
{
    ASSERT_TRUE(openPlatform(Backend::X11));
    ASSERT_TRUE(registerClass("Framed", 0, defWindowProc, loadCursor(IDC_ARROW)));
    std::string title = "Regclean caption " + std::to_string(getpid());
    const int left = 250, top = 150, width = 300, height = 120;
    WindowHandle w = shownFramedWindow("Framed", title, left, top, width, height);
    ASSERT_NE(w, nullptr);

    Screenshot shot = screenshot();
    ASSERT_TRUE(wholeDisplay(shot)) << "import gave no picture of the whole display";
    // The caption strip: the active colour, the text in the caption text colour.
    EXPECT_EQ(shot.color(left + width - 30, top + 5), sysColor(COLOR_ACTIVECAPTION));
    int before = captionTextPixels(shot, left, top, width);
    EXPECT_GT(before, 40) << "no title text on the caption";
    EXPECT_EQ(shotPixels(shot, left, top, width, height), framePixels(w, width, height));

    // A longer title is on the screen at once.
    setWindowText(w, (title + " and more").c_str());
    settle();
    Screenshot again = screenshot();
    EXPECT_GT(captionTextPixels(again, left, top, width), before);
    EXPECT_EQ(shotPixels(again, left, top, width, height), framePixels(w, width, height));

    destroyWindow(w);
    closePlatform();
}

// How many pixels of the caption's icon box (16 x 16 at the frame's top
// left, one pixel inside the caption, inside a border 4 pixels wide unless
// told) have the colour.
int iconBoxPixels(const Screenshot& shot, int left, int top, ColorRef color, int border = 4)
{
    int n = 0;
    for (int y = top + border + 1; y < top + border + 17; y++)
        for (int x = left + border + 1; x < left + border + 17; x++)
            n += shot.color(x, y) == color;
    return n;
}

TEST(X11Window, TheCaptionShowsTheWindowsIconSmall)
{
    ASSERT_TRUE(openPlatform(Backend::X11));
    IconHandle application = loadIcon(IDI_APPLICATION);
    ASSERT_NE(application, nullptr);
    EXPECT_EQ(loadIcon(IDI_APPLICATION), application);
    ASSERT_TRUE(registerClass("Iconic", 0, defWindowProc, loadCursor(IDC_ARROW), application));
    std::string title = "Regclean icon " + std::to_string(getpid());
    const int left = 250, top = 150, width = 300, height = 120;
    WindowHandle w = shownFramedWindow("Iconic", title, left, top, width, height);
    ASSERT_NE(w, nullptr);

    // The class's icon, halved: its white window and black frame in the box.
    Screenshot shot = screenshot();
    ASSERT_TRUE(wholeDisplay(shot)) << "import gave no picture of the whole display";
    EXPECT_GT(iconBoxPixels(shot, left, top, makeRGB(255, 255, 255)), 60);
    EXPECT_GT(iconBoxPixels(shot, left, top, makeRGB(0, 0, 0)), 30);
    EXPECT_EQ(shotPixels(shot, left, top, width, height), framePixels(w, width, height));
    // A modal dialog frame shows no class icon.
    WindowHandle dialog = createWindow(WS_EX_DLGMODALFRAME, "Iconic", "dialog", WS_CAPTION | WS_SYSMENU | WS_VISIBLE,
                                       left, top + 200, width, height, nullptr, 0);
    ASSERT_NE(dialog, nullptr);
    settle();
    Screenshot framed = screenshot();
    EXPECT_EQ(iconBoxPixels(framed, left, top + 200, makeRGB(0, 0, 0), 3), 0);
    EXPECT_GT(iconBoxPixels(framed, left, top + 200, sysColor(COLOR_CAPTIONTEXT), 3), 0) << "the text starts there";
    destroyWindow(dialog);

    // A small icon of the window's own is on the screen at once.
    std::vector<ColorRef> red(16 * 16, makeRGB(255, 0, 0));
    IconInfo info;
    info.color = createBitmap(16, 16, 32, red.data());
    info.mask = createBitmap(16, 16, 1, nullptr);
    IconHandle own = createIconIndirect(info);
    deleteObject(info.color);
    deleteObject(info.mask);
    sendMessage(w, WM_SETICON, ICON_SMALL, reinterpret_cast<LParam>(own));
    settle();
    Screenshot again = screenshot();
    EXPECT_EQ(iconBoxPixels(again, left, top, makeRGB(255, 0, 0)), 16 * 16);
    EXPECT_EQ(shotPixels(again, left, top, width, height), framePixels(w, width, height));

    destroyWindow(w);
    destroyIcon(own);
    closePlatform();
}

}   // namespace

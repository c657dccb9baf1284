// MSG from a program in the real zvcombined: "kb" types into the runtime's
// own window through the X server, and the program reads the keys; an
// unknown verb is 412. The keys need the keyboard focus, so the run has an
// X server of its own.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "support/privatedisplay.h"
#include "support/testsupport.h"

// Last: the X headers' macros reach no other header.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace {

// zvcombined in the folder on the display, with input as its standard input.
ProcessResult runOnDisplay(const PrivateDisplay& display, const TempDir& dir, const std::string& input)
{
    const char* saved = getenv("DISPLAY");
    std::string savedDisplay = saved ? saved : "";
    setenv("DISPLAY", display.name.c_str(), 1);
    ProcessResult r = runZvcombined({}, dir.path(), input);
    setenv("DISPLAY", savedDisplay.c_str(), 1);
    return r;
}

TEST(MsgKeyboard, TypesIntoTheRuntimesWindowAndUnknownVerbsAre412)
{
    PrivateDisplay display;
    ASSERT_FALSE(display.name.empty());
    TempDir dir;
    std::string input = "5 ON ERROR GOTO 100\n"
                        "7 DIM A$*100\n"
                        "10 LET X=MSG(\"sleeptime\",0)\n"
                        "20 LET Y=MSG(\"KB\",\"Hello, World!|SHIFT+|ab|SHIFT-|\",\"x|RET|\")\n"
                        "30 LINPUT A$\n"
                        "40 LET Z=MSG(\"nothing\")\n"
                        "50 STOP\n"
                        "100 OPEN #2: \"NAME=out.txt,REPLACE\", DISPLAY, OUTPUT\n"
                        "110 PRINT #2: X; Y; A$; \"/\"; ERR; LINE\n"
                        "RUN\nSYSTEM\n";
    ProcessResult r = runOnDisplay(display, dir, input);
    EXPECT_EQ(r.exitCode, 0) << r.standardError;
    EXPECT_EQ(readFile(dir.file("out.txt")), " 0  0 Hello, World!ABx/ 412  40\r\n");
}

// With the waits off, a long text of keys goes to the window at once and
// every key reaches the program in order: 150 characters of letters in both
// cases, digits and punctuation, then Enter, read by one LINPUT.
TEST(MsgKeyboard, WithTheWaitsOffALongTextArrivesWhole)
{
    PrivateDisplay display;
    ASSERT_FALSE(display.name.empty());
    TempDir dir;
    std::string text;
    const std::string pieces = "The quick brown FOX jumps over 13 lazy dogs; (a+b)*c=d, 99% sure! ";
    while (text.size() < 150)
        text += pieces;
    text.resize(149);
    text += '.';
    std::string input = "7 DIM A$*200\n"
                        "10 LET X=MSG(\"sleeptime\",0)\n"
                        "20 LET Y=MSG(\"kb\",\"" + text + "|RET|\")\n"
                        "30 LINPUT A$\n"
                        "40 OPEN #2: \"NAME=out.txt,REPLACE\", DISPLAY, OUTPUT\n"
                        "50 PRINT #2: X; Y; LEN(A$)\n"
                        "60 PRINT #2: A$(1:75)\n"
                        "70 PRINT #2: A$(76:150)\n"
                        "RUN\nSYSTEM\n";
    ProcessResult r = runOnDisplay(display, dir, input);
    EXPECT_EQ(r.exitCode, 0) << r.standardError;
    EXPECT_EQ(readFile(dir.file("out.txt")),
              " 0  0  150\r\n" + text.substr(0, 75) + "\r\n" + text.substr(75) + "\r\n");
}

// The window that has the X server's keyboard focus once the file exists
// (within five minutes); 0 for the root or none.
Window focusedWindowOnceThere(Display* display, const std::string& file)
{
    for (int i = 0; i < 30000 && !fileExists(file); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    return focus == PointerRoot || focus == DefaultRootWindow(display) ? 0 : focus;
}

// A window of another client inside the runtime's own takes the keyboard:
// the runtime's window stays in front and the server's focus lies within
// it, yet the keys go to the other client. MSG answers 413, not 0, and the
// other client got every key the program pressed. The program waits for
// the file go.txt before it types, so it types after the other window took
// the keyboard; its file ready.txt says that its window is up.
TEST(MsgKeyboard, KeysThatReachAnotherClientAre413)
{
    PrivateDisplay display;
    ASSERT_FALSE(display.name.empty());
    TempDir dir;
    std::string input = "5 ON ERROR GOTO 100\n"
                        "10 LET X=MSG(\"sleeptime\",0)\n"
                        "12 OPEN #4: \"NAME=ready.txt,REPLACE\", DISPLAY, OUTPUT\n"
                        "14 CLOSE #4:\n"
                        "20 OPEN #3: \"NAME=go.txt\", DISPLAY, INPUT IOERR 20\n"
                        "30 LET Y=MSG(\"kb\",\"abc\",\"|RET|\")\n"
                        "40 STOP\n"
                        "100 OPEN #2: \"NAME=out.txt,REPLACE\", DISPLAY, OUTPUT\n"
                        "110 PRINT #2: X; ERR; LINE\n"
                        "RUN\nSYSTEM\n";
    markUsedToday(dir.path());
    markAnotherSessionLive(dir.path());
    ProcessResult r;
    std::thread run([&] {
        r = runProcess({zvcombinedPath()}, dir.path(), input, 300, {"ZV_STDIN=1", "DISPLAY=" + display.name});
    });
    Display* other = XOpenDisplay(display.name.c_str());
    ASSERT_NE(other, nullptr);
    Window runtime = focusedWindowOnceThere(other, dir.file("ready.txt"));
    EXPECT_NE(runtime, 0u);
    Window inside = 0;
    if (runtime) {
        inside = XCreateSimpleWindow(other, runtime, 0, 0, 20, 20, 0, 0, 0);
        XSelectInput(other, inside, KeyPressMask | KeyReleaseMask);
        XMapWindow(other, inside);
        XSync(other, False);
        XSetInputFocus(other, inside, RevertToParent, CurrentTime);
        XSync(other, False);
    }
    writeFile(dir.file("go.txt"), "go\n");
    run.join();
    EXPECT_EQ(r.exitCode, 0) << r.standardError;
    EXPECT_EQ(readFile(dir.file("out.txt")), " 0  413  30\r\n");
    // The other client's window took a, b, c and Enter.
    std::string pressed;
    XEvent event;
    while (inside && XCheckWindowEvent(other, inside, KeyPressMask, &event)) {
        char text[8] = {};
        KeySym sym = 0;
        int n = XLookupString(&event.xkey, text, sizeof text - 1, &sym, nullptr);
        pressed += sym == XK_Return ? std::string("|RET|") : std::string(text, static_cast<size_t>(n > 0 ? n : 0));
    }
    EXPECT_EQ(pressed, "abc|RET|");
    XCloseDisplay(other);
}

}  // namespace

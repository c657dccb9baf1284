// MSG from a program in the real zvcombined: "kb" types into the runtime's
// own window through the X server, and the program reads the keys; an
// unknown verb is 412. The keys need the keyboard focus, so the run has an
// X server of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/privatedisplay.h"
#include "support/testsupport.h"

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

}  // namespace

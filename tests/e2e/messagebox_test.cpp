// messagebox_test.cpp - a message box the program shows with MSGBOX takes
// the keyboard focus when it comes up: the key typed to the focused window,
// with no click first, answers it (without and under a window manager).
#include <gtest/gtest.h>

#include <string>

#include "support/testsupport.h"
#include "support/typedsession.h"

namespace {

struct BoxCase {
    const char* buttons;
    const char* key;
    const char* answer;   // as the program prints it
};

const BoxCase BOX_CASES[] = {
    {"YN", "Return", " 2\r\n"},    // Yes, the default button
    {"YNC", "Escape", " 4\r\n"},   // Cancel
    {"OK", "Return", " 1\r\n"},
};

}  // namespace

TEST(MessageBox, TheBoxTakesTheFocusAndTheFirstKeyTypedAnswersIt)
{
    for (const BoxCase& each : BOX_CASES) {
        SCOPED_TRACE(each.buttons);
        TempDir dir;
        const std::string program = readyLine(10) + "20 LET X = MSGBOX(\"Go on?\", \"Question\", \"" +
                                    each.buttons +
                                    "\", \"QST\")\n"
                                    "30 OPEN #2: \"NAME=result.txt,REPLACE\", DISPLAY, OUTPUT : PRINT #2: X : "
                                    "CLOSE #2:\n"
                                    "RUN\nSYSTEM 7\n";
        const int code = runProgramTyped(dir, "", program, std::string("k ") + each.key + "\n", "^Question$");
        EXPECT_EQ(code, 7) << readFile(dir.file("out.txt"));
        EXPECT_EQ(fileExists(dir.file("result.txt")) ? readFile(dir.file("result.txt")) : "", each.answer);
    }
}

// buttons_test.cpp - the button row of the real zvcombined: OPEN #0 asks for
// a row of buttons, DISPLAY BUTTONS puts two there, and mouse clicks on
// them (xdotool, on an X server of the test's own) end INPUT FIELDS with
// their function keys, which the program reads as FKEY. With the GUI off
// (fields in the character window) and on, the keys typed at once or after
// a click on the window. A screenshot
// taken before the first click is kept as screenshots/<test>.png when the
// test fails.
#include <gtest/gtest.h>

#include <string>

#include "support/testsupport.h"
#include "support/typedsession.h"

namespace {

const std::string BUTTON_PROGRAM =
    "10 OPEN #0: \"SROW=1,SCOL=1,ROWS=24,COLS=80,BUTTONROWS=1\", DISPLAY, OUTPUT\n"
    "20 DISPLAY BUTTONS \"1,2,C 8,,B12;1,12,C 8,,B13\": \"Save\", \"Quit\"\n" +
    readyLine(30) +
    "40 INPUT FIELDS \"5,10,C 10\": A$\n"
    "50 LET K=FKEY\n"
    "60 INPUT FIELDS \"6,10,C 10\": B$\n"
    "70 OPEN #1: \"NAME=result.txt,REPLACE\", DISPLAY, OUTPUT\n"
    "80 PRINT #1: K;A$;\"|\";FKEY;B$;\"|\"\n"
    "90 CLOSE #1:\n"
    "RUN\n"
    "SYSTEM 7\n";

// Once the program waits for input: "abc" typed, then a click on each
// button. The button row lies above the status bar: its buttons are
// centred 45 pixels above the frame's bottom, "Save" on columns 2 to 9 and
// "Quit" on 12 to 19 of the 80.
const char* const BUTTON_CLICKS =
    "xdotool type --delay 40 abc\n"
    "sleep 1\n"
    "/usr/bin/import -window root shot.png\n"
    "xdotool mousemove --window $w $((WIDTH * 6 / 80)) $((HEIGHT - 45)) click 1\n"
    "sleep 1\n"
    "xdotool mousemove --window $w $((WIDTH * 16 / 80)) $((HEIGHT - 45)) click 1\n";

// The keys are typed at once into the window OPEN #0 rebuilt with its
// button row, or after a click on its empty cells (the input passes over
// them), as some users do.
struct ButtonCase {
    const char* name;
    const char* configuration;
    const char* before;   // what the user does before typing
};

// A case is named by what it is in the list of tests and in failures.
void PrintTo(const ButtonCase& buttonCase, std::ostream* os)
{
    *os << buttonCase.name;
}

class ButtonRow : public ::testing::TestWithParam<ButtonCase> {};

TEST_P(ButtonRow, ClickedButtonsEndInputWithTheirKeys)
{
    TempDir dir;
    int code = runProgramTyped(dir, GetParam().configuration, BUTTON_PROGRAM,
                               std::string(GetParam().before) + BUTTON_CLICKS);
    EXPECT_EQ(code, 7) << readFile(dir.file("out.txt"));
    EXPECT_EQ(readFile(dir.file("result.txt")), " 12 abc       | 13           |\r\n");
    keepShotOnFailure(dir, std::string("ButtonRow.") + GetParam().name);
}

const char* const CLICK_ON_EMPTY_CELLS = "xdotool mousemove --window $w 650 300 click 1\nsleep 0.5\n";

INSTANTIATE_TEST_SUITE_P(Modes, ButtonRow,
                         ::testing::Values(ButtonCase{"GuiOff", "GUI OFF\n", CLICK_ON_EMPTY_CELLS},
                                           ButtonCase{"GuiOn", "", CLICK_ON_EMPTY_CELLS},
                                           ButtonCase{"GuiOffTypedAtOnce", "GUI OFF\n", ""},
                                           ButtonCase{"GuiOnTypedAtOnce", "", ""}),
                         [](const ::testing::TestParamInfo<ButtonCase>& info) { return info.param.name; });

}  // namespace

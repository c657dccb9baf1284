// windowclicks_test.cpp - clicks on the controls of a window a program
// opened, in the real zvcombined with the GUI on, through an X server of the
// test's own: a check box, a radio button, a grid's heading and cell and a
// button, in a window opened with a border and in one without. Each click
// must reach its control as it does on the main window.
#include <gtest/gtest.h>

#include <string>

#include "support/testsupport.h"
#include "support/typedsession.h"

namespace {

struct WindowKind {
    const char* name;
    const char* border;   // the OPEN string's border part
};

// The fields lie on the same cells in both windows: a border takes the
// cells round the window's rectangle.
std::string clickProgram(const WindowKind& kind)
{
    return "10 DIM H$(1)*8, W(1), F$(1)*8, N$(3)*8, X$(1)*8, C$*8, R1$*8, R2$*8\n"
           "20 OPEN #1: \"SROW=3,SCOL=5,ROWS=16,COLS=40" +
           std::string(kind.border) +
           "\", DISPLAY, OUTPUT\n"
           "30 H$(1)=\"Name\" : W(1)=12 : F$(1)=\"C 8\" : N$(1)=\"Cherry\" : N$(2)=\"Banana\" : N$(3)=\"Apple\"\n"
           "40 C$=\"Paid\" : R1$=\"^Cash\" : R2$=\"Card\"\n"
           "50 PRINT #1, FIELDS \"9,2,GRID 5/30,HEADERS\": (MAT H$, MAT W, MAT F$)\n"
           "60 PRINT #1, FIELDS \"9,2,GRID 5/30,=\": MAT N$\n"
           "70 PRINT #1, FIELDS \"2,2,C 8,,B12\": \"Save\"\n" +
           readyLine(80) +
           "90 RINPUT #1, FIELDS \"4,2,CHECK 8;5,2,RADIO 8,1;6,2,RADIO 8,1\": C$, R1$, R2$\n"
           "100 LET K1 = FKEY\n"
           "110 INPUT #1, FIELDS \"9,2,GRID 5/30,CELL,CUR\": MAT X$\n"
           "120 OPEN #3: \"NAME=result.txt,REPLACE\", DISPLAY, OUTPUT\n"
           "130 PRINT #3: C$;\"|\";R1$;\"|\";R2$;\"|\";K1;\"|\";X$(1);\"|\";FKEY\n"
           "140 CLOSE #3:\n"
           "RUN\n"
           "SYSTEM 7\n";
}

// In the main window's default size (700 by 500 pixels, a cell 8 by 18
// below the menu bar): the check box, then the radio button "Card", then
// "Save" (the RINPUT ends with its key); the heading "Name" (the grid is
// sorted: Apple, Banana, Cherry), the grid's third row, then "Save" again.
const char* const CLICKS =
    "xdotool windowraise $w\nsleep 0.5\n"
    "click() { xdotool mousemove --window $w $1 $2 click 1; sleep 1; }\n"
    "click 52 129\nclick 52 167\n"
    "/usr/bin/import -window root shot.png\n"
    "click 71 91\nsleep 1\n"
    "click 159 226\nclick 64 280\nclick 71 91\n";

class WindowClicks : public ::testing::TestWithParam<WindowKind> {};

TEST_P(WindowClicks, DISABLED_EachControlKindTakesItsClick)
{
    TempDir dir;
    const int code = runProgramTyped(dir, "", clickProgram(GetParam()), CLICKS);
    EXPECT_EQ(code, 7) << readFile(dir.file("out.txt"));
    EXPECT_EQ(fileExists(dir.file("result.txt")) ? readFile(dir.file("result.txt")) : "",
              "^Paid   |Cash    |^Card   | 12 |Cherry  | 12\r\n");
    keepShotOnFailure(dir, std::string("WindowClicks.") + GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Windows, WindowClicks,
                         ::testing::Values(WindowKind{"Bordered", ",BORDER=S,CAPTION=Bordered"},
                                           WindowKind{"Plain", ""}),
                         [](const ::testing::TestParamInfo<WindowKind>& info) { return info.param.name; });

}  // namespace

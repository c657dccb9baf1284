// windowclicks_test.cpp - clicks on the controls of a window a program
// opened, in the real zvcombined with the GUI on, through an X server of the
// test's own: a check box, a radio button, a grid's heading and cell and a
// button, in a window opened with a border and in one without. Each click
// must reach its control as it does on the main window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "support/testsupport.h"
#include "support/typedsession.h"
#include "support/windowshot.h"

namespace {

struct WindowKind {
    const char* name;
    const char* border;   // the OPEN string's border part
};

// A case is named by what it is in the list of tests and in failures.
void PrintTo(const WindowKind& windowKind, std::ostream* os)
{
    *os << windowKind.name;
}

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
           "105 IF K1 = 205 THEN GOTO 90\n"
           "110 INPUT #1, FIELDS \"9,2,GRID 5/30,CELL,CUR\": MAT X$\n"
           "120 OPEN #3: \"NAME=result.txt,REPLACE\", DISPLAY, OUTPUT\n"
           "130 PRINT #3: C$;\"|\";R1$;\"|\";R2$;\"|\";K1;\"|\";X$(1);\"|\";FKEY\n"
           "140 CLOSE #3:\n"
           "RUN\n"
           "SYSTEM 7\n";
}

// The check box, then the radio button "Card" (each click ends the RINPUT
// with 205, and the program takes it again), then "Save" (the RINPUT ends
// with its key); the heading "Name" (the grid is sorted: Apple, Banana,
// Cherry), the grid's third row, then "Save" again. Where each lies is found
// in a grab of the window: the cells' size follows the window's content
// area, which a window manager's frame makes smaller.
const char* const CLICKS =
    "xdotool windowraise $w\nsleep 0.5\n"
    "click() { xdotool mousemove --window $w $1 $2 click 1; sleep 1; }\n"
    "look paid\nclick $X $Y\nlook card\nclick $X $Y\n"
    "/usr/bin/import -window root shot.png\n"
    "look save\nclick $X $Y\nsleep 1\n"
    "look heading\nclick $X $Y\n"
    "look third\nclick $X $Y\n"
    "look save\nclick $X $Y\n";

// The grid's lines (the rows of more than 100 pixels of pure blue, the
// line under each row), from the top; each line's first and last x. Under
// the current cell the cursor's black frame lies on the line.
struct GridLine {
    int y, left, right;
};

std::vector<GridLine> gridLines(const WindowShot& shot)
{
    std::vector<GridLine> lines;
    for (int y = 0; y < shot.height; y++) {
        int count = 0, left = -1, right = -1;
        for (int x = 0; x < shot.width; x++)
            if (shot.pixel(x, y) == 0x0000FF || shot.pixel(x, y) == 0x000000) {
                count++;
                left = left < 0 ? x : left;
                right = x;
            }
        if (count > 100 && (lines.empty() || lines.back().y != y - 1))
            lines.push_back({y, left, right});
        else if (count > 100)
            lines.back().y = y;
    }
    return lines;
}

bool differs(uint32_t a, uint32_t b)
{
    for (int shift = 0; shift < 24; shift += 8) {
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        if (d > 24 || d < -24)
            return true;
    }
    return false;
}

// The bands of rows above the grid's first row where anything is painted in
// the grid's first columns (where the button and the check box and radio
// buttons begin too), from the top: the last is the heading, above it the
// radio buttons "Card" and "Cash", the check box and the button.
struct Band {
    int top, bottom;
};

std::vector<Band> bandsAboveGrid(const WindowShot& shot, const GridLine& first, int pitch)
{
    const uint32_t background = shot.pixel(std::min(first.right + 20, shot.width - 1), first.y);
    std::vector<Band> bands;
    for (int y = 0; y < first.y - pitch; y++) {
        bool painted = false;
        for (int x = first.left; x <= first.left + 12 && x < shot.width && !painted; x++)
            painted = differs(shot.pixel(x, y), background);
        if (painted && !bands.empty() && bands.back().bottom == y - 1)
            bands.back().bottom = y;
        else if (painted)
            bands.push_back({y, y});
    }
    return bands;
}

// Where to click: the middle of the heading (above the first row) or of the
// third row, or of the band of the check box, the radio button "Card" or
// the button; nothing while they are not painted.
std::string gridPoint(const std::string& name, const WindowShot& shot)
{
    const std::vector<GridLine> lines = gridLines(shot);
    if (lines.size() < 3)
        return "";
    const int pitch = lines[1].y - lines[0].y;
    const int x = (lines[0].left + lines[0].right) / 2;
    if (name == "heading" || name == "third") {
        const int y = name == "heading" ? lines[0].y - pitch - pitch / 2 : lines[2].y - pitch / 2;
        return std::to_string(x) + " " + std::to_string(y);
    }
    const std::vector<Band> bands = bandsAboveGrid(shot, lines[0], pitch);
    if (bands.size() < 5)
        return "";
    const size_t back = name == "card" ? 2 : name == "paid" ? 4 : 5;
    const Band& band = bands[bands.size() - back];
    return std::to_string(lines[0].left + 6) + " " + std::to_string((band.top + band.bottom) / 2);
}

class WindowClicks : public ::testing::TestWithParam<WindowKind> {};

TEST_P(WindowClicks, EachControlKindTakesItsClick)
{
    TempDir dir;
    const int code = runProgramTyped(dir, "", clickProgram(GetParam()), CLICKS, "^Zolvane", gridPoint);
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

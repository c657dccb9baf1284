// windowclicks_test.cpp - clicks on the controls of a window a program
// opened, in the real zvcombined with the GUI on, through an X server of the
// test's own: a check box, a radio button, a grid's heading and cell and a
// button, in a window opened with a border and in one without. Each click
// must reach its control as it does on the main window. A click made behind
// keys that the program has not read yet acts after them, and before the
// keys typed after it.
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

// A GRID of six names and a text field and a check box above it on the main
// window, a button "Stop" (key 5) below it. The program is busy in a loop (by
// default until go.txt is there): the user's keys and clicks all come
// before its input starts, and the keys wait for it.
std::string busyProgram(const std::string& input,
                        const std::string& loop = "90 IF EXISTS(\"go.txt\") = 0 THEN GOTO 90\n")
{
    return "10 DIM H$(1)*8, W(1), F$(1)*8, N$(6)*8, S(1), X$(1)*8, R(1), C$*8, T$*8\n"
           "20 H$(1)=\"Name\" : W(1)=12 : F$(1)=\"C 8\"\n"
           "30 N$(1)=\"Miller\" : N$(2)=\"Adams\" : N$(3)=\"Young\" : N$(4)=\"Clark\" : N$(5)=\"Baker\" : "
           "N$(6)=\"Cooper\"\n"
           "40 C$=\"Paid\" : T$=\"\"\n"
           "50 PRINT FIELDS \"9,2,GRID 7/30,HEADERS\": (MAT H$, MAT W, MAT F$)\n"
           "60 PRINT FIELDS \"9,2,GRID 7/30,=\": MAT N$\n"
           "70 PRINT FIELDS \"2,2,C 8;4,2,CHECK 8\": T$, C$\n"
           "75 PRINT FIELDS \"20,2,C 6,,B5\": \"Stop\"\n" +
           readyLine(80) + loop +
           "100 OPEN #3: \"NAME=result.txt,REPLACE\", DISPLAY, OUTPUT\n" +
           input +
           "200 CLOSE #3:\n"
           "RUN\n"
           "SYSTEM 7\n";
}

struct TypedAheadClick {
    const char* name;
    const char* input;   // the program's lines 110 to 190: its input and what it writes
    const char* keys;    // typed while the program is busy; "click NAME" clicks where the look finds NAME
    const char* result;
};

void PrintTo(const TypedAheadClick& c, std::ostream* os)
{
    *os << c.name;
}

// Where to click in the busy program's window: the heading, the fifth row,
// the check box (the band below the text field's) or the button (the first
// thing painted below the grid).
std::string busyPoint(const std::string& name, const WindowShot& shot)
{
    const std::vector<GridLine> lines = gridLines(shot);
    if (lines.size() < 6)
        return "";
    const int pitch = lines[1].y - lines[0].y;
    const int x = (lines[0].left + lines[0].right) / 2;
    if (name == "heading")
        return std::to_string(x) + " " + std::to_string(lines[0].y - pitch - pitch / 2);
    if (name == "fifth")
        return std::to_string(x) + " " + std::to_string(lines[4].y - pitch / 2);
    const std::vector<Band> bands = bandsAboveGrid(shot, lines[0], pitch);
    if (bands.size() < 3)
        return "";
    if (name == "stop") {
        const uint32_t background = shot.pixel(std::min(lines[0].right + 20, shot.width - 1), lines[0].y);
        int top = -1;
        for (int y = lines.back().y + pitch; y < shot.height; y++) {
            bool painted = false;
            for (int x = lines[0].left; x <= lines[0].left + 12 && x < shot.width && !painted; x++)
                painted = differs(shot.pixel(x, y), background);
            if (painted && top < 0)
                top = y;
            else if (!painted && top >= 0)
                return std::to_string(lines[0].left + 8) + " " + std::to_string((top + y) / 2);
        }
        return "";
    }
    const Band& band = bands[bands.size() - 2];
    return std::to_string(lines[0].left + 6) + " " + std::to_string((band.top + band.bottom) / 2);
}

// Unsorted the rows are Miller, Adams, Young, Clark, Baker, Cooper.
const TypedAheadClick TYPED_AHEAD_CLICKS[] = {
    // Down twice to Young, "ZZ" over it and Enter (the fourth row), the
    // heading clicked (sorted: Adams Baker Clark Cooper Miller ZZ), Down to
    // the fifth row and Enter. A sort before the keys would put "ZZ" into
    // Clark, the third row sorted.
    {"HeadingSort",
     "110 INPUT FIELDS \"9,2,GRID 7/30,SUB,CHG\": MAT S\n"
     "120 INPUT FIELDS \"9,2,GRID 7/30,CELL,CHG,NOWAIT\": MAT X$\n"
     "130 INPUT FIELDS \"9,2,GRID 7/30,ROWSUB,CUR,NOWAIT\": MAT R\n"
     "140 PRINT #3: \"CHG SUB\";S(1);\" CELL \";X$(1);\" CUR\";R(1)\n",
     "k Down\nk Down\nty ZZ\nk Return\nlook heading\nclick $X $Y\nk Down\nk Return\n",
     "CHG SUB 3  CELL ZZ       CUR 1\r\n"},
    // Down twice, then a click on the fifth row (Baker), then Enter: the
    // click moves the current cell after the keys' moves.
    {"GridCell",
     "110 INPUT FIELDS \"9,2,GRID 7/30,ROWSUB,CUR\": MAT R\n"
     "140 PRINT #3: \"CUR\";R(1);FKEY\n",
     "k Down\nk Down\nlook fifth\nclick $X $Y\nk Return\n",
     "CUR 5  0\r\n"},
    // "ab" typed into the text field, a click on the check box, Enter: the
    // box takes the click while the input runs.
    {"CheckBox",
     "110 RINPUT FIELDS \"2,2,C 8;4,2,CHECK 8\": T$, C$\n"
     "140 PRINT #3: RTRM$(T$);\"|\";RTRM$(C$);\"|\";FKEY\n",
     "ty ab\nlook check\nclick $X $Y\nk Return\n",
     "ab|^Paid| 0\r\n"},
};

class ClickBehindKeysTypedAhead : public ::testing::TestWithParam<TypedAheadClick> {};

// The keys and the click are all made while the program is busy; then it
// goes on to its input, which reads the keys typed before the click, then
// takes the click, then the keys typed after it.
TEST_P(ClickBehindKeysTypedAhead, ActsAfterTheKeysTypedBeforeIt)
{
    const TypedAheadClick& c = GetParam();
    TempDir dir;
    const std::string keys = std::string("xdotool windowraise $w\nsleep 0.5\n"
                                         "click() { xdotool mousemove --window $w $1 $2 click 1; sleep 0.3; }\n") +
                             c.keys + "sleep 0.5\ntouch go.txt\n";
    const int code = runProgramTyped(dir, "", busyProgram(c.input), keys, "^Zolvane", busyPoint);
    EXPECT_EQ(code, 7) << readFile(dir.file("out.txt"));
    EXPECT_EQ(fileExists(dir.file("result.txt")) ? readFile(dir.file("result.txt")) : "", c.result);
}

INSTANTIATE_TEST_SUITE_P(Busy, ClickBehindKeysTypedAhead, ::testing::ValuesIn(TYPED_AHEAD_CLICKS),
                         [](const ::testing::TestParamInfo<TypedAheadClick>& info) { return info.param.name; });

// A program busy in a loop that only the button "Stop" ends (ON FNKEY 5)
// reads no typed key until its next input: a click on the button acts at
// once, also when keys typed before it wait, and also behind a click on a
// field that waits for those keys.
struct ButtonInLoop {
    const char* name;
    const char* keys;
};

void PrintTo(const ButtonInLoop& c, std::ostream* os)
{
    *os << c.name;
}

const ButtonInLoop BUTTONS_IN_LOOP[] = {
    {"NoKeyTyped", "look stop\nclick $X $Y\n"},
    {"AfterATypedKey", "k x\nlook stop\nclick $X $Y\n"},
    {"BehindAHeldFieldClick", "k x\nlook check\nclick $X $Y\nlook stop\nclick $X $Y\n"},
};

class ButtonClickedInABusyLoop : public ::testing::TestWithParam<ButtonInLoop> {};

TEST_P(ButtonClickedInABusyLoop, EndsTheLoopAtOnce)
{
    TempDir dir;
    const std::string keys = std::string("xdotool windowraise $w\nsleep 0.5\n"
                                         "click() { xdotool mousemove --window $w $1 $2 click 1; sleep 0.3; }\n") +
                             GetParam().keys;
    const int code = runProgramTyped(dir, "", busyProgram("110 PRINT #3: \"stopped\"\n",
                                                          "85 ON FNKEY 5 GOTO 100\n90 GOTO 90\n"),
                                     keys, "^Zolvane", busyPoint);
    EXPECT_EQ(code, 7) << readFile(dir.file("out.txt"));
    EXPECT_EQ(fileExists(dir.file("result.txt")) ? readFile(dir.file("result.txt")) : "", "stopped\r\n");
}

INSTANTIATE_TEST_SUITE_P(Busy, ButtonClickedInABusyLoop, ::testing::ValuesIn(BUTTONS_IN_LOOP),
                         [](const ::testing::TestParamInfo<ButtonInLoop>& info) { return info.param.name; });

}  // namespace

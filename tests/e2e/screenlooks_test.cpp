// screenlooks_test.cpp - what a screen shows in the real zvcombined, on the
// main window grabbed from an X server of the test's own (under openbox too):
// box characters as joined lines on the console, in a bordered window and on
// a tab page, in each line style; the colours of an attribute's colour part;
// a click on a field that the current field's help box covers; a LIST's
// scroll bar and last column; and the button row with the GUI off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/privatedisplay.h"
#include "support/testsupport.h"
#include "support/typedsession.h"
#include "support/windowshot.h"

namespace {

// The colour most pixels of the shot have: the window's background.
uint32_t backgroundOf(const WindowShot& shot)
{
    std::map<uint32_t, int> counts;
    for (int y = 0; y < shot.height; y += 2)
        for (int x = 0; x < shot.width; x += 2)
            counts[shot.pixel(x, y)]++;
    uint32_t best = 0;
    int most = -1;
    for (const auto& [colour, count] : counts)
        if (count > most) {
            best = colour;
            most = count;
        }
    return best;
}

int brightness(uint32_t p)
{
    return static_cast<int>((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF));
}

// The pixels of rows from top to bottom (parts of the shot's height in
// hundredths) that lie on a drawn groove or ridge: two neighbours (one below
// or right of the other), neither of the background's brightness, one much
// lighter than the other (the two lines of a stroke). The toolkit's
// one-line frames and the character window's one-colour text have no such
// pairs.
int linePixels(const WindowShot& shot, int fromPercent, int toPercent)
{
    const int back = brightness(backgroundOf(shot));
    auto shown = [&](uint32_t p) { return std::abs(brightness(p) - back) > 6; };
    auto stroke = [&](uint32_t p, uint32_t q) {
        return shown(p) && shown(q) && std::abs(brightness(p) - brightness(q)) > 60;
    };
    int count = 0;
    for (int y = shot.height * fromPercent / 100; y < shot.height * toPercent / 100 && y + 1 < shot.height; y++)
        for (int x = 0; x + 1 < shot.width; x++) {
            const uint32_t p = shot.pixel(x, y);
            if (stroke(p, shot.pixel(x, y + 1)) || stroke(p, shot.pixel(x + 1, y)))
                count++;
        }
    return count;
}

struct LineCase {
    const char* name;
    const char* configuration;
};

class BoxLines : public ::testing::TestWithParam<LineCase> {};

// A box of 20 cells by 3 rows drawn with box characters on the console
// (rows 2 to 4), in a window with a border (rows 9 to 14) and on a tab page
// (rows 17 to 22): each place shows its lines.
TEST_P(BoxLines, BoxCharactersShowAsLinesOnTheConsoleInABorderedWindowAndOnATabPage)
{
    TempDir dir;
    const std::string program =
        "10 DIM T$*20, M$*20, B$*20, A$*5\n"
        "20 T$=CHR$(218)&RPT$(CHR$(196),18)&CHR$(191)\n"
        "30 M$=CHR$(179)&RPT$(\" \",18)&CHR$(179)\n"
        "40 B$=CHR$(192)&RPT$(CHR$(196),18)&CHR$(217)\n"
        "50 PRINT FIELDS \"2,2,C 20;3,2,C 20;4,2,C 20\": T$, M$, B$\n"
        "60 OPEN #1: \"SROW=9,SCOL=30,ROWS=6,COLS=30,BORDER=S\", DISPLAY, OUTPUT\n"
        "70 PRINT #1, FIELDS \"2,2,C 20;3,2,C 20;4,2,C 20\": T$, M$, B$\n"
        "80 OPEN #6: \"SROW=17,SCOL=4,ROWS=6,COLS=40,TAB=Lines\", DISPLAY, OUTPUT\n"
        "90 PRINT #6, FIELDS \"3,2,C 20;4,2,C 20;5,2,C 20\": T$, M$, B$\n" +
        readyLine(100) +
        "110 INPUT FIELDS \"24,70,C 5\": A$\n"
        "RUN\n"
        "SYSTEM 7\n";
    int top = -1, middle = -1, bottom = -1;
    auto look = [&](const std::string&, const WindowShot& shot) -> std::string {
        top = linePixels(shot, 0, 30);
        middle = linePixels(shot, 33, 63);
        bottom = linePixels(shot, 66, 100);
        return top > 100 && middle > 100 && bottom > 100 ? "1 1" : "";
    };
    const char* keys = "look lines\n"
                       "/usr/bin/import -window root shot.png\n"
                       "k Return\n";
    int code = runProgramTyped(dir, GetParam().configuration, program, keys, "^Zolvane", look);
    EXPECT_EQ(code, 7) << readFile(dir.file("out.txt"));
    EXPECT_GT(top, 100) << "the console's box";
    EXPECT_GT(middle, 100) << "the bordered window's box";
    EXPECT_GT(bottom, 100) << "the tab page's box";
    keepShotOnFailure(dir, std::string("BoxLines") + GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Styles, BoxLines,
                         ::testing::Values(LineCase{"Default", ""},
                                           LineCase{"ThinRaised", "GRAPHIC_LINEDRAW THINRAISED\n"},
                                           LineCase{"GuiOff", "GUI OFF\n"}),
                         [](const ::testing::TestParamInfo<LineCase>& info) { return info.param.name; });

// The pixels of one colour in the shot.
int pixelsOf(const WindowShot& shot, uint32_t colour)
{
    int count = 0;
    for (int y = 0; y < shot.height; y++)
        for (int x = 0; x < shot.width; x++)
            count += shot.pixel(x, y) == colour;
    return count;
}

class ColourPart : public ::testing::TestWithParam<LineCase> {};

// An attribute part that is a colour part alone shows its field in those
// colours: palette letters (bright white on blue, red on bright white) and
// RGB values (red on yellow).
TEST_P(ColourPart, AFieldShowsTheColoursOfItsColourPart)
{
    TempDir dir;
    const std::string program = "10 DIM A$*5\n"
                                "20 PRINT FIELDS \"2,2,C 30,/HRGB:B\": \"bright white on blue\"\n"
                                "30 PRINT FIELDS \"4,2,C 30,/R:HRGB\": \"red on white\"\n"
                                "40 PRINT FIELDS \"6,2,C 30,/#FF0000:#FFFF00\": \"red on yellow\"\n" +
                                readyLine(50) +
                                "60 INPUT FIELDS \"20,2,C 5\": A$\n"
                                "RUN\n"
                                "SYSTEM 7\n";
    int yellow = -1, white = -1, red = -1;
    auto look = [&](const std::string&, const WindowShot& shot) -> std::string {
        yellow = pixelsOf(shot, 0xFFFF00);
        white = pixelsOf(shot, 0xFFFFFF);
        red = 0;
        for (int y = 0; y < shot.height; y++)
            for (int x = 0; x < shot.width; x++) {
                const uint32_t p = shot.pixel(x, y);
                red += (p >> 16) > 180 && (p >> 8 & 0xFF) < 90 && (p & 0xFF) < 90;
            }
        return yellow > 500 ? "1 1" : "";
    };
    const char* keys = "look colours\n"
                       "/usr/bin/import -window root shot.png\n"
                       "k Return\n";
    int code = runProgramTyped(dir, GetParam().configuration, program, keys, "^Zolvane", look);
    EXPECT_EQ(code, 7) << readFile(dir.file("out.txt"));
    // Each field's background fills its 30 cells.
    EXPECT_GT(yellow, 500);
    EXPECT_GT(white, 500);
    EXPECT_GT(red, 5);
    keepShotOnFailure(dir, std::string("ColourPart") + GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Modes, ColourPart,
                         ::testing::Values(LineCase{"GuiOn", ""}, LineCase{"GuiOff", "GUI OFF\n"}),
                         [](const ::testing::TestParamInfo<LineCase>& info) { return info.param.name; });

// The focused text box's frame (the toolkit's focus colour) in the shot:
// its top edge's first row, its bottom edge's last row (the next rows with
// the colour across 60 pixels, below the box's white inside), and its left
// end.
bool findFocusedBox(const WindowShot& shot, int* left, int* top, int* bottom)
{
    auto runStart = [&](int y) {
        int run = 0;
        for (int x = 0; x < shot.width; x++) {
            run = shot.pixel(x, y) == 0x3584E4 ? run + 1 : 0;
            if (run == 60)
                return x - 59;
        }
        return -1;
    };
    *top = *bottom = *left = -1;
    int y = 0;
    while (y < shot.height && (*left = runStart(y)) < 0)
        y++;
    if (y >= shot.height)
        return false;
    *top = y;
    while (y < shot.height && runStart(y) >= 0)
        y++;
    while (y < shot.height && runStart(y) < 0)
        y++;
    while (y < shot.height && runStart(y) >= 0)
        *bottom = y++;
    return *bottom - *top > 8;
}

// In a bordered window the help of the first field does not fit beside it
// and covers the second field: a click on that field, through the help box,
// moves the input there; the first field keeps what was typed into it.
TEST(HelpBoxClick, AClickOnAFieldUnderTheHelpBoxGoesToThatField)
{
    TempDir dir;
    const std::string program =
        "10 DIM AP$*20\n"
        "20 OPEN #5: \"SROW=4,SCOL=10,ROWS=10,COLS=50,BORDER=S\", DISPLAY, OUTPUT\n"
        "30 PRINT #5, FIELDS \"2,2,C 12;3,2,C 12\": \"Approved by:\", \"Target hrs:\"\n" +
        readyLine(40) +
        "50 RINPUT #5, FIELDS \"2,15,C 20;3,15,N 5.2\", HELP \"1R'Who approved the week'1R'Planned hours'\": AP$, TG\n"
        "60 OPEN #3: \"NAME=result.txt,REPLACE\", DISPLAY, OUTPUT : PRINT #3: AP$;\"|\";TG : CLOSE #3:\n"
        "RUN\n"
        "SYSTEM 7\n";
    // Just below the first field's box, at a third of a row into the next
    // row: the second field's row, where the help box lies.
    auto look = [](const std::string&, const WindowShot& shot) -> std::string {
        int left, top, bottom;
        if (!findFocusedBox(shot, &left, &top, &bottom))
            return "";
        return std::to_string(left + 20) + " " + std::to_string(bottom + (bottom - top) * 2 / 3);
    };
    const char* keys = "ty 'R. Diaz'\n"
                       "sleep 1\n"
                       "look field\n"
                       "xdotool mousemove --window $w $X $Y click 1\n"
                       "sleep 1\n"
                       "/usr/bin/import -window root shot.png\n"
                       "ty 38.5\n"
                       "k Return\n";
    int code = runProgramTyped(dir, "", program, keys, "^Zolvane", look);
    EXPECT_EQ(code, 7) << readFile(dir.file("out.txt"));
    EXPECT_EQ(readFile(dir.file("result.txt")), "R. Diaz             | 38.5\r\n");
    keepShotOnFailure(dir, "HelpBoxClick");
}

// What a grab shows of a LIST whose data cells are white: the vertical
// scroll bar right of the cells (columns over the cells' whole height none
// of them white, with a dark slider), and each line's last column "2.25"
// whole (its right-most group of glyphs four glyphs, the last as wide as a
// digit, ending clear of the cells' right edge).
struct ListLook {
    int lines = 0;          // lines of data cells found
    int barColumns = 0;     // columns of the scroll bar right of the cells
    int wholePrices = 0;    // lines whose last column shows "2.25" whole
    int pricedLines = 0;    // lines with text in the last column
};

ListLook lookAtList(const WindowShot& shot)
{
    ListLook look;
    // The data lines: a run of 150 white pixels or more; the cells' right
    // edge is where most of these runs end.
    std::map<int, int> ends;
    int top = -1, bottom = -1;
    for (int y = 0; y < shot.height; y++) {
        int run = 0, longest = 0, end = 0;
        for (int x = 0; x < shot.width; x++) {
            run = shot.pixel(x, y) == 0xFFFFFF ? run + 1 : 0;
            if (run > longest) {
                longest = run;
                end = x + 1;
            }
        }
        if (longest >= 150) {
            ends[end]++;
            top = top < 0 ? y : top;
            bottom = y;
            look.lines++;
        }
    }
    if (look.lines == 0)
        return look;
    int right = 0, most = 0;
    for (const auto& [end, count] : ends)
        if (count > most) {
            right = end;
            most = count;
        }
    for (int x = right; x < right + 24 && x < shot.width; x++) {
        bool white = false;
        int dark = 0;
        for (int y = top; y <= bottom; y++) {
            white |= shot.pixel(x, y) == 0xFFFFFF;
            dark += brightness(shot.pixel(x, y)) < 450;
        }
        look.barColumns += !white && dark >= 20;
    }
    // The text of each line, as bands of rows with dark pixels left of the
    // edge; in each band the columns with ink, grouped into glyphs.
    auto ink = [&](int x, int y) { return brightness(shot.pixel(x, y)) < 300; };
    const int from = std::max(0, right - 200);
    int y = top;
    while (y <= bottom) {
        auto inked = [&](int row) {
            for (int x = from; x < right; x++)
                if (ink(x, row))
                    return true;
            return false;
        };
        if (!inked(y)) {
            y++;
            continue;
        }
        const int bandTop = y;
        while (y <= bottom && inked(y))
            y++;
        std::vector<std::pair<int, int>> glyphs;   // right to left
        int x = right - 1;
        while (x >= from) {
            bool column = false;
            for (int row = bandTop; row < y; row++)
                column |= ink(x, row);
            if (column) {
                const int glyphRight = x;
                while (x >= from) {
                    bool more = false;
                    for (int row = bandTop; row < y; row++)
                        more |= ink(x, row);
                    if (!more)
                        break;
                    x--;
                }
                if (!glyphs.empty() && glyphs.back().first - glyphRight > 8)
                    break;   // the gap before the previous column's text
                glyphs.push_back({x + 1, glyphRight});
            }
            x--;
        }
        // A line the cells' bottom edge cuts is not looked at.
        if (glyphs.empty() || y > bottom - 2)
            continue;
        look.pricedLines++;
        auto width = [](const std::pair<int, int>& g) { return g.second - g.first + 1; };
        // "2.25" from the right: 5, 2, ., 2.
        if (glyphs.size() == 4 && glyphs[0].second < right - 1 && width(glyphs[1]) == width(glyphs[3]) &&
            std::abs(width(glyphs[0]) - width(glyphs[1])) <= 2 && width(glyphs[2]) < width(glyphs[1]))
            look.wholePrices++;
    }
    return look;
}

// A LIST of 20 rows in 12 lines (11 under its headings) on a tab page, its
// last column a price: at the window's first size and maximised (by the
// window manager, as its title bar's button does, or without one to the
// display's size), the list shows its vertical scroll bar beside its cells
// and every line's price whole.
TEST(ListScrollBar, AListOfMoreRowsThanLinesShowsItsScrollBarAndItsLastColumnWhole)
{
    TempDir dir;
    const std::string program =
        listOnTabPagesProgram() +
        "RUN\n"
        "SYSTEM 7\n";
    // A look counts once two grabs in a row agree: a grab taken while the
    // window is laid out again can show the list half drawn.
    std::map<std::string, ListLook> looks;
    std::map<std::string, std::vector<uint8_t>> lastGrab;
    auto look = [&](const std::string& name, const WindowShot& shot) -> std::string {
        const bool settled = lastGrab[name] == shot.rgb;
        lastGrab[name] = shot.rgb;
        if (!settled)
            return "";
        const ListLook seen = lookAtList(shot);
        looks[name] = seen;
        return seen.lines >= 100 && seen.pricedLines >= 10 ? "1 1" : "";
    };
    std::string keys = "sleep 1\nlook first\n";
    keys += underWindowManager() ? "wmctrl -ir $w -b add,maximized_vert,maximized_horz\n"
                                 : "xdotool windowmove $w 0 0 windowsize $w 1280 1024\n";
    keys += "sleep 1\nlook maximised\n/usr/bin/import -window root shot.png\nk Return\n";
    int code = runProgramTyped(dir, "", program, keys, "^Zolvane", look);
    EXPECT_EQ(code, 7) << readFile(dir.file("out.txt"));
    ASSERT_EQ(looks.size(), 2u);
    for (const auto& [name, seen] : looks) {
        EXPECT_GE(seen.barColumns, 4) << name << ": no scroll bar beside the cells";
        EXPECT_GE(seen.pricedLines, 10) << name;
        EXPECT_EQ(seen.wholePrices, seen.pricedLines) << name << ": a price cut";
    }
    keepShotOnFailure(dir, std::string("ListScrollBar") + (underWindowManager() ? ".WindowManager" : ""));
}

// With the GUI off, the button row under the character cells shows its
// buttons in the toolkit's colours, as the status bar beside them: no button
// is filled with the cells' black.
TEST(GuiOffButtonRow, TheButtonsShowInTheToolkitsColours)
{
    TempDir dir;
    const std::string program = "10 DIM A$*5\n"
                                "20 OPEN #0: \"SROW=1,SCOL=1,ROWS=24,COLS=80,BUTTONROWS=1\", DISPLAY, OUTPUT\n"
                                "30 DISPLAY BUTTONS \"1,2,C 8,,B12;1,12,C 8,,B13\": \"Save\", \"Quit\"\n"
                                "40 PRINT FIELDS \"2,2,C 20\": \"Name:\"\n" +
                                readyLine(50) +
                                "60 INPUT FIELDS \"20,70,C 5\": A$\n"
                                "RUN\n"
                                "SYSTEM 7\n";
    // The rows of the button row: below the cells' black, above the status
    // bar; the black pixels on them.
    int rowPixels = -1, black = -1;
    auto look = [&](const std::string&, const WindowShot& shot) -> std::string {
        int cellsBottom = -1;
        for (int y = 0; y < shot.height; y++)
            if (shot.pixel(shot.width / 2, y) == 0x000000)
                cellsBottom = y;
        if (cellsBottom < 0)
            return "";
        rowPixels = black = 0;
        for (int y = cellsBottom + 1; y < shot.height - 30; y++)
            for (int x = 0; x < shot.width / 3; x++) {
                rowPixels++;
                black += shot.pixel(x, y) == 0x000000;
            }
        return "1 1";
    };
    const char* keys = "sleep 1\nlook row\n/usr/bin/import -window root shot.png\nk Return\n";
    int code = runProgramTyped(dir, "GUI OFF\n", program, keys, "^Zolvane", look);
    EXPECT_EQ(code, 7) << readFile(dir.file("out.txt"));
    EXPECT_GT(rowPixels, 1000) << "no button row under the cells";
    EXPECT_LT(black, 50) << "buttons filled with the cells' black";
    keepShotOnFailure(dir, std::string("GuiOffButtonRow") + (underWindowManager() ? ".WindowManager" : ""));
}

}  // namespace

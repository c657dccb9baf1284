// screenlooks_test.cpp - what a screen shows in the real zvcombined, on the
// main window grabbed from an X server of the test's own (under openbox too):
// box characters as joined lines on the console, in a bordered window and on
// a tab page, in each line style; the colours of an attribute's colour part;
// a click on a field that the current field's help box covers; a LIST's
// scroll bar and last column; the button row with the GUI off; and a screen
// shrunk and grown again after it was larger; labels in the faces a window
// gives them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "support/privatedisplay.h"
#include "support/testsupport.h"
#include "support/typedsession.h"
#include "support/windowshot.h"

namespace {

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
    const int back = brightness(mostCommonColour(shot, 0, shot.height, 2));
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

// A case is named by what it is in the list of tests and in failures.
void PrintTo(const LineCase& lineCase, std::ostream* os)
{
    *os << lineCase.name;
}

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
        if (!sameAsLastGrab(lastGrab[name], shot.rgb))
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

// A screen of fields: labels, radio buttons and check boxes, a LIST and a
// button row, waiting for its input on the radio buttons.
const std::string RESIZED_SCREEN_PROGRAM =
    "10 DIM H$(2)*8, W(2), F$(2)*8, N$(20)*8, P(20), A$*12, B$*12, C$*12, K$*12, L$*12\n"
    "20 H$(1)=\"Name\" : H$(2)=\"Price\" : W(1)=10 : W(2)=8 : F$(1)=\"C 8\" : F$(2)=\"N 6.2\"\n"
    "30 FOR I=1 TO 20 : N$(I)=\"R\"&STR$(I) : P(I)=2.25 : NEXT I\n"
    "40 OPEN #0: \"SROW=1,SCOL=1,ROWS=24,COLS=80,BUTTONROWS=1\", DISPLAY, OUTPUT\n"
    "50 DISPLAY BUTTONS \"1,2,C 8,,B12;1,12,C 8,,B13\": \"Save\", \"Quit\"\n"
    "60 PRINT FIELDS \"2,2,C 10;3,2,C 10;6,2,C 10;9,2,C 10\": \"Customer\", \"Colour\", \"Flags\", \"Stock\"\n"
    "70 PRINT FIELDS \"10,2,LIST 10/30,HEADERS\": (MAT H$, MAT W, MAT F$)\n"
    "80 PRINT FIELDS \"10,2,LIST 10/30,=\": (MAT N$, MAT P)\n"
    "90 A$=\"^Red\" : B$=\"Green\" : C$=\"Blue\" : K$=\"^Rush\" : L$=\"Gift\"\n"
    "100 PRINT FIELDS \"2,14,C 20\": \"Smith and Sons\"\n" +
    readyLine(110) +
    "120 RINPUT FIELDS \"3,14,RADIO 12,1;4,14,RADIO 12,1;5,14,RADIO 12,1;6,14,CHECK 12;7,14,CHECK 12\": "
    "A$, B$, C$, K$, L$\n"
    "RUN\n"
    "SYSTEM 7\n";

struct ResizeCase {
    const char* name;
    std::vector<const char*> sizesBefore;   // "WIDTH HEIGHT" of each step before the last
    const char* size;                       // the last size
};

void PrintTo(const ResizeCase& resize, std::ostream* out)
{
    *out << resize.name;
}

class ResizedScreen : public ::testing::TestWithParam<ResizeCase> {
protected:
    // The main window's settled pixels at the case's last size, after the
    // sizes given before it: a grab counts once the next one agrees.
    WindowShot shotAfter(const std::vector<const char*>& sizes, const std::string& name)
    {
        TempDir dir;
        WindowShot last;
        std::vector<uint8_t> previous;
        auto look = [&](const std::string&, const WindowShot& shot) -> std::string {
            if (!sameAsLastGrab(previous, shot.rgb))
                return "";
            last = shot;
            return "1 1";
        };
        std::string keys = "sleep 1\n";
        for (const char* size : sizes)
            keys += std::string("xdotool windowsize $w ") + size + "\nsleep 1\n";
        keys += "look last\n/usr/bin/import -window root shot.png\nk Return\n";
        const int code = runProgramTyped(dir, "", RESIZED_SCREEN_PROGRAM, keys, "^Zolvane", look);
        EXPECT_EQ(code, 7) << name << ": " << readFile(dir.file("out.txt"));
        keepShotOnFailure(dir, std::string("ResizedScreen") + GetParam().name + "-" + name +
                                   (underWindowManager() ? ".WindowManager" : ""));
        return last;
    }
};

// The pixels that differ between two shots of one size, and the rectangle
// that holds them ("x,y WxH").
std::pair<int, std::string> differingPixels(const WindowShot& a, const WindowShot& b)
{
    int count = 0, left = a.width, top = a.height, right = -1, bottom = -1;
    for (int y = 0; y < a.height; y++)
        for (int x = 0; x < a.width; x++)
            if (a.pixel(x, y) != b.pixel(x, y)) {
                count++;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (count == 0)
        return {0, ""};
    return {count, std::to_string(left) + "," + std::to_string(top) + " " + std::to_string(right - left + 1) + "x" +
                       std::to_string(bottom - top + 1)};
}

// After the window was larger, every control stands at the place and size
// its cells give at the new size, and nothing of the larger layout stays
// painted: the window shows pixel for pixel what a window sized there
// straight away shows.
TEST_P(ResizedScreen, ShowsWhatAWindowSizedStraightThereShows)
{
    std::vector<const char*> steps = GetParam().sizesBefore;
    steps.push_back(GetParam().size);
    const WindowShot resized = shotAfter(steps, "resized");
    const WindowShot straight = shotAfter({GetParam().size}, "straight");
    ASSERT_GT(resized.width, 0);
    ASSERT_EQ(resized.width, straight.width);
    ASSERT_EQ(resized.height, straight.height);
    const auto [count, where] = differingPixels(resized, straight);
    EXPECT_EQ(count, 0) << "pixels differ within " << where;
}

INSTANTIATE_TEST_SUITE_P(Sizes, ResizedScreen,
                         ::testing::Values(ResizeCase{"GrownAgain", {"1000 800", "300 250"}, "700 500"},
                                           ResizeCase{"Shrunk", {"1000 800"}, "700 500"},
                                           ResizeCase{"Large", {"700 500"}, "1260 1000"}),
                         [](const ::testing::TestParamInfo<ResizeCase>& info) { return info.param.name; });

// Label faces (a window's FONT.LABELS) and texts shorter than, near and as
// long as their fields: each window holds the face's labels, one a row.
struct LabelFace {
    const char* font;
};
const LabelFace LABEL_FACES[] = {{"Sans"},        {"Sans:BOLD"},      {"Serif:ITAL:LARGE"}, {"Sans:SMALL"},
                                 {"Courier:MODERN"}, {"Sans:BOLD:MAX"}, {"Serif:MEDIUM"},    {"Monospace:LIGHT"}};
struct LabelText {
    const char* text;
    int cells;   // the field's width
};
const LabelText LABEL_TEXTS[] = {{"Name", 20}, {"Wi", 12}, {"A longer label", 16}, {"Qty", 3}};
// Labels ending in a colon, a column of them written with one width longer
// than their texts, beside the others (from column 22 of their window).
const LabelText COLON_TEXTS[] = {{"Name:", 15}, {"Address:", 15}, {"Wi:", 15}, {"Quantity due:", 15}};
constexpr int COLON_COLUMN = 22;

// The first column from the left, between from and to, with a pixel of the
// rows top to bottom much darker than the background (a label's ink); -1
// for none.
int firstInkedColumn(const WindowShot& shot, int from, int to, int top, int bottom)
{
    const int back = brightness(mostCommonColour(shot, 0, shot.height, 2));
    for (int x = std::max(from, 0); x < std::min(to, shot.width); x++)
        for (int y = std::max(top, 0); y < std::min(bottom, shot.height); y++)
            if (back - brightness(shot.pixel(x, y)) > 150)
                return x;
    return -1;
}

// A label that does not end in a colon starts at its field's first cell
// in every face a window gives its labels, bold, slanted, large or small,
// proportional or fixed-pitch, whether its text is shorter than its field
// or fills it, and one that ends in a colon in a longer field has the
// colon in the field's last cell: at the window's first size and after the
// window grew.
TEST(LabelFaces, ALabelStartsAtItsFieldsFirstCellInEveryFace)
{
    TempDir dir;
    // Window n: rows 2 + 5 * (n / 2) to 5 below, at column 2 or 42, its
    // labels at its own column 1 from its row 1; the input's box (10
    // cells at row 23, column 2) shows where the cells lie.
    std::string program = "10 DIM A$*10\n";
    int line = 20;
    const int faces = static_cast<int>(std::size(LABEL_FACES));
    for (int n = 0; n < faces; n++) {
        const int file = n < 1 ? 1 : n + 2;   // #2 writes ready.txt
        program += std::to_string(line) + " OPEN #" + std::to_string(file) + ": \"SROW=" +
                   std::to_string(2 + 5 * (n / 2)) + ",SCOL=" + std::to_string(n % 2 ? 42 : 2) +
                   ",ROWS=4,COLS=38,FONT.LABELS=" + LABEL_FACES[n].font + "\", DISPLAY, OUTPUT\n";
        line += 10;
        std::string specs, values;
        int row = 1;
        for (const LabelText& label : LABEL_TEXTS) {
            specs += (specs.empty() ? "" : ";") + std::to_string(row++) + ",1,C " + std::to_string(label.cells);
            values += std::string(values.empty() ? "" : ", ") + "\"" + label.text + "\"";
        }
        row = 1;
        for (const LabelText& label : COLON_TEXTS) {
            specs += ";" + std::to_string(row++) + "," + std::to_string(COLON_COLUMN) + ",C " +
                     std::to_string(label.cells);
            values += std::string(", \"") + label.text + "\"";
        }
        program += std::to_string(line) + " PRINT #" + std::to_string(file) + ", FIELDS \"" + specs + "\": " + values +
                   "\n";
        line += 10;
    }
    program += readyLine(line) + std::to_string(line + 10) + " INPUT FIELDS \"23,2,C 10\": A$\nRUN\nSYSTEM 7\n";
    std::map<std::string, std::vector<std::string>> misplaced;
    std::map<std::string, int> measured;
    auto look = [&](const std::string& name, const WindowShot& shot) -> std::string {
        int boxLeft, boxTop, boxBottom;
        if (!findFocusedBox(shot, &boxLeft, &boxTop, &boxBottom))
            return "";
        int boxRight = boxLeft;
        while (boxRight + 1 < shot.width && shot.pixel(boxRight + 1, boxTop) == 0x3584E4)
            boxRight++;
        // The box takes its 10 cells and 3 pixels more each side, its
        // row's height; its first cell is column 1, row 22 from 0.
        const int cellWidth = (boxRight - boxLeft + 1 - 6) / 10;
        const int cellHeight = boxBottom - boxTop + 1;
        auto cellX = [&](int column) { return boxLeft + 3 + (column - 1) * cellWidth; };
        auto cellY = [&](int row) { return boxTop + (row - 22) * cellHeight; };
        std::vector<std::string> wrong;
        int found = 0;
        for (int n = 0; n < faces; n++)
            for (int l = 0; l < static_cast<int>(std::size(LABEL_TEXTS)); l++) {
                const int column = n % 2 ? 41 : 1, row = 1 + 5 * (n / 2) + l;
                const int first = cellX(column);
                const int ink = firstInkedColumn(shot, first - cellWidth, first + LABEL_TEXTS[l].cells * cellWidth,
                                                 cellY(row), cellY(row + 1));
                if (ink < 0)
                    continue;
                found++;
                // A glyph's own side bearing may leave a pixel or two
                // either way; a centred text stands cells off.
                if (ink < first - 2 || ink >= first + cellWidth)
                    wrong.push_back(std::string(LABEL_FACES[n].font) + " \"" + LABEL_TEXTS[l].text + "\": ink at " +
                                    std::to_string(ink) + ", first cell at " + std::to_string(first) + " (cells " +
                                    std::to_string(cellWidth) + "x" + std::to_string(cellHeight) + ")");
            }
        // A colon label's colon ends in its field's last cell: its ink ends
        // within that cell (a glyph's bearing may leave a pixel or two).
        const int back = brightness(mostCommonColour(shot, 0, shot.height, 2));
        for (int n = 0; n < faces; n++)
            for (int l = 0; l < static_cast<int>(std::size(COLON_TEXTS)); l++) {
                const int column = (n % 2 ? 40 : 0) + COLON_COLUMN, row = 1 + 5 * (n / 2) + l;
                const int end = cellX(column + COLON_TEXTS[l].cells);
                int last = -1;
                for (int x = cellX(column) - cellWidth; x < std::min(end + 2 * cellWidth, shot.width); x++)
                    for (int y = cellY(row); y < cellY(row + 1); y++)
                        if (back - brightness(shot.pixel(x, y)) > 150)
                            last = x;
                if (last < 0)
                    return "";
                found++;
                if (last < end - cellWidth - 2 || last > end + 2)
                    wrong.push_back(std::string(LABEL_FACES[n].font) + " \"" + COLON_TEXTS[l].text +
                                    "\": ink ends at " + std::to_string(last) + ", the field's last cell ends at " +
                                    std::to_string(end - 1));
            }
        if (found < faces * static_cast<int>(std::size(LABEL_TEXTS) + std::size(COLON_TEXTS)))
            return "";
        measured[name] = found;
        misplaced[name] = wrong;
        return "1 1";
    };
    const char* keys = "sleep 1\nlook first\n"
                       "xdotool windowsize $w 1000 800\nsleep 1\nlook grown\n"
                       "/usr/bin/import -window root shot.png\nk Return\n";
    int code = runProgramTyped(dir, "", program, keys, "^Zolvane", look);
    EXPECT_EQ(code, 7) << readFile(dir.file("out.txt"));
    EXPECT_EQ(measured.size(), 2u) << "a look found no box or not every label";
    for (const auto& [name, wrong] : misplaced)
        for (const std::string& label : wrong)
            ADD_FAILURE() << name << ": " << label;
    keepShotOnFailure(dir, std::string("LabelFaces") + (underWindowManager() ? ".WindowManager" : ""));
}

// A number printed in an N field stands at the right of its cells, with
// the GUI on (a label) as with it off (character cells), so that a column
// of amounts lines up with the numbers typed into text boxes: 12.50 in an
// N 10.2 field takes its last five cells.
TEST(NumberAlignment, APrintedAmountStandsAtTheRightOfItsCellsInBothModes)
{
    const std::string program = "10 DIM A$*10\n15 PRINT NEWPAGE\n20 PRINT FIELDS \"21,2,N 10.2\": 12.5\n" + readyLine(30) +
                                "40 INPUT FIELDS \"23,2,C 10\": A$\nRUN\nSYSTEM 7\n";
    {
        SCOPED_TRACE("GUI on");
        TempDir dir;
        std::string where;
        auto look = [&](const std::string&, const WindowShot& shot) -> std::string {
            int boxLeft, boxTop, boxBottom;
            if (!findFocusedBox(shot, &boxLeft, &boxTop, &boxBottom))
                return "";
            int boxRight = boxLeft;
            while (boxRight + 1 < shot.width && shot.pixel(boxRight + 1, boxTop) == 0x3584E4)
                boxRight++;
            // The box's first cell is column 1, row 22 from 0 (see LabelFaces).
            const int cellWidth = (boxRight - boxLeft + 1 - 6) / 10;
            const int cellHeight = boxBottom - boxTop + 1;
            const int first = boxLeft + 3, top = boxTop - 2 * cellHeight;
            const int ink = firstInkedColumn(shot, first - cellWidth, first + 11 * cellWidth, top, top + cellHeight);
            if (ink < 0)
                return "";
            int last = ink;
            const int back = brightness(mostCommonColour(shot, 0, shot.height, 2));
            for (int x = ink; x < std::min(first + 12 * cellWidth, shot.width); x++)
                for (int y = top; y < top + cellHeight; y++)
                    if (back - brightness(shot.pixel(x, y)) > 150)
                        last = x;
            if (ink < first + 5 * cellWidth - 2 || last > first + 10 * cellWidth + 2)
                where = "the number's ink runs from " + std::to_string(ink) + " to " + std::to_string(last) +
                        "; its cells from " + std::to_string(first) + " to " + std::to_string(first + 10 * cellWidth) +
                        ", the last five from " + std::to_string(first + 5 * cellWidth);
            return "1 1";
        };
        EXPECT_EQ(runProgramTyped(dir, "", program, "look number\n/usr/bin/import -window root shot.png\nk Return\n",
                                  "^Zolvane", look),
                  7)
            << readFile(dir.file("out.txt"));
        EXPECT_EQ(where, "");
        keepShotOnFailure(dir, "NumberAlignment-GuiOn");
    }
    {
        SCOPED_TRACE("GUI off");
        TempDir dir;
        ConsoleCells cells;
        cells.text.assign(20, "");
        cells.text.push_back("      12.50");
        cells.caretRow = 22;
        cells.caretColumn = 1;
        std::string difference = "not looked at";
        auto look = [&](const std::string&, const WindowShot& shot) -> std::string {
            difference = compareConsoleCells(shot, cells);
            return difference.empty() ? "1 1" : "";
        };
        EXPECT_EQ(runProgramTyped(dir, "GUI OFF\nDATAHILITE OFF\n", program, "look number\nk Return\n", "^Zolvane",
                                  look),
                  7)
            << readFile(dir.file("out.txt"));
        EXPECT_EQ(difference, "");
    }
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

// Adwaita's focus and selection blue.
bool isBlue(uint32_t pixel)
{
    const int r = pixel >> 16 & 0xFF, g = pixel >> 8 & 0xFF, b = pixel & 0xFF;
    return b > 180 && r < 120 && g > 90 && g < 170;
}

// A COMBO with the input's focus in a window of 1260x1000: its drop-down
// button, between the edit part's blue focus frame and the button's own
// right outline, is as wide as most of the edit part's height, not a sliver
// beside a wide edit part.
TEST(ComboLook, TheDropDownButtonGrowsWithALargeWindow)
{
    TempDir dir;
    const std::string program = "10 DIM S$(3)*20, SUP$*20\n"
                                "20 S$(1)=\"Acme Ltd\" : S$(2)=\"Bolt & Co\" : S$(3)=\"Crane plc\"\n"
                                "30 PRINT FIELDS \"2,14,COMBO 20,=\": MAT S$\n" +
                                readyLine(40) +
                                "50 RINPUT FIELDS \"2,14,COMBO 20\": SUP$\n"
                                "RUN\n"
                                "SYSTEM 7\n";
    int frameHeight = -1, buttonWidth = -1;
    std::vector<uint8_t> previous;
    auto look = [&](const std::string&, const WindowShot& shot) -> std::string {
        if (!sameAsLastGrab(previous, shot.rgb))
            return "";
        // The focus frame's top: the first row with a long run of blue.
        int top = -1, left = -1;
        for (int y = 0; y < shot.height && top < 0; y++) {
            int run = 0;
            for (int x = 0; x < shot.width; x++) {
                run = isBlue(shot.pixel(x, y)) ? run + 1 : 0;
                if (run >= 100) {
                    top = y;
                    left = x - run + 1;
                }
            }
        }
        if (top < 0)
            return "";
        int right = left;
        while (right + 1 < shot.width && isBlue(shot.pixel(right + 1, top)))
            right++;
        int bottom = top;
        while (bottom + 1 < shot.height && isBlue(shot.pixel(left + 10, bottom + 1)))
            bottom++;
        while (bottom + 1 < shot.height && !isBlue(shot.pixel(left + 10, bottom + 1)) && bottom - top < 200)
            bottom++;
        frameHeight = bottom - top + 1;
        // The button's right outline: the last pixel darker than the
        // window's background on the frame's middle row, within a frame's
        // height to the right of the edit part.
        const int middle = (top + bottom) / 2;
        const uint32_t background = shot.pixel(shot.width - 5, middle);
        int outline = right;
        for (int x = right + 1; x < shot.width - 1 && x <= right + 2 * frameHeight; x++)
            if (shot.pixel(x, middle) != background)
                outline = x;
        buttonWidth = outline - right;
        return "1 1";
    };
    const char* keys = "sleep 1\nxdotool windowsize $w 1260 1000\nsleep 2\nlook large\n"
                       "/usr/bin/import -window root shot.png\nk Return\n";
    const int code = runProgramTyped(dir, "", program, keys, "^Zolvane", look);
    EXPECT_EQ(code, 7) << readFile(dir.file("out.txt"));
    EXPECT_GT(frameHeight, 20) << "no large combo box found";
    EXPECT_GE(buttonWidth * 4, frameHeight * 3) << "the frame is " << frameHeight << " pixels high";
    keepShotOnFailure(dir, std::string("ComboLook") + (underWindowManager() ? ".WindowManager" : ""));
}

// The bands of rows, top to bottom, between fromY and toY (not included)
// in which some pixel of the columns fromX to toX (not included) differs
// from the colour: first and last row of each.
std::vector<std::pair<int, int>> inkedBands(const WindowShot& shot, uint32_t colour, int fromX, int toX, int fromY,
                                            int toY)
{
    std::vector<std::pair<int, int>> bands;
    bool inBand = false;
    for (int y = std::max(fromY, 0); y < std::min(toY, shot.height); y++) {
        bool inked = false;
        for (int x = std::max(fromX, 0); x < std::min(toX, shot.width) && !inked; x++)
            inked = shot.pixel(x, y) != colour;
        if (inked && !inBand)
            bands.push_back({y, y});
        if (inked)
            bands.back().second = y;
        inBand = inked;
    }
    return bands;
}

struct RadioRowsSize {
    const char* name;
    const char* size;   // the main window's "WIDTH HEIGHT"
};

void PrintTo(const RadioRowsSize& size, std::ostream* os)
{
    *os << size.name;
}

class RadioRows : public ::testing::TestWithParam<RadioRowsSize> {};

// Six radio buttons of one group in rows one under another, the window
// sized while their input waits: each button's indicator stays inside its
// own row, clear of the next one's (the indicators' columns show six bands
// apart from each other, each at least a few pixels high), at a small
// window's size as at a usual and a large one, and nothing is written to
// standard error.
TEST_P(RadioRows, EachIndicatorFitsItsRow)
{
    TempDir dir;
    const std::string program = "10 DIM R$(6)*10\n"
                                "20 FOR I=1 TO 6 : R$(I)=\"Choice\"&STR$(I) : NEXT I : R$(2)=\"^\"&R$(2)\n" +
                                readyLine(40) +
                                "50 RINPUT FIELDS \"8,2,RADIO 10,1;9,2,RADIO 10,1;10,2,RADIO 10,1;11,2,RADIO 10,1;"
                                "12,2,RADIO 10,1;13,2,RADIO 10,1\": MAT R$\n"
                                "60 OPEN #2: \"NAME=result.txt,REPLACE\", DISPLAY, OUTPUT : PRINT #2: R$(2);FKEY : "
                                "CLOSE #2:\n"
                                "RUN\n"
                                "SYSTEM 7\n";
    std::vector<std::pair<int, int>> bands;
    int cellWidth = 0;
    std::vector<uint8_t> previous;
    auto look = [&](const std::string&, const WindowShot& shot) -> std::string {
        if (!sameAsLastGrab(previous, shot.rgb))
            return "";
        // The indicators lie in the second column's cells, before their
        // captions; the rows between the menu bar and the status bar hold
        // nothing else there.
        cellWidth = shot.width / 80;
        const uint32_t face = mostCommonColour(shot, shot.height / 5, shot.height * 7 / 10, 2);
        bands = inkedBands(shot, face, cellWidth - 1, cellWidth + 13, shot.height / 5, shot.height * 7 / 10);
        return "1 1";
    };
    const std::string keys = std::string("sleep 1\nxdotool windowsize $w ") + GetParam().size +
                             "\nsleep 2\nlook radios\n/usr/bin/import -window root shot.png\nk Return\n";
    const int code = runProgramTyped(dir, "", program, keys, "^Zolvane", look);
    const std::string out = readFile(dir.file("out.txt"));
    EXPECT_EQ(code, 7) << out;
    EXPECT_EQ(readFile(dir.file("result.txt")), "^Choice2   0\r\n");
    EXPECT_EQ(out.find("Gtk"), std::string::npos) << out;
    std::string seen;
    for (const auto& [top, bottom] : bands)
        seen += " " + std::to_string(top) + "-" + std::to_string(bottom);
    EXPECT_EQ(bands.size(), 6u) << "the indicators' rows:" << seen;
    for (const auto& [top, bottom] : bands)
        EXPECT_GE(bottom - top + 1, 4) << "the indicators' rows:" << seen;
    keepShotOnFailure(dir, std::string("RadioRows") + GetParam().name + (underWindowManager() ? ".WindowManager" : ""));
}

INSTANTIATE_TEST_SUITE_P(Sizes, RadioRows,
                         ::testing::Values(RadioRowsSize{"Small", "400 300"}, RadioRowsSize{"Usual", "700 500"},
                                           RadioRowsSize{"Large", "1260 1000"}),
                         [](const ::testing::TestParamInfo<RadioRowsSize>& info) { return info.param.name; });

}  // namespace

// A printed field whose text has an underscore inside a word ("p_wide")
// shows the word as written, in a window as small as 400x300, where a cell
// is 5 pixels wide: the underscore right after the narrow letter before
// it, with no gap between them. The first run of ink from the field's
// left, the "p" with the underscore, is longer than the cell the "p"
// stands in.
TEST(UnderscoreLabel, TheUnderscoreFollowsTheLetterBeforeItInASmallWindow)
{
    const struct {
        int width, height;
    } size = {400, 300};
    TempDir dir;
    const std::string program = "10 DIM A$*5\n20 PRINT FIELDS \"12,2,C 20\": \"p_wide\"\n" + readyLine(30) +
                                "40 INPUT FIELDS \"20,60,C 5\": A$\nRUN\nSYSTEM 7\n";
    std::vector<uint8_t> previous;
    std::string seen = "not looked at";
    auto look = [&](const std::string&, const WindowShot& shot) -> std::string {
        // Row 12 lies in the middle of the window, the input's row (with
        // its blinking caret) well below it; the menu bar above is left
        // out. The look counts once the window has its new width and two
        // grabs in a row agree there.
        std::vector<uint8_t> band;
        for (int y = shot.height * 3 / 10; y < shot.height * 6 / 10; y++)
            for (int x = 0; x < shot.width / 2; x++)
                band.push_back(static_cast<uint8_t>(shot.pixel(x, y) & 0xFF));
        if (!sameAsLastGrab(previous, band) || shot.width != size.width)
            return "";
        auto inked = [&](int x) {
            for (int y = shot.height * 3 / 10; y < shot.height * 6 / 10; y++) {
                const uint32_t p = shot.pixel(x, y);
                if (((p >> 16) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3 < 180)
                    return true;
            }
            return false;
        };
        int first = 0;
        while (first < shot.width / 2 && !inked(first))
            first++;
        if (first >= shot.width / 2)
            return "";
        int end = first;
        while (end < shot.width / 2 && inked(end))
            end++;
        const int cell = shot.width / 80;
        seen = end - first > cell ? ""
                                  : "the first ink runs from " + std::to_string(first) + " to " +
                                        std::to_string(end - 1) + ", within one cell of " + std::to_string(cell) +
                                        " pixels: a gap follows the p";
        return "1 1";
    };
    const std::string keys = "xdotool windowsize $w " + std::to_string(size.width) + " " +
                             std::to_string(size.height) +
                             "\n"
                             "look word\n"
                             "/usr/bin/import -window root shot.png\n"
                             "k Return\n";
    EXPECT_EQ(runProgramTyped(dir, "", program, keys, "^Zolvane", look), 7) << readFile(dir.file("out.txt"));
    EXPECT_EQ(seen, "");
    keepShotOnFailure(dir, std::string("UnderscoreLabel") + (underWindowManager() ? ".WindowManager" : ""));
}

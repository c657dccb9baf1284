// fieldtext_test.cpp - every kind of field control of the real zvcombined
// (GUI on, the default configuration) shows the whole text of its field,
// at the main window's first size and after the window is made larger:
// the window's pixels, grabbed from the X server, hold one glyph for each
// character, side by side inside the field's cells, none cut.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sys/stat.h>
#include <string>
#include <vector>

#include "support/testsupport.h"
#include "support/typedsession.h"
#include "support/windowshot.h"

namespace {

// Texts of zeros: every glyph stands apart from the next and all are as
// wide, so a glyph cut or missing shows in the columns of ink. The first
// label is reversed (R): its coloured ground marks its 16 cells, from
// which the cell size is read.
const std::string FIELDS_PROGRAM =
    "10 DIM T$*5, D$*10, R$*12, K$*12, C$*10, H$(2)*8, W(2), F$(2)*4, A$(2)*10, B$(2)*12\n"
    "20 LET T$=\"00000\" : LET D$=\"0000000000\" : LET R$=\"000000000000\" : LET K$=\"^00000000000\" : "
    "LET C$=\"0000000000\"\n"
    "30 PRINT FIELDS \"2,2,C 16,R\": \"0000000000000000\"\n"
    "40 PRINT FIELDS \"4,2,C 16\": \"0000000000000000\"\n"
    "50 PRINT FIELDS \"6,2,C 16\": \"000000000000000:\"\n"
    "60 PRINT FIELDS \"8,2,C 10,,B20\": \"0000000000\"\n"
    "65 PRINT FIELDS \"24,2,C 20\": \"00000000000000000000\"\n"
    "66 LET H$(1)=\"0\" : LET H$(2)=\"0\" : LET W(1)=10 : LET W(2)=12 : LET F$(1)=\"C 10\" : LET F$(2)=\"C 12\"\n"
    "67 LET A$(1)=\"0000000000\" : LET A$(2)=A$(1) : LET B$(1)=\"000000000000\" : LET B$(2)=B$(1)\n"
    "68 PRINT FIELDS \"14,2,GRID 4/22,HEADERS\": (MAT H$, MAT W, MAT F$)\n"
    "69 PRINT FIELDS \"14,2,GRID 4/22,=\": (MAT A$, MAT B$)\n" +
    readyLine(70) +
    "80 RINPUT FIELDS \"2,30,C 5;4,30,C 10;6,30,RADIO 12,1;8,30,CHECK 12;10,30,COMBO 10\", "
    "HELP \"1R'0000000000'\": T$,D$,R$,K$,C$\n"
    "90 OPEN #1: \"NAME=result.txt,REPLACE\", DISPLAY, OUTPUT : PRINT #1: T$;\"|\";FKEY : CLOSE #1:\n"
    "RUN\n"
    "SYSTEM 7\n";

// The main window looked at at its first size, then made larger and looked
// at again; Enter ends the input. The main window, not the command console
// (which the search by name finds too), is looked at.
const char* const FIELDS_KEYS = "for x in $(xdotool search --onlyvisible --pid $pid --name '^Zolvane'); do\n"
                                "  [ \"$(xdotool getwindowname $x)\" = 'Zolvane!' ] && m=$x\n"
                                "done\n"
                                "xdotool windowraise $m\n"
                                "w=$m\n"
                                "look first\n"
                                "xdotool windowsize $m 1010 760\n"
                                "look larger\n"
                                "k Return\n";

// How a field's text shows: on the field's own ground; marked (the text
// box being edited shows its text in the selection's colours on a ground
// of its own); or in a grid's cell, whose rows the grid lays out by its
// lines (the row checked is the grid's second, between its first two
// horizontal lines).
enum class Look { PLAIN, MARKED, GRID_CELL };

struct FieldText {
    const char* kind;
    int row, column, width;   // the field's cells, from 1
    int glyphs;               // the characters of its text that show
    int others;               // ink runs before the text (a box's indicator): at most this many
    bool endsInColon;
    Look look;
};

const FieldText FIELD_TEXTS[] = {
    {"label with R", 2, 2, 16, 16, 0, false, Look::PLAIN},
    {"label", 4, 2, 16, 16, 0, false, Look::PLAIN},
    {"colon label", 6, 2, 16, 15, 0, true, Look::PLAIN},
    {"button", 8, 2, 10, 10, 0, false, Look::PLAIN},
    {"label in the last row", 24, 2, 20, 20, 0, false, Look::PLAIN},
    {"text box being edited", 2, 30, 5, 5, 0, false, Look::MARKED},
    {"text box of a date's length", 4, 30, 10, 10, 0, false, Look::PLAIN},
    {"radio button", 6, 30, 12, 12, 1, false, Look::PLAIN},
    {"check box", 8, 30, 12, 11, 1, false, Look::PLAIN},
    {"combo box", 10, 30, 10, 10, 0, false, Look::PLAIN},
    // Right of the text box being edited, inside its bordered box.
    {"field help", 2, 37, 10, 10, 0, false, Look::PLAIN},
    {"grid's first column", 14, 2, 10, 10, 0, false, Look::GRID_CELL},
    {"grid's second column", 14, 12, 12, 12, 0, false, Look::GRID_CELL},
};

// The two fields whose texts' heights are compared.
constexpr size_t DATE_TEXT_BOX = 6, COMBO_BOX = 9;

int luminance(uint32_t p)
{
    return static_cast<int>(((p >> 16) * 3 + ((p >> 8) & 0xFF) * 6 + (p & 0xFF)) / 10);
}

struct CellGrid {
    int left = 0, top = 0, width = 0, height = 0;
};

// The cells from the reversed label's ground (row 2, columns 2 to 17): the
// largest run of its blue in the upper part of the window.
bool findCells(const WindowShot& shot, CellGrid& grid)
{
    int x0 = shot.width, x1 = -1, y0 = shot.height, y1 = -1;
    for (int y = 0; y < shot.height / 3; y++)
        for (int x = 0; x < shot.width * 24 / 80; x++) {
            const uint32_t p = shot.pixel(x, y);
            if ((p & 0xFF) > 180 && (p >> 16) < 110) {
                x0 = std::min(x0, x), x1 = std::max(x1, x);
                y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
        }
    if (x1 < 0)
        return false;
    grid.width = (x1 - x0 + 1) / 16;
    grid.height = y1 - y0 + 1;
    grid.left = x0 - grid.width;
    grid.top = y0 - grid.height;
    return grid.width > 0 && grid.height > 0;
}

struct Area {
    int x0, x1, y0, y1;   // columns [x0, x1), rows [y0, y1)
};

// The luminance of the area's most common colour: its ground.
int groundLuminance(const WindowShot& shot, const Area& area)
{
    std::vector<int> lums;
    for (int y = area.y0; y < area.y1; y++)
        for (int x = area.x0; x < area.x1; x++)
            lums.push_back(luminance(shot.pixel(x, y)));
    std::sort(lums.begin(), lums.end());
    int ground = 0, best = 0;
    for (size_t i = 0; i < lums.size();) {
        size_t j = i;
        while (j < lums.size() && lums[j] == lums[i])
            j++;
        if (static_cast<int>(j - i) > best)
            best = static_cast<int>(j - i), ground = lums[i];
        i = j;
    }
    return ground;
}

// The runs of columns of ink inside the area (a pixel whose luminance lies
// more than threshold from that of the area's ground), as [first, last]
// pairs.
std::vector<std::pair<int, int>> inkRuns(const WindowShot& shot, const Area& area, int threshold = 90)
{
    const int ground = groundLuminance(shot, area);
    std::vector<std::pair<int, int>> runs;
    for (int x = area.x0; x < area.x1; x++) {
        bool ink = false;
        for (int y = area.y0; y < area.y1 && !ink; y++)
            ink = std::abs(luminance(shot.pixel(x, y)) - ground) > threshold;
        if (!ink)
            continue;
        if (!runs.empty() && runs.back().second == x - 1)
            runs.back().second = x;
        else
            runs.emplace_back(x, x);
    }
    return runs;
}

// The selection's blue, in which a text box being edited marks its text.
bool isSelection(uint32_t p)
{
    return static_cast<int>(p & 0xFF) - static_cast<int>(p >> 16) > 80;
}

bool isGridLine(uint32_t p)
{
    return (p & 0xFF) > 200 && (p >> 16) < 60 && ((p >> 8) & 0xFF) < 60;
}

// The grid's second row, between its first two horizontal lines found
// below the grid's first cell row inside the columns; false when they do
// not show.
bool gridRowBand(const WindowShot& shot, int x0, int x1, int top, int& y0, int& y1)
{
    std::vector<int> lines;
    for (int y = top; y < shot.height && lines.size() < 2; y++) {
        bool line = true;
        for (int x = x0 + 1; x < x1 - 2 && line; x++)
            line = isGridLine(shot.pixel(x, y));
        if (line && (lines.empty() || lines.back() != y - 1))
            lines.push_back(y);
    }
    if (lines.size() < 2)
        return false;
    y0 = lines[0] + 2, y1 = lines[1] - 1;
    return y1 > y0;
}

// What is wrong with the field's text in the shot; empty when every glyph
// shows whole.
// The field's cells, less two rows of pixels at the top and bottom.
Area fieldArea(const CellGrid& grid, const FieldText& field)
{
    Area area;
    area.x0 = grid.left + (field.column - 1) * grid.width;
    area.x1 = area.x0 + field.width * grid.width;
    area.y0 = grid.top + (field.row - 1) * grid.height + 2;
    area.y1 = area.y0 + grid.height - 4;
    return area;
}

// The rows of the area that hold the ink of glyphs (rows of a frame, ink
// across most of the area, left out): the text's height.
int glyphRows(const WindowShot& shot, const Area& area)
{
    const int ground = groundLuminance(shot, area);
    int rows = 0;
    for (int y = area.y0; y < area.y1; y++) {
        int ink = 0;
        for (int x = area.x0; x < area.x1; x++)
            ink += std::abs(luminance(shot.pixel(x, y)) - ground) > 90;
        rows += ink > 0 && ink < (area.x1 - area.x0) * 3 / 4;
    }
    return rows;
}

std::string checkFieldText(const WindowShot& shot, const CellGrid& grid, const FieldText& field)
{
    Area area = fieldArea(grid, field);
    if (field.look == Look::GRID_CELL) {
        // The column's last pixel holds the grid's vertical line.
        area.x1--;
        if (!gridRowBand(shot, area.x0, area.x1, grid.top + (field.row - 1) * grid.height, area.y0, area.y1))
            return std::string(field.kind) + ": the grid's lines do not show";
    }
    // A grid that takes no input shows its cells' text grey.
    std::vector<std::pair<int, int>> runs = inkRuns(shot, area, field.look == Look::GRID_CELL ? 40 : 90);
    if (field.look == Look::MARKED) {
        // The marking (the selection's blue) is one run from the field's
        // first cell into the cell of its text's last character; the
        // glyphs stand apart inside it.
        std::pair<int, int> marked(-1, -1);
        for (int x = area.x0; x < area.x1; x++) {
            bool selected = false;
            for (int y = area.y0; y < area.y1 && !selected; y++) {
                selected = isSelection(shot.pixel(x, y));
            }
            if (selected && marked.first < 0)
                marked = {x, x};
            else if (selected && marked.second == x - 1)
                marked.second = x;
        }
        const int lastCell = area.x0 + (field.glyphs - 1) * grid.width;
        if (marked.first < 0 || marked.first >= area.x0 + grid.width || marked.second < lastCell)
            return std::string(field.kind) + ": the marking runs from pixel " + std::to_string(marked.first) +
                   " to " + std::to_string(marked.second) + ", the text's cells from " + std::to_string(area.x0) +
                   " to " + std::to_string(lastCell + grid.width - 1);
        // The rows the marking covers: the box's own ground may show
        // above or below it.
        Area inside{marked.first, marked.second + 1, area.y1, area.y0};
        for (int y = area.y0; y < area.y1; y++)
            for (int x = inside.x0; x < inside.x1; x++)
                if (isSelection(shot.pixel(x, y))) {
                    inside.y0 = std::min(inside.y0, y), inside.y1 = std::max(inside.y1, y + 1);
                    break;
                }
        runs = inkRuns(shot, inside);
    }
    if (field.endsInColon && !runs.empty())
        runs.pop_back();
    const int count = static_cast<int>(runs.size());
    if (count < field.glyphs || count > field.glyphs + field.others)
        return std::string(field.kind) + ": " + std::to_string(count) + " glyphs show, " +
               std::to_string(field.glyphs) + " expected";
    std::vector<int> widths;
    for (int k = count - field.glyphs; k < count; k++)
        widths.push_back(runs[static_cast<size_t>(k)].second - runs[static_cast<size_t>(k)].first + 1);
    std::vector<int> sorted = widths;
    std::sort(sorted.begin(), sorted.end());
    const int median = sorted[sorted.size() / 2];
    for (size_t k = 0; k < widths.size(); k++)
        if (std::abs(widths[k] - median) > 1)
            return std::string(field.kind) + ": glyph " + std::to_string(k + 1) + " is " + std::to_string(widths[k]) +
                   " pixels wide, the others " + std::to_string(median);
    return "";
}

// What the window shows of the fields whose look is (or, with marked false,
// is not) the marked one: "" when every one shows its whole text, and
// the cells lie inside the window.
std::string fieldsShown(const WindowShot& shot, const CellGrid& grid, bool marked)
{
    // The last row lies inside the window, above the status line.
    if (grid.top + 24 * grid.height > shot.height - 16)
        return "the last row lies below the window's status line";
    std::string shown;
    for (const FieldText& field : FIELD_TEXTS)
        if ((field.look == Look::MARKED) == marked)
            if (std::string one = checkFieldText(shot, grid, field); !one.empty())
                shown += (shown.empty() ? "" : "; ") + one;
    // The combo box's zeros are as high as those of the text box three
    // rows above it.
    if (!marked) {
        const int combo = glyphRows(shot, fieldArea(grid, FIELD_TEXTS[COMBO_BOX]));
        const int box = glyphRows(shot, fieldArea(grid, FIELD_TEXTS[DATE_TEXT_BOX]));
        if (combo < box)
            shown += std::string(shown.empty() ? "" : "; ") + "combo box: its text is " + std::to_string(combo) +
                     " pixels high, the text box's " + std::to_string(box);
    }
    return shown;
}

// Runs the program and checks the window at both sizes: each look waits
// until the fields are painted (at the larger size, on larger cells) and
// keeps the last picture grabbed.
void checkFields(bool marked)
{
    TempDir dir;
    std::map<std::string, WindowShot> shots;
    CellGrid firstCells;
    auto look = [&](const std::string& name, const WindowShot& shot) -> std::string {
        shots[name] = shot;
        CellGrid grid;
        if (!findCells(shot, grid) || !fieldsShown(shot, grid, marked).empty())
            return "";
        if (name == "first")
            firstCells = grid;
        else if (grid.width * grid.height <= firstCells.width * firstCells.height)
            return "";
        return "1 1";
    };
    const int code = runProgramTyped(dir, "", FIELDS_PROGRAM, FIELDS_KEYS, "^Zolvane", look);
    EXPECT_EQ(code, 7) << readFile(dir.file("out.txt"));
    EXPECT_EQ(readFile(dir.file("result.txt")), "00000| 0\r\n");
    CellGrid firstSeen;
    for (const char* name : {"first", "larger"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(shots.count(name), 1u) << "the window was not looked at";
        const WindowShot& shot = shots[name];
        CellGrid grid;
        if (findCells(shot, grid)) {
            if (firstSeen.width == 0)
                firstSeen = grid;
            else
                EXPECT_GT(grid.width * grid.height, firstSeen.width * firstSeen.height) << "cells follow the window";
            EXPECT_EQ(fieldsShown(shot, grid, marked), "");
        } else {
            ADD_FAILURE() << "the reversed label does not show";
        }
        if (::testing::Test::HasFailure()) {
            mkdir("screenshots", 0755);
            writePpm(shot, "screenshots/FieldText-" + std::string(name) + ".ppm");
        }
    }
}

}  // namespace

TEST(FieldText, EveryControlShowsTheWholeTextOfItsFieldAtTheFirstSizeAndWhenLarger)
{
    checkFields(false);
}

// The text box being edited shows its text marked (the default DATAHILITE),
// also once RUN has brought the main frame forward and the frame is
// activated.
TEST(FieldText, TheTextBoxBeingEditedShowsItsWholeTextMarked)
{
    checkFields(true);
}

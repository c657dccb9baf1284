// fieldtext_test.cpp - every kind of field control of the real zvcombined
// (GUI on, the default configuration) shows the whole text of its field,
// at the main window's first size and after the window is made larger:
// the window's pixels, grabbed from the X server, hold one glyph for each
// character, side by side inside the field's cells, none cut.
#include <gtest/gtest.h>

#include <algorithm>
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
    "10 DIM T$*5, D$*10, R$*12, K$*12, C$*10\n"
    "20 LET T$=\"00000\" : LET D$=\"0000000000\" : LET R$=\"000000000000\" : LET K$=\"^00000000000\" : "
    "LET C$=\"0000000000\"\n"
    "30 PRINT FIELDS \"2,2,C 16,R\": \"0000000000000000\"\n"
    "40 PRINT FIELDS \"4,2,C 16\": \"0000000000000000\"\n"
    "50 PRINT FIELDS \"6,2,C 16\": \"000000000000000:\"\n"
    "60 PRINT FIELDS \"8,2,C 10,,B20\": \"0000000000\"\n"
    "65 PRINT FIELDS \"24,2,C 20\": \"00000000000000000000\"\n" +
    readyLine(70) +
    "80 RINPUT FIELDS \"2,30,C 5;4,30,C 10;6,30,RADIO 12,1;8,30,CHECK 12;10,30,COMBO 10\": T$,D$,R$,K$,C$\n"
    "90 OPEN #1: \"NAME=result.txt,REPLACE\", DISPLAY, OUTPUT : PRINT #1: T$;\"|\";FKEY : CLOSE #1:\n"
    "RUN\n"
    "SYSTEM 7\n";

// The main window grabbed at its first size, then made larger and grabbed
// again; Enter ends the input.
// The main window, not the command console (which the search by name finds
// too), is grabbed.
const char* const FIELDS_KEYS = "sleep 1\n"
                                // The text box being edited shows its text
                                // marked; End leaves it plain, as it stays.
                                "k End\n"
                                "for x in $(xdotool search --onlyvisible --pid $pid --name '^Zolvane'); do\n"
                                "  [ \"$(xdotool getwindowname $x)\" = 'Zolvane!' ] && m=$x\n"
                                "done\n"
                                "xdotool windowraise $m\n"
                                "sleep 1\n"
                                "\"$SHOT\" $m first.ppm\n"
                                "xdotool windowsize $m 1010 760\n"
                                "sleep 3\n"
                                "\"$SHOT\" $m larger.ppm\n"
                                "k Return\n";

struct FieldText {
    const char* kind;
    int row, column, width;   // the field's cells, from 1
    int glyphs;               // the characters of its text that show
    int others;               // ink runs before the text (a box's indicator): at most this many
    bool endsInColon;
};

const FieldText FIELD_TEXTS[] = {
    {"label with R", 2, 2, 16, 16, 0, false},
    {"label", 4, 2, 16, 16, 0, false},
    {"colon label", 6, 2, 16, 15, 0, true},
    {"button", 8, 2, 10, 10, 0, false},
    {"label in the last row", 24, 2, 20, 20, 0, false},
    {"text box", 2, 30, 5, 5, 0, false},
    {"text box of a date's length", 4, 30, 10, 10, 0, false},
    {"radio button", 6, 30, 12, 12, 1, false},
    {"check box", 8, 30, 12, 11, 1, false},
    {"combo box", 10, 30, 10, 10, 0, false},
};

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

// The runs of columns of ink inside the field's cells (a pixel far from
// the cells' most common colour), as [first, last] pairs.
std::vector<std::pair<int, int>> inkRuns(const WindowShot& shot, const CellGrid& grid, const FieldText& field)
{
    const int x0 = grid.left + (field.column - 1) * grid.width, x1 = x0 + field.width * grid.width;
    const int y0 = grid.top + (field.row - 1) * grid.height + 2, y1 = y0 + grid.height - 4;
    std::vector<int> lums;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++)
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
    std::vector<std::pair<int, int>> runs;
    for (int x = x0; x < x1; x++) {
        bool ink = false;
        for (int y = y0; y < y1 && !ink; y++)
            ink = std::abs(luminance(shot.pixel(x, y)) - ground) > 90;
        if (!ink)
            continue;
        if (!runs.empty() && runs.back().second == x - 1)
            runs.back().second = x;
        else
            runs.emplace_back(x, x);
    }
    return runs;
}

// What is wrong with the field's text in the shot; empty when every glyph
// shows whole.
std::string checkFieldText(const WindowShot& shot, const CellGrid& grid, const FieldText& field)
{
    std::vector<std::pair<int, int>> runs = inkRuns(shot, grid, field);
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

TEST(FieldText, DISABLED_EveryControlShowsTheWholeTextOfItsFieldAtTheFirstSizeAndWhenLarger)
{
    TempDir dir;
    const int code = runProgramTyped(dir, "", FIELDS_PROGRAM, FIELDS_KEYS);
    EXPECT_EQ(code, 7) << readFile(dir.file("out.txt"));
    EXPECT_EQ(readFile(dir.file("result.txt")), "00000| 0\r\n");
    CellGrid firstCells;
    for (const char* name : {"first", "larger"}) {
        SCOPED_TRACE(name);
        WindowShot shot;
        ASSERT_TRUE(readPpm(dir.file(std::string(name) + ".ppm"), shot));
        CellGrid grid;
        if (findCells(shot, grid)) {
            if (firstCells.width == 0)
                firstCells = grid;
            else
                EXPECT_GT(grid.width * grid.height, firstCells.width * firstCells.height) << "cells follow the window";
            // The last row lies inside the window, above the status line.
            EXPECT_LE(grid.top + 24 * grid.height, shot.height - 16);
            for (const FieldText& field : FIELD_TEXTS)
                EXPECT_EQ(checkFieldText(shot, grid, field), "");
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

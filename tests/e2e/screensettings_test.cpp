// screensettings_test.cpp - configuration statements whose settings the
// screen side acts on, in the real zvcombined on an X server of the test's
// own: SCREEN's attributes for the attribute bytes of printed text, the
// caret shape of CURSOR, the 3-D look of 3D_FIELDS and the mouse wheel of
// OPTION 44, each with and without its statement.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>

#include "support/privatedisplay.h"
#include "support/testsupport.h"
#include "support/typedsession.h"
#include "support/windowshot.h"

namespace {

// The program's run (the configuration given) with a look at its window
// once the program waits for its input: the look answers whether what it
// looks for shows; then Enter ends the input. The exit code.
int runAndLook(const TempDir& dir, const std::string& configuration, const std::string& program,
               const std::function<bool(const WindowShot&)>& shows)
{
    auto look = [&](const std::string&, const WindowShot& shot) -> std::string { return shows(shot) ? "1 1" : ""; };
    const std::string keys = "look window\n"
                             "/usr/bin/import -window root shot.png\n"
                             "k Return\n";
    return runProgramTyped(dir, configuration, program + "RUN\nSYSTEM 7\n", keys, "^Zolvane", look);
}

struct Mode {
    const char* name;
    const char* configuration;
};

// A case is named by what it is in the list of tests and in failures.
void PrintTo(const Mode& mode, std::ostream* os)
{
    *os << mode.name;
}

// With the GUI off, the attribute byte of SCREEN R (232) in a printed text
// shows the rest of the text in SCREEN R's colours: yellow on blue as
// configured, and in the default R's colours (seen, never the window's
// background) without it.
TEST(ScreenAttributes, PrintedTextAfterAnAttributeByteTakesTheScreenAttribute)
{
    const std::string program = "10 DIM A$*5\n"
                                "20 PRINT NEWPAGE\n"
                                "30 PRINT CHR$(232);\"REVERSE REVERSE REVERSE REVERSE\"\n" +
                                readyLine(40) + "50 INPUT FIELDS \"10,2,C 5\": A$\n";
    for (bool configured : {true, false}) {
        SCOPED_TRACE(configured ? "SCREEN R 1E" : "the default SCREEN R");
        TempDir dir;
        int blue = -1, yellow = -1, shown = -1;
        auto shows = [&](const WindowShot& shot) {
            blue = yellow = shown = 0;
            // The character cells, between the menu bar and the status bar.
            const int top = shot.height * 6 / 100, bottom = shot.height * 92 / 100;
            const uint32_t back = mostCommonColour(shot, top, bottom);
            for (int y = top; y < bottom; y++)
                for (int x = 0; x < shot.width; x++) {
                    const uint32_t p = shot.pixel(x, y);
                    const int r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
                    blue += b > 120 && r < 60 && g < 60;
                    yellow += r > 200 && g > 200 && b < 120;
                    shown += p != back;
                }
            return configured ? blue > 500 && yellow > 50 : shown > 500;
        };
        const std::string configuration = std::string("GUI OFF\n") + (configured ? "SCREEN R 1E\n" : "");
        EXPECT_EQ(runAndLook(dir, configuration, program, shows), 7) << readFile(dir.file("out.txt"));
        if (configured) {
            EXPECT_GT(blue, 500) << "no blue background";
            EXPECT_GT(yellow, 50) << "no yellow letters";
        } else {
            EXPECT_GT(shown, 500) << "the text is not seen";
        }
        keepShotOnFailure(dir, std::string("ScreenAttributes") + (configured ? "R" : "Default"));
    }
}

// The box around the pixels of the rows around the field (row 10 of 24,
// column 10 of 80: from a quarter to three fifths of the height, the left
// half) that differ from their common colour: on a blank screen with an
// empty field, the caret. The menu bar above and the status bar below lie
// outside.
struct Box {
    int left = -1, top = -1, right = -1, bottom = -1;
    int height() const { return top < 0 ? 0 : bottom - top + 1; }
};

Box changedBox(const WindowShot& shot)
{
    Box box;
    const int start = shot.height / 4, end = shot.height * 3 / 5;
    const uint32_t back = mostCommonColour(shot, start, end);
    for (int y = start; y < end; y++)
        for (int x = 0; x < shot.width / 2; x++) {
            if (shot.pixel(x, y) == back)
                continue;
            if (box.top < 0)
                box.left = box.right = x, box.top = y;
            box.left = std::min(box.left, x);
            box.right = std::max(box.right, x);
            box.bottom = y;
        }
    return box;
}

// CURSOR sets the caret's first and last lines in thirteenths of a cell:
// 000D a full block, the default 0B0C a line at the cell's bottom. With the
// GUI off the caret stands in the empty field the program waits on.
TEST(CursorShape, TheCaretTakesTheShapeOfCursor)
{
    const std::string program = "10 DIM A$*5\n"
                                "20 PRINT NEWPAGE\n" +
                                readyLine(30) + "40 INPUT FIELDS \"10,10,C 5\": A$\n";
    for (bool block : {true, false}) {
        SCOPED_TRACE(block ? "CURSOR 000D" : "the default shape");
        TempDir dir;
        Box caret;
        auto shows = [&](const WindowShot& shot) {
            caret = changedBox(shot);
            // The caret blinks: a grab while it is lit.
            return caret.height() > 0;
        };
        const std::string configuration = std::string("GUI OFF\nDATAHILITE OFF\n") + (block ? "CURSOR 000D\n" : "");
        EXPECT_EQ(runAndLook(dir, configuration, program, shows), 7) << readFile(dir.file("out.txt"));
        EXPECT_LT(caret.right - caret.left, 20) << "more than the caret's cell changed";
        if (block)
            EXPECT_GE(caret.height(), 10) << "the caret is no block";
        else
            EXPECT_LE(caret.height(), 4) << "the caret is no line";
        keepShotOnFailure(dir, std::string("CursorShape") + (block ? "Block" : "Default"));
    }
}

int brightness(uint32_t p)
{
    return static_cast<int>((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF));
}

// The pixels of the shot's upper half that differ much in brightness from
// the one right of or below them: edges, such as a 3-D field's light and
// dark lines.
int edgePixels(const WindowShot& shot)
{
    int count = 0;
    for (int y = 0; y + 1 < shot.height / 2; y++)
        for (int x = 0; x + 1 < shot.width; x++) {
            const int p = brightness(shot.pixel(x, y));
            count += std::abs(p - brightness(shot.pixel(x + 1, y))) > 120 ||
                     std::abs(p - brightness(shot.pixel(x, y + 1))) > 120;
        }
    return count;
}

// With the GUI off a field of the attribute S is drawn sunken, with light
// and dark edges, while 3D_FIELDS is on (its default); 3D_FIELDS OFF draws
// it flat.
TEST(ThreeDFields, AFieldOfTheAttributeSIsSunkenUnless3DFieldsIsOff)
{
    const std::string program = "10 DIM A$*5\n"
                                "20 PRINT NEWPAGE\n"
                                "30 PRINT FIELDS \"4,10,C 30,S;6,10,C 30,S\": \"\", \"\"\n" +
                                readyLine(40) + "50 INPUT FIELDS \"20,2,C 5\": A$\n";
    std::map<bool, int> edges;
    for (bool on : {true, false}) {
        SCOPED_TRACE(on ? "3D_FIELDS on" : "3D_FIELDS OFF");
        TempDir dir;
        auto shows = [&](const WindowShot& shot) {
            edges[on] = edgePixels(shot);
            return edges[on] > 100;
        };
        const std::string configuration = std::string("GUI OFF\nDATAHILITE OFF\n") + (on ? "" : "3D_FIELDS OFF\n");
        EXPECT_EQ(runAndLook(dir, configuration, program, shows), 7) << readFile(dir.file("out.txt"));
        keepShotOnFailure(dir, std::string("ThreeDFields") + (on ? "On" : "Off"));
    }
    // Two fields of 30 cells: each edge line is some 240 pixels long.
    EXPECT_GT(edges[true], edges[false] + 400);
}

class WheelAsArrows : public ::testing::TestWithParam<Mode> {};

// A turn of the mouse wheel over the window: with OPTION 44 it is the Down
// key, without it the wheel's own key. The field of the attribute X ends
// the input on any move, and FKEY tells which one it was: 104 for Down,
// 125 for the wheel.
TEST_P(WheelAsArrows, AWheelTurnIsTheDownKeyWithOption44)
{
    const std::string program = "10 DIM A$*5, B$*5\n" + readyLine(20) +
                                "30 INPUT FIELDS \"5,10,C 5,X;6,10,C 5\": A$, B$\n"
                                "40 OPEN #2: \"NAME=result.txt,REPLACE\", DISPLAY, OUTPUT : PRINT #2: FKEY : CLOSE #2:\n"
                                "RUN\n"
                                "SYSTEM 7\n";
    // The wheel over the middle of the window, below the fields; Enter
    // ends an input the wheel left waiting.
    const char* keys = "xdotool mousemove --window $w $((WIDTH / 2)) $((HEIGHT / 2)) click 5\n"
                       "sleep 2\n"
                       "[ -f result.txt ] || k Return\n";
    for (bool option : {true, false}) {
        SCOPED_TRACE(option ? "OPTION 44" : "without OPTION 44");
        TempDir dir;
        const std::string configuration = std::string(GetParam().configuration) + (option ? "OPTION 44\n" : "");
        EXPECT_EQ(runProgramTyped(dir, configuration, program, keys), 7) << readFile(dir.file("out.txt"));
        EXPECT_EQ(readFile(dir.file("result.txt")), option ? " 104\r\n" : " 125\r\n");
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, WheelAsArrows,
                         ::testing::Values(Mode{"GuiOn", ""}, Mode{"GuiOff", "GUI OFF\n"}),
                         [](const ::testing::TestParamInfo<Mode>& info) { return info.param.name; });

}  // namespace

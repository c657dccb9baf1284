// gridfields_test.cpp - a GRID of 200 rows and 6 columns and a LIST in the
// real zvcombined, driven by keys and clicks through the X server: the user
// scrolls, edits a cell, moves with keys, sorts by clicking a heading and
// selects; the program reads the cells back, appends and puts rows in
// front, and colours a cell. The current cell shows on the real window,
// moved by the arrow keys and by a SEARCH field.
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <tuple>
#include <utility>
#include <algorithm>
#include <string>
#include <unistd.h>
#include <vector>

#include "support/privatedisplay.h"
#include "support/testsupport.h"
#include "support/typedsession.h"
#include "support/windowshot.h"

namespace {

// A script line that waits (up to a minute) for the program to write the
// file, which it does just before it waits for input, then a little more
// for the input to start.
std::string waitFor(const std::string& file)
{
    return "for i in $(seq 1 600); do [ -f " + file + " ] && break; sleep 0.1; done\nsleep 3\n";
}

// The start of a script: zvcombined runs the procedure run.prc, and $w is
// its window once it has the keyboard focus.
std::string startScript()
{
    return "\"$ZV\" -zv.sys PROC run.prc &\npid=$!\n"
           "for i in $(seq 1 600); do grep -q 'Startup processing has finished' zv.log 2>/dev/null && break; "
           "sleep 0.1; done\n" +
           focusedWindowWait("^Zolvane!$");
}

// Runs the script (which starts zvcombined on run.prc) once with a display
// of its own. What the program wrote to out.txt; the run's result in *run.
std::string runGridScript(const TempDir& dir, const std::string& script, const std::vector<std::string>& files,
                            int timeoutSeconds, ProcessResult* run)
{
    PrivateDisplay display;
    if (display.name.empty()) {
        ADD_FAILURE() << "no X server could be started";
        return "";
    }
    unlink(dir.file("out.txt").c_str());
    for (const std::string& name : files)
        unlink(dir.file(name).c_str());
    markUsedToday(dir.path());
    markAnotherSessionLive(dir.path());
    *run = runProcess({"/usr/bin/env", "DISPLAY=" + display.name, "ZV=" + zvcombinedPath(), "/bin/sh", "-c", script},
                      dir.path(), "", timeoutSeconds);
    return fileExists(dir.file("out.txt")) ? readFile(dir.file("out.txt")) : "";
}

const char* const GRID_PROGRAM =
    "10 DIM H$(6)*8, W(6), F$(6)*8, N$(200)*8, A(200), C$(200)*6, D(200), E$(200)*4, G(200)\n"
    "20 DIM S(4), K(1), X$(4)*8, Q$(1)*8, QA(1), QC$(1)*6, QD(1), QE$(1)*4, QG(1)\n"
    "30 DIM N1$(1)*8, A1(1), C1$(1)*6, D1(1), E1$(1)*4, G1(1), T1(1), T2(1), T$(1)*8\n"
    "40 DIM RN$(202)*8, RA(202), RC$(202)*6, RD(202), RE$(202)*4, RG(202)\n"
    "50 H$(1)=\"Name\" : H$(2)=\"Amount\" : H$(3)=\"City\" : H$(4)=\"Count\" : H$(5)=\"Code\" : H$(6)=\"Group\"\n"
    "60 F$(1)=\"V 8\" : F$(2)=\"N 6\" : F$(3)=\"C 6\" : F$(4)=\"N 6\" : F$(5)=\"C 4\" : F$(6)=\"N 4\"\n"
    "70 FOR I = 1 TO 6 : W(I) = 10 : NEXT I\n"
    "80 FOR I = 1 TO 200 : N$(I) = \"R\"&STR$(I) : A(I) = 201 - I : C$(I) = \"C\"&STR$(I) : D(I) = I * 2 : "
    "E$(I) = \"E\" : G(I) = 7 : NEXT I\n"
    "90 LET G$ = \"1,1,GRID 20/78\"\n"
    "100 PRINT FIELDS G$&\",HEADERS\": (MAT H$, MAT W, MAT F$)\n"
    "110 PRINT FIELDS G$&\",=\": (MAT N$, MAT A, MAT C$, MAT D, MAT E$, MAT G)\n"
    "120 OPEN #2: \"name=first.txt,replace\", DISPLAY, OUTPUT\n"
    "130 CLOSE #2:\n"
    "140 INPUT FIELDS G$&\",SUB,CHG\": MAT S\n"
    "150 OPEN #1: \"name=out.txt,replace\", DISPLAY, OUTPUT\n"
    "160 PRINT #1: \"CHG SUB\";S(1);FKEY\n"
    "170 INPUT FIELDS G$&\",CNT,CHG,NOWAIT\": MAT K\n"
    "180 PRINT #1: \"CHG CNT\";K(1)\n"
    "190 INPUT FIELDS G$&\",CELL,CHG,NOWAIT\": MAT X$\n"
    "200 PRINT #1: \"CHG CELL \";X$(1)\n"
    "210 INPUT FIELDS G$&\",CNT,CHG,NOWAIT\": MAT K\n"
    "220 PRINT #1: \"CHG CNT\";K(1)\n"
    "230 INPUT FIELDS G$&\",SUB,CUR,NOWAIT\": MAT S\n"
    "240 PRINT #1: \"CUR SUB\";S(1)\n"
    "250 INPUT FIELDS G$&\",ROW,CUR,NOWAIT\": (MAT Q$, MAT QA, MAT QC$, MAT QD, MAT QE$, MAT QG)\n"
    "260 PRINT #1: \"CUR ROW \";Q$(1);QA(1)\n"
    "270 INPUT FIELDS G$&\",CNT,SEL,NOWAIT\": MAT K\n"
    "280 PRINT #1: \"SEL CNT\";K(1)\n"
    "290 INPUT FIELDS G$&\",SUB,SEL,NOWAIT\": MAT S\n"
    "300 PRINT #1: \"SEL SUB\";S(1);S(2)\n"
    "310 N1$(1) = \"LAST\" : PRINT FIELDS G$&\",+\": (MAT N1$, MAT A1, MAT C1$, MAT D1, MAT E1$, MAT G1)\n"
    "320 N1$(1) = \"FIRST\" : PRINT FIELDS G$&\",-\": (MAT N1$, MAT A1, MAT C1$, MAT D1, MAT E1$, MAT G1)\n"
    "330 INPUT FIELDS G$&\",ROWCNT,ALLR,NOWAIT\": MAT K\n"
    "340 PRINT #1: \"ROWS\";K(1)\n"
    "350 INPUT FIELDS G$&\",CELL,ALLR,NOWAIT\": (MAT RN$, MAT RA, MAT RC$, MAT RD, MAT RE$, MAT RG)\n"
    "360 PRINT #1: \"ALL \";RN$(1);\" \";RN$(2);\" \";RN$(7);\" \";RN$(202);RA(2)\n"
    "370 T1(1) = 3 : T2(1) = 3 : T$(1) = \"/W:R\"\n"
    "380 PRINT FIELDS G$&\",ATTR\": (MAT T1, MAT T2, MAT T$)\n"
    "390 OPEN #2: \"name=second.txt,replace\", DISPLAY, OUTPUT\n"
    "400 CLOSE #2:\n"
    "410 INPUT FIELDS G$&\",CNT,SEL\": MAT K\n"
    "420 PRINT NEWPAGE\n"
    "430 LET L$ = \"2,40,LIST 10/30\"\n"
    "440 PRINT FIELDS L$&\",HEADERS\": (MAT H$, MAT W, MAT F$)\n"
    "450 PRINT FIELDS L$&\",=\": (MAT N$, MAT A, MAT C$, MAT D, MAT E$, MAT G)\n"
    "460 FOR I = 1 TO 4 : S(I) = 0 : NEXT I\n"
    "470 OPEN #2: \"name=third.txt,replace\", DISPLAY, OUTPUT\n"
    "480 CLOSE #2:\n"
    "490 INPUT FIELDS L$&\",ROWSUB,SEL\": MAT S\n"
    "500 PRINT #1: \"LIST ROWSUB\";S(1);S(2);S(3);FKEY\n"
    "510 CLOSE #1:\n"
    "RUN\nSYSTEM 7\n";

// The pixels of a screenshot (as ImageMagick's histogram counts them) whose
// colour is red: much red, little green and blue.
long redPixels(const std::string& histogram)
{
    std::istringstream lines(histogram);
    std::string line;
    long red = 0;
    while (std::getline(lines, line)) {
        long count = 0;
        int r = 0, g = 0, b = 0;
        if (sscanf(line.c_str(), " %ld: (%d,%d,%d", &count, &r, &g, &b) == 4 && r >= 128 && g < 64 && b < 64)
            red += count;
    }
    return red;
}

std::string histogramOf(const std::string& dir, const std::string& shot)
{
    const ProcessResult r =
        runProcess({"/usr/bin/convert", shot, "-format", "%c", "histogram:info:-"}, dir, "", 60);
    return r.standardOutput;
}

// The user: two pages down (the grid scrolls) and back up, five rows down,
// "ZZ" typed over the cell's text and Enter (the next row), Right, two
// clicks on the first column's heading (ascending, then descending), a
// page up to the first row, Shift+Down (two cells selected) and Enter.
// Then, on the coloured grid, Enter; in the list Down, Shift+Down twice
// (three rows selected), Space (the current row, where the selection began,
// out of it again) and Enter.
const char* const USER_KEYS =
    "xdotool key Next\nsleep 0.5\nxdotool key Next\nsleep 0.5\nxdotool key Prior\nsleep 0.5\n"
    "xdotool key Prior\nsleep 0.5\n"
    "for k in 1 2 3 4 5; do xdotool key Down; sleep 0.3; done\n"
    "xdotool type ZZ\nsleep 0.5\nxdotool key Return\nsleep 0.5\nxdotool key Right\nsleep 0.5\n"
    "xdotool mousemove --window $w 50 36 click 1\nsleep 1\nxdotool mousemove --window $w 50 36 click 1\nsleep 1\n"
    "xdotool mousemove --window $w 400 470\nsleep 0.3\n"
    "xdotool key Prior\nsleep 0.5\nxdotool key shift+Down\nsleep 0.5\nxdotool key Return\n";

TEST(GridFields, TheUserScrollsEditsSortsAndSelectsAndTheProgramReadsItBack)
{
    TempDir dir;
    writeFile(dir.file("zv.sys"), "LOGGING 10, " + dir.file("zv.log") + "\n");
    writeFile(dir.file("run.prc"), GRID_PROGRAM);
    const std::string script =
        startScript() + waitFor("first.txt") + "import -window root plain.png\n" + USER_KEYS + waitFor("second.txt") +
        "import -window root coloured.png\nxdotool key Return\n" + waitFor("third.txt") +
        "xdotool key Down\nsleep 0.5\nxdotool key shift+Down\nsleep 0.5\nxdotool key shift+Down\nsleep 0.5\n"
        "xdotool key space\nsleep 0.5\nxdotool key Return\nwait $pid\n";
    // Shift with an arrow moves the selection's far corner and leaves the
    // current cell where the selection began.
    const std::string expected = "CHG SUB 31  0\r\n"
                                 "CHG CNT 1\r\n"
                                 "CHG CELL ZZ\r\n"
                                 "CHG CNT 0\r\n"
                                 "CUR SUB 32\r\n"
                                 "CUR ROW ZZ 195\r\n"
                                 "SEL CNT 2\r\n"
                                 "SEL SUB 32  590\r\n"
                                 "ROWS 202\r\n"
                                 "ALL FIRST R1 ZZ LAST 200\r\n"
                                 "LIST ROWSUB 3  4  0  0\r\n";
    ProcessResult r;
    const std::string written = runGridScript(
        dir, script, {"first.txt", "second.txt", "third.txt", "plain.png", "coloured.png"}, 240, &r);
    EXPECT_EQ(written, expected);
    EXPECT_EQ(r.exitCode, 7) << r.standardError;
    // ATTR gave one cell a red background on the real window.
    const long before = redPixels(histogramOf(dir.path(), "plain.png"));
    const long after = redPixels(histogramOf(dir.path(), "coloured.png"));
    EXPECT_EQ(before, 0);
    EXPECT_GT(after, 400);
}

// A GRID sorted by its names and a SEARCH field under it in one INPUT
// FIELDS statement: what the user types makes the first name not before
// it the grid's current cell, which the program reads back with CUR.
// A GRID of six names and amounts at row 2, column 2.
const std::string GRID_OF_SIX =
    "10 DIM H$(2)*8, W(2), F$(2)*8, N$(6)*8, A(6), K(1), X$(1)*8, S(1), S$*10\n"
    "20 H$(1)=\"Name\" : H$(2)=\"Amount\" : W(1)=12 : W(2)=8 : F$(1)=\"C 8\" : F$(2)=\"N 6\"\n"
    "30 N$(1)=\"Miller\" : N$(2)=\"Adams\" : N$(3)=\"Young\" : N$(4)=\"Clark\" : N$(5)=\"Baker\" : "
    "N$(6)=\"Cooper\"\n"
    "40 FOR I = 1 TO 6 : A(I) = I * 10 : NEXT I\n"
    "50 PRINT FIELDS \"2,2,GRID 8/30,HEADERS\": (MAT H$, MAT W, MAT F$)\n"
    "60 PRINT FIELDS \"2,2,GRID 8/30,=\": (MAT N$, MAT A)\n";

const std::string SEARCH_PROGRAM =
    GRID_OF_SIX +
    "70 K(1) = 1 : PRINT FIELDS \"2,2,GRID 8/30,SORT\": MAT K\n"
    "90 OPEN #2: \"name=first.txt,replace\", DISPLAY, OUTPUT\n"
    "100 CLOSE #2:\n"
    "110 INPUT FIELDS \"12,2,SEARCH 10,,2,2;2,2,GRID 8/30,CELL,CUR\": S$, MAT X$\n"
    "115 INPUT FIELDS \"2,2,GRID 8/30,SUB,CUR,NOWAIT\": MAT S\n"
    "120 OPEN #1: \"name=out.txt,replace\", DISPLAY, OUTPUT\n"
    "130 PRINT #1: S$;\"|\";X$(1);\"|\";S(1);FKEY\n"
    "140 CLOSE #1:\n"
    "RUN\nSYSTEM 7\n";

// The rows of pixels a grid's current cell covers in a grab of the window:
// the first band of rows in which more than 30 pixels have the selection's
// blue (the grid lines' pure blue left out). Top and bottom, or -1, -1.
std::pair<int, int> currentCellBand(const WindowShot& shot)
{
    int top = -1, bottom = -1;
    for (int y = 0; y < shot.height; y++) {
        int blue = 0;
        for (int x = 0; x < shot.width; x++) {
            const uint32_t pixel = shot.pixel(x, y);
            const int r = static_cast<int>(pixel >> 16), b = static_cast<int>(pixel & 0xFF);
            blue += pixel != 0x0000FF && b - r > 80;
        }
        if (blue > 30 && top < 0)
            top = y;
        if (blue > 30)
            bottom = y;
        else if (top >= 0)
            break;
    }
    return {top, bottom};
}

// The distance in pixels between two rows of a grid in a grab of the
// window: between its first two horizontal grid lines (rows of more than 100
// pixels of the lines' pure blue); 0 when there are not two.
int gridRowPitch(const WindowShot& shot)
{
    int previous = -1;
    for (int y = 0; y < shot.height; y++) {
        int line = 0;
        for (int x = 0; x < shot.width; x++)
            line += shot.pixel(x, y) == 0x0000FF;
        if (line <= 100)
            continue;
        if (previous >= 0 && y > previous + 1)
            return y - previous;
        previous = y;
    }
    return 0;
}

// Runs the script (which starts zvcombined on run.prc) once on a display of
// its own, with $SHOT the tool that grabs a window into a picture file.
ProcessResult runOnce(const TempDir& dir, const std::string& script)
{
    PrivateDisplay display;
    markUsedToday(dir.path());
    markAnotherSessionLive(dir.path());
    return runProcess({"/usr/bin/env", "DISPLAY=" + display.name, "ZV=" + zvcombinedPath(),
                       "SHOT=" + windowShotToolPath(), "/bin/sh", "-c", script},
                      dir.path(), "", 180);
}

// The current cell's band in two grabs: the second, as tall as the first,
// lies rows grid rows below it. The grabs are kept as
// screenshots/<name>-before.ppm and -after.ppm when they do not.
void expectBandMovedBy(const TempDir& dir, const std::string& name, int rows)
{
    WindowShot before, after;
    ASSERT_TRUE(readPpm(dir.file("before.ppm"), before));
    ASSERT_TRUE(readPpm(dir.file("after.ppm"), after));
    const auto [top, bottom] = currentCellBand(before);
    const auto [movedTop, movedBottom] = currentCellBand(after);
    const int pitch = gridRowPitch(before);
    EXPECT_GT(pitch, 0) << "no grid lines";
    EXPECT_GT(top, 0) << "no current cell shown";
    EXPECT_GT(bottom - top, 2) << "band " << top << "-" << bottom;
    EXPECT_EQ(movedBottom - movedTop, bottom - top);
    EXPECT_EQ(movedTop - top, rows * pitch) << "band " << top << "-" << bottom << ", then " << movedTop << "-"
                                            << movedBottom << ", rows " << pitch << " pixels apart";
    if (::testing::Test::HasFailure()) {
        mkdir("screenshots", 0755);
        writePpm(before, "screenshots/" + name + "-before.ppm");
        writePpm(after, "screenshots/" + name + "-after.ppm");
    }
}

// Runs the program, which writes first.txt as its GRID starts to take
// input: the window is grabbed (before.ppm), the keys move the current
// cell rows rows down, the window is grabbed again (after.ppm) and Enter
// ends the input. The program's out.txt must be the one expected.
void expectCurrentCellShownMoving(const std::string& name, const std::string& program, const std::string& keys,
                                  int rows, const std::string& expected)
{
    TempDir dir;
    writeFile(dir.file("zv.sys"), "LOGGING 10, " + dir.file("zv.log") + "\n");
    writeFile(dir.file("run.prc"), program);
    // The program's window is brought in front of the console to be seen.
    const std::string script = startScript() + waitFor("first.txt") + "xdotool windowraise $w\nsleep 0.5\n" +
                               "\"$SHOT\" $w before.ppm\n" + keys +
                               "sleep 1.5\n\"$SHOT\" $w after.ppm\nxdotool key Return\nwait $pid\n";
    const ProcessResult r = runOnce(dir, script);
    EXPECT_EQ(r.exitCode, 7) << r.standardError;
    EXPECT_EQ(fileExists(dir.file("out.txt")) ? readFile(dir.file("out.txt")) : "", expected);
    expectBandMovedBy(dir, name, rows);
}

// Sorted: Adams Baker Clark Cooper Miller Young. "co" makes Cooper (the
// fourth row shown, the sixth sent: subscript 11) current, three rows below
// the first, and the window shows it there.
TEST(GridFields, TypingInASearchFieldMakesTheMatchingRowOfItsSortedGridCurrent)
{
    expectCurrentCellShownMoving("GridFields.SearchShowsCurrentRow", SEARCH_PROGRAM, "xdotool type co\n", 3,
                                 "co        |Cooper  | 11  0\r\n");
}

// A GRID in input: Down twice makes the third row's cell current, and the
// window shows it there; Enter ends the input.
const std::string ARROW_PROGRAM =
    GRID_OF_SIX +
    "90 OPEN #2: \"name=first.txt,replace\", DISPLAY, OUTPUT\n"
    "100 CLOSE #2:\n"
    "110 INPUT FIELDS \"2,2,GRID 8/30,CELL,CUR\": MAT X$\n"
    "120 OPEN #1: \"name=out.txt,replace\", DISPLAY, OUTPUT\n"
    "130 PRINT #1: X$(1);FKEY\n"
    "140 CLOSE #1:\n"
    "RUN\nSYSTEM 7\n";

TEST(GridFields, TheArrowKeysMoveTheCurrentCellThatTheWindowShows)
{
    expectCurrentCellShownMoving("GridFields.ArrowsShowCurrentCell", ARROW_PROGRAM,
                                 "xdotool key Down\nsleep 0.5\nxdotool key Down\n", 2, "Young    0\r\n");
}

// A GRID of 200 names of capitals and digits, all of one shape, sorted,
// with a SEARCH field: the name typed becomes the current row, far below
// the rows shown first.
const std::string LONG_SEARCH_PROGRAM =
    "10 DIM H$(2)*8, W(2), F$(2)*8, N$(200)*8, A(200), K(1), X$(1)*8, S(1), S$*10\n"
    "20 H$(1)=\"Name\" : H$(2)=\"Amount\" : W(1)=12 : W(2)=8 : F$(1)=\"C 8\" : F$(2)=\"N 6\"\n"
    "30 FOR I = 1 TO 200 : N$(I) = \"N\"&STR$(1000 + I) : A(I) = I : NEXT I\n"
    "50 PRINT FIELDS \"2,2,GRID 8/30,HEADERS\": (MAT H$, MAT W, MAT F$)\n"
    "60 PRINT FIELDS \"2,2,GRID 8/30,=\": (MAT N$, MAT A)\n"
    "70 K(1) = 1 : PRINT FIELDS \"2,2,GRID 8/30,SORT\": MAT K\n"
    "90 OPEN #2: \"name=first.txt,replace\", DISPLAY, OUTPUT\n"
    "100 CLOSE #2:\n"
    "110 INPUT FIELDS \"12,2,SEARCH 10,,2,2;2,2,GRID 8/30,CELL,CUR\": S$, MAT X$\n"
    "115 INPUT FIELDS \"2,2,GRID 8/30,ROWSUB,CUR,NOWAIT\": MAT S\n"
    "120 OPEN #1: \"name=out.txt,replace\", DISPLAY, OUTPUT\n"
    "130 PRINT #1: X$(1);\"|\";S(1)\n"
    "140 CLOSE #1:\n"
    "RUN\nSYSTEM 7\n";

// The current cell in a grab: the box of the selection's blue (rows of
// more than 30 such pixels, as currentCellBand finds them).
struct CellBox {
    int left = -1, top = -1, right = -1, bottom = -1;
};

CellBox currentCellBox(const WindowShot& shot)
{
    CellBox box;
    std::tie(box.top, box.bottom) = currentCellBand(shot);
    if (box.top < 0)
        return box;
    for (int y = box.top; y <= box.bottom; y++)
        for (int x = 0; x < shot.width; x++) {
            const uint32_t pixel = shot.pixel(x, y);
            if (pixel != 0x0000FF && static_cast<int>(pixel & 0xFF) - static_cast<int>(pixel >> 16) > 80) {
                box.left = box.left < 0 ? x : std::min(box.left, x);
                box.right = std::max(box.right, x);
            }
        }
    return box;
}

// The rows of pixels between top and bottom, inside columns left to right,
// that hold a pixel of the text's ink: light on the selection's ground,
// dark on a plain cell's.
int inkRows(const WindowShot& shot, int left, int top, int right, int bottom, bool light)
{
    int rows = 0;
    for (int y = std::max(top, 0); y <= bottom && y < shot.height; y++) {
        bool ink = false;
        for (int x = left; x <= right && !ink; x++) {
            const uint32_t p = shot.pixel(x, y);
            const int lum = static_cast<int>(((p >> 16) * 3 + ((p >> 8) & 0xFF) * 6 + (p & 0xFF)) / 10);
            ink = light ? static_cast<int>(p >> 16) > 170 && lum > 170 : lum < 90;
        }
        rows += ink;
    }
    return rows;
}

// The first and the last row of the grid's lines (more than 100 pixels of
// their pure blue): the grid's visible area lies between them.
std::pair<int, int> gridLines(const WindowShot& shot)
{
    int first = -1, last = -1;
    for (int y = 0; y < shot.height; y++) {
        int line = 0;
        for (int x = 0; x < shot.width; x++)
            line += shot.pixel(x, y) == 0x0000FF;
        if (line > 100) {
            first = first < 0 ? y : first;
            last = y;
        }
    }
    return {first, last};
}

// The current cell in the grab: shown inside the grid's lines, its text's
// ink as many rows high as that of the cell above it (a name of the same
// glyphs).
void expectCurrentCellReadable(const WindowShot& shot, const char* when)
{
    const CellBox box = currentCellBox(shot);
    ASSERT_GT(box.top, 0) << when << ": no current cell shown";
    const auto [firstLine, lastLine] = gridLines(shot);
    EXPECT_GT(box.top, firstLine) << when;
    EXPECT_LT(box.bottom, lastLine) << when;
    const int pitch = gridRowPitch(shot);
    ASSERT_GT(pitch, 0) << when << ": no grid lines";
    // The cell above lies between the grid lines above the band (the
    // current row may be the last one shown whole).
    int lineAbove = -1;
    for (int y = box.top - 1; y >= 0 && lineAbove < 0; y--) {
        int line = 0;
        for (int x = box.left; x <= box.right; x++)
            line += shot.pixel(x, y) == 0x0000FF;
        if (line * 2 > box.right - box.left && box.top - y > pitch / 2)
            lineAbove = y;
    }
    ASSERT_GT(lineAbove, 0) << when << ": no cell above the current one";
    const int shown = inkRows(shot, box.left, box.top, box.right, box.bottom, true);
    const int below = inkRows(shot, box.left, lineAbove + 1, box.right, lineAbove + pitch - 1, false);
    EXPECT_GE(below, 6) << when << ": no text in the cell above";
    EXPECT_GE(shown, below) << when << ": the current cell shows " << shown << " rows of its text's " << below;
}

// The user types a name into the SEARCH field: its row (150) becomes
// current, its text readable; the window is made larger: the row stays in
// view, still readable; Enter reads it back.
TEST(GridFields, TheCurrentCellShowsItsWholeTextAndStaysInViewWhenTheWindowGrows)
{
    TempDir dir;
    writeFile(dir.file("zv.sys"), "LOGGING 10, " + dir.file("zv.log") + "\n");
    writeFile(dir.file("run.prc"), LONG_SEARCH_PROGRAM);
    const std::string script = startScript() + waitFor("first.txt") + "xdotool windowraise $w\nsleep 0.5\n" +
                               "xdotool type N1150\nsleep 1.5\n\"$SHOT\" $w before.ppm\n" +
                               "xdotool windowsize $w 1260 1000\nsleep 3\n\"$SHOT\" $w after.ppm\n" +
                               "xdotool key Return\nwait $pid\n";
    const ProcessResult r = runOnce(dir, script);
    EXPECT_EQ(r.exitCode, 7) << r.standardError;
    EXPECT_EQ(fileExists(dir.file("out.txt")) ? readFile(dir.file("out.txt")) : "", "N1150   | 150\r\n");
    WindowShot before, after;
    ASSERT_TRUE(readPpm(dir.file("before.ppm"), before));
    ASSERT_TRUE(readPpm(dir.file("after.ppm"), after));
    EXPECT_GT(after.height, before.height) << "the window did not grow";
    expectCurrentCellReadable(before, "at first");
    expectCurrentCellReadable(after, "after the window grew");
    if (::testing::Test::HasFailure()) {
        mkdir("screenshots", 0755);
        writePpm(before, "screenshots/GridFields.CurrentCellShown-before.ppm");
        writePpm(after, "screenshots/GridFields.CurrentCellShown-after.ppm");
    }
}

}  // namespace

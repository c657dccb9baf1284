// The console of the real zvcombined as its user sees it: its window
// grabbed from the X server after typed lines, a LIST of a line longer than
// the console's width, a line that fails, and a resize, each compared pixel
// for pixel with what the character window's painter draws for the cells
// the console should show. In the default configuration (GUI on: the
// command console, beside the program's screen) and with GUI OFF (the
// main window). Also RUN > in both modes.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include "support/testsupport.h"
#include "support/typedsession.h"
#include "support/windowshot.h"

namespace {

struct ConsoleMode {
    const char* name;
    const char* configuration;   // the configuration file's text; none: the default configuration
};

// A case is named by what it is in the list of tests and in failures.
void PrintTo(const ConsoleMode& consoleMode, std::ostream* os)
{
    *os << consoleMode.name;
}

class ConsoleWindow : public ::testing::TestWithParam<ConsoleMode> {
protected:
    // The script's first line: the configuration file named on the command line.
    std::string arguments(const TempDir& dir) const
    {
        if (!GetParam().configuration)
            return "";
        writeFile(dir.file("console.sys"), GetParam().configuration);
        return "ZVARGS=-" + dir.file("console.sys") + "\n";
    }
    // The console's bottom rows showing the lines, the caret on the last.
    static ConsoleCells bottom(const std::vector<std::string>& lines, int caretColumn)
    {
        ConsoleCells cells;
        cells.text = bottomRows(lines);
        cells.caretRow = 23;
        cells.caretColumn = caretColumn;
        return cells;
    }
};

const std::string LONG_LINE = "10 REM " + std::string("ABCDEFGHIJ") + "ABCDEFGHIJ" + "ABCDEFGHIJ" + "ABCDEFGHIJ" +
                              "ABCDEFGHIJ" + "ABCDEFGHIJ" + "ABCDEFGHIJ" + "ABCDEFGHIJ" + "ABCDEFGHIJ" + "ABCDEFGHIJ";

TEST_P(ConsoleWindow, ShowsItsCellsAfterTypingListingAnErrorAndAResize)
{
    TempDir dir;
    std::string script = arguments(dir) + TYPED_SCRIPT_HEAD +
                         "t 'PRINT 12345'\n"
                         "shot typed\n"
                         "t '" + LONG_LINE + "'\n"
                         "t 'LIST'\n"
                         "shot listed\n"
                         "t 'PRINT 40+'\n"
                         "shot failed\n"
                         "xdotool windowsize $w 1000 800\n"
                         "shot resized\n"
                         "t 2\n"
                         "t 'SYSTEM 3'\n" +
                         TYPED_SCRIPT_TAIL;
    std::map<std::string, ConsoleCells> expected;
    std::vector<std::string> lines = {"PRINT 12345", " 12345", ""};
    expected["typed"] = bottom(lines, 0);
    // The listed line takes the rows it needs, as the typed one did.
    lines.back() = LONG_LINE;
    lines.insert(lines.end(), {"LIST", "000" + LONG_LINE, ""});
    expected["listed"] = bottom(lines, 0);
    // The failing line stays where it was typed, the caret after it.
    lines.back() = "PRINT 40+";
    expected["failed"] = bottom(lines, 9);
    // A larger window shows every cell larger, the bottom rows included.
    expected["resized"] = bottom(lines, 9);
    int code = runTypedExpecting(dir, script, expected);
    EXPECT_EQ(code, 3) << readFile(dir.file("out.txt"));
}

// A line recalled by F3 on the empty line, longer than a row, takes the two
// bottom rows as one block with the caret at its end; the output above it
// stays whole.
TEST_P(ConsoleWindow, ARecalledLineLongerThanARowTakesTheBottomRows)
{
    TempDir dir;
    const std::string line = "PRINT \"" + std::string(90, 'A') + "\"";
    std::string script = arguments(dir) + TYPED_SCRIPT_HEAD +
                         "t '" + line + "'\n"
                         "k F3\n"
                         "shot recalled\n"
                         "k Return\n"
                         "t 'SYSTEM 3'\n" +
                         TYPED_SCRIPT_TAIL;
    int code = runTypedExpecting(dir, script, {{"recalled", bottom({line, std::string(90, 'A'), line}, 18)}});
    EXPECT_EQ(code, 3) << readFile(dir.file("out.txt"));
}

// The first keys after start reach the prompt without a click, and so do
// the keys after a run that stopped with an error (the program's window and
// the console take turns in front); a click on the console before typing
// keeps them there too.
TEST_P(ConsoleWindow, KeysReachThePromptAtOnceAfterStartAndAfterARunTimeError)
{
    TempDir dir;
    std::string script = arguments(dir) + TYPED_SCRIPT_HEAD +
                         "t '" + readyLine(10).substr(0, readyLine(10).size() - 1) + "'\n"
                         "t '20 READ #9: A$'\n"
                         "t 'RUN'\n"
                         "for i in $(seq 1 600); do [ -f ready.txt ] && break; sleep 0.1; done\n"
                         "sleep 1\n"
                         "t 'SYSTEM 4'\n" +
                         TYPED_SCRIPT_TAIL;
    EXPECT_EQ(runTyped(dir, script), 4) << readFile(dir.file("out.txt"));
}

TEST_P(ConsoleWindow, KeysTypedAfterAClickOnTheConsoleReachThePrompt)
{
    TempDir dir;
    std::string script = arguments(dir) + TYPED_SCRIPT_HEAD +
                         "xdotool mousemove --window $w $((WIDTH / 2)) $((HEIGHT / 2)) click 1\n"
                         "t 'SYSTEM 5'\n" +
                         TYPED_SCRIPT_TAIL;
    EXPECT_EQ(runTyped(dir, script), 5) << readFile(dir.file("out.txt"));
}

// PRINT NEWPAGE clears the console in its own colours, and so does taking
// a marked text out of the typed line (Shift+Home and BackSpace, Home,
// Shift+End and typing over it): what is printed afterwards is still light
// on black, never dark on the program screen's grey.
TEST_P(ConsoleWindow, KeepsItsColoursAfterNewpageAndAMarkedTextTakenOut)
{
    TempDir dir;
    std::string script = arguments(dir) + TYPED_SCRIPT_HEAD +
                         "t 'PRINT NEWPAGE'\n"
                         "t 'PRINT 1'\n"
                         "shot cleared\n"
                         "xdotool type --delay 20 'PRINT 2'\n"
                         "k shift+Home\n"
                         "k BackSpace\n"
                         "t 'PRINT 3'\n"
                         "xdotool type --delay 20 'PRINT 4'\n"
                         "k Home\n"
                         "k shift+End\n"
                         "t 'PRINT 5'\n"
                         "shot marked\n"
                         "t 'SYSTEM 3'\n" +
                         TYPED_SCRIPT_TAIL;
    std::vector<std::string> lines = {"PRINT 1", " 1", ""};
    std::map<std::string, ConsoleCells> expected;
    expected["cleared"] = bottom(lines, 0);
    lines.back() = "PRINT 3";
    lines.insert(lines.end(), {" 3", "PRINT 5", " 5", ""});
    expected["marked"] = bottom(lines, 0);
    int code = runTypedExpecting(dir, script, expected);
    EXPECT_EQ(code, 3) << readFile(dir.file("out.txt"));
}

// Lines typed while the runtime is busy (it is stopped while they are
// typed) reach it all at once: the first fails, and the ones typed after it
// are dropped with the error's bell instead of joining it. The failing line
// stays to be corrected; Escape clears it.
TEST_P(ConsoleWindow, LinesTypedAheadOfAFailingLineAreDroppedAndEscapeClearsIt)
{
    TempDir dir;
    std::string script = arguments(dir) + TYPED_SCRIPT_HEAD +
                         "t 'PRINT 12345'\n"
                         "sleep 1\n"
                         "kill -STOP $pid\n"
                         "t '10 PRINT 1+'\n"
                         "t '20 PRINT 2'\n"
                         "t '30 PRINT 3'\n"
                         "sleep 0.5\n"
                         "kill -CONT $pid\n"
                         "shot kept\n"
                         "k Escape\n"
                         "shot cleared\n"
                         "t 'PRINT 6'\n"
                         "t 'LIST'\n"
                         "shot listed\n"
                         "k Escape\n"
                         "t 'SYSTEM 3'\n" +
                         TYPED_SCRIPT_TAIL;
    std::map<std::string, ConsoleCells> expected;
    std::vector<std::string> lines = {"PRINT 12345", " 12345", "10 PRINT 1+"};
    expected["kept"] = bottom(lines, 11);
    lines.back() = "";
    expected["cleared"] = bottom(lines, 0);
    // No line of the three was stored: LIST finds no line to show and
    // stays to be corrected, as a failing line does.
    lines.back() = "PRINT 6";
    lines.insert(lines.end(), {" 6", "LIST"});
    expected["listed"] = bottom(lines, 4);
    int code = runTypedExpecting(dir, script, expected);
    EXPECT_EQ(code, 3) << readFile(dir.file("out.txt"));
}

// Whether a pixel is light: the status bar's or a menu bar's face, never
// the console's black or its grey text.
bool lightPixel(uint32_t p)
{
    return (p >> 16 & 0xFF) > 200 && (p >> 8 & 0xFF) > 200 && (p & 0xFF) > 200;
}

// What the window shows outside the console's cells that it should not:
// empty when the console's colours reach from below the menu bar (when there
// is one) to the one status bar at the bottom across the whole width, the
// status bar's text lying just under its top edge (an empty light band
// above it would look like a second status bar).
std::string bandsOutsideTheCells(const WindowShot& shot)
{
    int top = 0;
    while (top < shot.height && lightPixel(shot.pixel(0, top)))
        top++;
    int statusTop = shot.height;
    while (statusTop > top && lightPixel(shot.pixel(1, statusTop - 1)))
        statusTop--;
    if (statusTop == shot.height)
        return "no status bar at the window's bottom";
    for (int y = top; y < statusTop; y++)
        for (int x = 0; x < shot.width; x++)
            if (lightPixel(shot.pixel(x, y)))
                return "a light pixel at " + std::to_string(x) + "," + std::to_string(y) + " above the status bar (its top " +
                       std::to_string(statusTop) + ", the window " + std::to_string(shot.width) + "x" +
                       std::to_string(shot.height) + ")";
    auto holdsText = [&shot](int y) {
        for (int x = 0; x < shot.width / 2; x++)
            if (!lightPixel(shot.pixel(x, y)))
                return true;
        return false;
    };
    int text = statusTop;
    while (text < shot.height && !holdsText(text))
        text++;
    if (text - statusTop > 10)
        return "the status bar's text lies " + std::to_string(text - statusTop) + " pixels under the top of the light band";
    return "";
}

// The console fills its window: the room its whole cells leave right of its
// columns and under its rows shows in the console's colours, at the
// window's first size and after a resize to a size no cell divides, with
// one status bar below.
TEST_P(ConsoleWindow, FillsItsWindowDownToOneStatusBar)
{
    TempDir dir;
    std::string script = arguments(dir) + TYPED_SCRIPT_HEAD +
                         "t 'PRINT 12345'\n"
                         "shot first\n"
                         "xdotool windowsize $w 1003 777\n"
                         "shot resized\n"
                         "t 'SYSTEM 3'\n" +
                         TYPED_SCRIPT_TAIL;
    const ConsoleCells cells = bottom({"PRINT 12345", " 12345", ""}, 0);
    int code = runTypedExpecting(dir, script, {{"first", cells}, {"resized", cells}});
    EXPECT_EQ(code, 3) << readFile(dir.file("out.txt"));
    for (const char* name : {"first", "resized"}) {
        WindowShot shot;
        ASSERT_TRUE(readPpm(dir.file(std::string(name) + ".ppm"), shot)) << name;
        EXPECT_EQ(bandsOutsideTheCells(shot), "") << name;
    }
}

// With the GUI on the console has its own menu bar holding the Preferences
// menu (Alt and a letter stay the program's keys): its one item, picked
// with the mouse, saves the console's placement beside the main window's at
// once (the process is then killed, so nothing is saved at its end).
TEST(ConsoleMenu, ThePreferencesItemSavesTheConsolesPlacement)
{
    TempDir dir;
    std::string script = std::string(TYPED_SCRIPT_HEAD) +
                         "t 'PRINT 12345'\n"
                         "sleep 1\n"
                         "xdotool mousemove --window $w 30 12 click 1\n"
                         "sleep 1\n"
                         "xdotool mousemove --window $w 40 37 click 1\n"
                         "sleep 2\n"
                         "kill -KILL $pid\n" +
                         TYPED_SCRIPT_TAIL;
    EXPECT_EQ(runTyped(dir, script), 128 + SIGKILL) << readFile(dir.file("out.txt"));
    const std::string saved = readFile(dir.file(".Zolvane!"));
    EXPECT_NE(saved.find("Sizes/CommandConsole1]\nWindowPosition="), std::string::npos) << saved;
    EXPECT_NE(saved.find("Sizes/TerminalWindow1]\nWindowPosition="), std::string::npos) << saved;
}

INSTANTIATE_TEST_SUITE_P(Modes, ConsoleWindow,
                         ::testing::Values(ConsoleMode{"GuiOn", nullptr}, ConsoleMode{"GuiOff", "GUI OFF\n"}),
                         [](const ::testing::TestParamInfo<ConsoleMode>& info) { return info.param.name; });

// RUN > and RUN >> take the lines a run prints to the console, file number
// 0 with the GUI off and 225 with it on.
TEST(ConsoleRedirection, RunWritesTheConsolesLinesToAFileInBothModes)
{
    for (const char* configuration : {"", "GUI OFF\n"}) {
        TempDir dir;
        writeFile(dir.file("console.sys"), configuration);
        writeFile(dir.file("run.prc"), "10 PRINT \"ONE\"\n20 PRINT 2\nRUN >out.txt\nRUN >>out.txt\nSYSTEM 3\n");
        ProcessResult r = runZvcombined({"-" + dir.file("console.sys"), "PROC", "run.prc"}, dir.path());
        EXPECT_EQ(r.exitCode, 3) << configuration << r.standardError;
        EXPECT_EQ(readFile(dir.file("out.txt")), "ONE\r\n 2\r\nONE\r\n 2\r\n") << configuration;
    }
}

// OPEN #0 with ROWS= and COLS= gives the character window that many rows
// and columns: fields reach its last row and column, and every cell shows
// in the frame.
TEST(ConsoleSize, OpenOfTheConsoleGivesTheWindowItsRowsAndColumns)
{
    TempDir dir;
    const std::string program = "10 OPEN #0: \"ROWS=30,COLS=100\", DISPLAY, OUTPUT\n"
                                "20 PRINT FIELDS \"1,1,C 8;30,91,C 10\": \"Top left\", \"Bottom end\"\n" +
                                readyLine(30) +
                                "40 INPUT FIELDS \"15,50,C 1\": A$\n"
                                "RUN\n"
                                "SYSTEM 7\n";
    // The key goes to the rebuilt window at once, with no click first.
    int code = runProgramTyped(dir, "GUI OFF\n", program, "\"$SHOT\" $w large.ppm\nk Return\n");
    EXPECT_EQ(code, 7) << readFile(dir.file("out.txt"));
    WindowShot shot;
    ASSERT_TRUE(readPpm(dir.file("large.ppm"), shot));
    ConsoleCells expected;
    expected.rows = 30;
    expected.columns = 100;
    expected.text.assign(30, "");
    expected.text[0] = "Top left";
    expected.text[29] = std::string(90, ' ') + "Bottom end";
    expected.caretRow = 14;
    expected.caretColumn = 49;
    EXPECT_EQ(compareConsoleCells(shot, expected), "");
}

}  // namespace

namespace {

// A program window of the run as the X server shows it: its window's
// rectangle on the screen and the window manager's decorations around it.
struct ShownWindow {
    unsigned long id = 0;
    int x = 0, y = 0, width = 0, height = 0;
    int left = 0, right = 0, top = 0, bottom = 0;
    bool contains(int px, int py) const
    {
        return px >= x - left && px < x + width + right && py >= y - top && py < y + height + bottom;
    }
};

// The script's "places NAME": every shown window of the program (id, x, y,
// width, height as the X server has them, and the frame's extents) into NAME-windows.txt, the focused
// one into NAME-focus.txt and the whole screen into NAME.ppm.
const char* const PLACES_STEP = R"(places() {
    sleep 2
    : > "$1-windows.txt"
    for x in $(xdotool search --all --onlyvisible --pid $pid 2>/dev/null); do
        g=$(xwininfo -id $x)
        e=$(xprop -id $x _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ',')
        echo "$x $(echo "$g" | sed -n 's/.*Absolute upper-left [XY]: *//p; s/.*Width: *//p; s/.*Height: *//p' | tr '\n' ' ') ${e:-0 0 0 0}" >> "$1-windows.txt"
    done
    xdotool getwindowfocus > "$1-focus.txt"
    "$SHOT" $(xwininfo -root | sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p') "$1.ppm"
}
)";

std::vector<ShownWindow> shownWindows(const std::string& text)
{
    std::vector<ShownWindow> windows;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        ShownWindow w;
        if (sscanf(text.substr(start, end - start).c_str(), "%lu %d %d %d %d %d %d %d %d", &w.id, &w.x, &w.y, &w.width,
                   &w.height, &w.left, &w.right, &w.top, &w.bottom) == 9)
            windows.push_back(w);
        start = end + 1;
    }
    return windows;
}

// The status bars the screen shows: a window's status bar lies along the
// bottom of its window, light; it shows where light pixels of that band are
// not covered by the window in front (the focused one).
int statusBarsShown(const WindowShot& screen, const std::vector<ShownWindow>& windows, unsigned long focused,
                    std::string* where)
{
    const ShownWindow* front = nullptr;
    for (const ShownWindow& w : windows)
        if (w.id == focused)
            front = &w;
    int shown = 0;
    for (const ShownWindow& w : windows) {
        int light = 0;
        for (int y = w.y + w.height - 16; y < w.y + w.height - 4; y++)
            for (int x = w.x + 4; x < w.x + w.width - 30; x++)
                if (x >= 0 && y >= 0 && x < screen.width && y < screen.height && (&w == front || !front || !front->contains(x, y)) &&
                    lightPixel(screen.pixel(x, y)))
                    light++;
        if (light > 20) {
            shown++;
            *where += "a status bar along the bottom of window " + std::to_string(w.id) + " at " + std::to_string(w.x) +
                      "," + std::to_string(w.y) + " " + std::to_string(w.width) + "x" + std::to_string(w.height) +
                      " (" + std::to_string(light) + " light pixels showing); ";
        }
    }
    return shown;
}

}  // namespace

// With the GUI on the console comes to the front over the program's window
// and covers it whole: one status bar shows, the console's, after a plain
// start, after a run that stops on an error and after a procedure that only
// LOADs a program, with and without a window manager, also where the
// console's own saved place is smaller than the main window's.
TEST(ConsoleOverScreen, OneStatusBarShowsAfterAStartAnErrorAndALoad)
{
    struct Case {
        const char* name;
        const char* procedure;   // run at start-up, or none
        const char* typed;       // lines typed at the prompt
        bool savedSmaller;       // the console's own saved place is smaller than the main window's
    };
    const Case cases[] = {
        {"start", nullptr, "", false},
        {"saved", nullptr, "", true},
        {"error", nullptr,
         "t '10 PRINT FIELDS \"2,2,C 10\": \"hello\"'\n"
         "t '20 OPEN #1: \"NAME=nofile.dat\", INTERNAL, INPUT'\n"
         "t 'RUN'\n",
         true},
        {"load", "LOAD shown SOURCE\n", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::string head;
        if (c.procedure) {
            writeFile(dir.file("shown.zvs"), "10 PRINT FIELDS \"2,2,C 10\": \"hello\"\n");
            writeFile(dir.file("load.prc"), c.procedure);
            head = "ZVARGS='PROC load.prc'\n";
        }
        if (c.savedSmaller) {
            time_t now = time(nullptr);
            struct tm today {};
            localtime_r(&now, &today);
            writeFile(dir.file(".Zolvane!"),
                      "[LastUsed]\nyear=" + std::to_string(today.tm_year + 1900) + "\nmonth=" +
                              std::to_string(today.tm_mon + 1) + "\nday=" + std::to_string(today.tm_mday) +
                              "\n[Saved Sizes/CommandConsole1]\nWindowPosition=A-10,10\nWindowSize=696x450\n"
                              "[Saved Sizes/TerminalWindow1]\nWindowPosition=A-10,10\nWindowSize=700x500\n");
        }
        const std::string script = head + TYPED_SCRIPT_HEAD + PLACES_STEP + c.typed + "places shown\n" +
                                   "t 'SYSTEM 3'\n" + TYPED_SCRIPT_TAIL;
        EXPECT_EQ(runTyped(dir, script), 3) << readFile(dir.file("out.txt"));
        const std::vector<ShownWindow> windows = shownWindows(readFile(dir.file("shown-windows.txt")));
        unsigned long focused = std::stoul("0" + readFile(dir.file("shown-focus.txt")));
        WindowShot screen;
        ASSERT_TRUE(readPpm(dir.file("shown.ppm"), screen));
        std::string where;
        EXPECT_EQ(statusBarsShown(screen, windows, focused, &where), 1)
                << where << "windows: " << readFile(dir.file("shown-windows.txt"));
        // The program's window lies wholly under the console.
        for (const ShownWindow& w : windows)
            for (const ShownWindow& front : windows)
                if (front.id == focused && w.id != focused) {
                    EXPECT_TRUE(front.contains(w.x - w.left, w.y - w.top) &&
                                front.contains(w.x + w.width + w.right - 1, w.y + w.height + w.bottom - 1))
                            << "window " << w.id << " shows beside the console: "
                            << readFile(dir.file("shown-windows.txt"));
                }
        if (::testing::Test::HasFailure())
        {
            mkdir("screenshots", 0755);
            writeFile(std::string("screenshots/ConsoleOverScreen-") + c.name + ".ppm", readFile(dir.file("shown.ppm")));
        }
    }
}

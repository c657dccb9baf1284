// tabwindows_test.cpp - windows opened with TAB= in the real zvcombined, on an
// X server of the test's own: the user picks pages by clicking their tabs
// and with Ctrl+Tab, the program reads FKEY 92 and CURTAB, the window's
// pixels show the page picked, and each window answers its own fonts; with
// the GUI off the character cells show the page selected alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <map>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "support/privatedisplay.h"
#include "support/testsupport.h"
#include "support/typedsession.h"
#include "support/windowshot.h"

namespace {

// Three windows on the same cells, one page each (blue, red, green), with
// fonts of their own; every key read is written with CURTAB and the current
// tab of window #2, until "q".
const char* const TAB_PROGRAM =
    "10 OPEN #9: \"NAME=out.txt, REPLACE\", DISPLAY, OUTPUT\n"
    "20 OPEN #2: \"SROW=4, SCOL=4, ROWS=8, COLS=40, N=/W:B, TAB=One, FONT.LABELS=Courier:BOLD\", DISPLAY, OUTPUT\n"
    "30 OPEN #3: \"SROW=4, SCOL=4, ROWS=8, COLS=40, N=/W:R, TAB=Two, FONT=Times:ITAL, FONT.TEXT=Courier\", "
    "DISPLAY, OUTPUT\n"
    "40 OPEN #4: \"SROW=4, SCOL=4, ROWS=8, COLS=40, N=/W:G, TAB=Three\", DISPLAY, OUTPUT\n"
    "50 PRINT #9: ENV$(\"OPEN#2.FONT.LABELS\");\"/\";ENV$(\"open#3.font.text\");\"/\";ENV$(\"OPEN#3.FONT.BUTTONS\")\n"
    "55 EXECUTE \"STATUS ENV >env.txt\"\n"
    "60 PRINT #9: \"START\";CURTAB(2);CURTAB(4,1);CURTAB(2,1)\n"
    "70 K$=KSTAT$(1,30)\n"
    "80 IF K$=\"q\" OR K$=\"\" THEN GOTO 110\n"
    "90 PRINT #9: HEX$(K$);CURTAB;CURTAB(2)\n"
    "100 GOTO 70\n"
    "110 CLOSE #9:\nRUN\nSYSTEM 7\n";

// Start-up: zvcombined runs in the background (its exit code lands in
// "rc" when it ends); once the program has printed START the main window's
// id is written to "win.txt".
const char* const START_SCRIPT =
    "(\"$ZV\" -zv.sys PROC run.prc </dev/null >zv.out 2>&1 & echo $! >pid; wait $!; echo $? >rc) "
    "</dev/null >/dev/null 2>&1 &\n"
    "for i in $(seq 1 1800); do grep -q '^START' out.txt 2>/dev/null && break; sleep 0.1; done\n"
    "w=$(xdotool search --onlyvisible --name '^Zolvane!$' | tail -1)\n"
    "[ -n \"$w\" ] || exit 120\n"
    "echo $w >win.txt\n";

// The user's part, with the tabs' cells found on the window's pixels: a
// click on Two, one on Three, Ctrl+Tab (past the last page to the first) and
// Ctrl+Shift+Tab, each waited for in the program's output, the pages
// grabbed after the clicks and after Ctrl+Tab, then "q". Each click and key
// is made once, into the window that has the focus.
const char* const USER_SCRIPT =
    "w=$(cat win.txt)\n"
    "picks() { for i in $(seq 1 100); do [ $(grep -c '^5C00' out.txt) -ge $1 ] && return 0; sleep 0.1; done; "
    "return 1; }\n"
    "click() { xdotool mousemove --window $w $1 $Y click 1; picks $2; }\n"
    "click $X2 1\nclick $X3 2\n"
    "sleep 1\n\"$SHOT\" $w three.ppm\n"
    "xdotool key ctrl+Tab\npicks 3\nsleep 1\n\"$SHOT\" $w one.ppm\n"
    "xdotool key ctrl+shift+Tab\npicks 4\n"
    "xdotool type q\n"
    "for i in $(seq 1 600); do [ -s rc ] && exit $(cat rc); sleep 0.1; done\nexit 121\n";

enum { RED = 0, GREEN = 1, BLUE = 2 };

// A pixel of a page's colour: one channel lit, the other two dark.
bool pageColour(uint32_t p, int channel)
{
    const int c[3] = {static_cast<int>(p >> 16 & 0xFF), static_cast<int>(p >> 8 & 0xFF), static_cast<int>(p & 0xFF)};
    return c[channel] >= 100 && c[(channel + 1) % 3] < 40 && c[(channel + 2) % 3] < 40;
}

int colourPixels(const WindowShot& shot, int channel)
{
    int count = 0;
    for (int y = 0; y < shot.height; y++)
        for (int x = 0; x < shot.width; x++)
            count += pageColour(shot.pixel(x, y), channel);
    return count;
}

// Where the user clicks to pick a page: the middle of each tab's caption,
// whose dark letters stand in the band just above the page shown (blue).
struct TabCaptions {
    int y = -1;
    std::vector<int> x;
};

TabCaptions findTabCaptions(const WindowShot& shot)
{
    TabCaptions tabs;
    int left = shot.width, right = -1, top = shot.height;
    for (int y = 0; y < shot.height; y++)
        for (int x = 0; x < shot.width; x++)
            if (pageColour(shot.pixel(x, y), BLUE)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
            }
    std::vector<bool> darkColumn(static_cast<size_t>(shot.width) + 1);
    int first = -1, last = -1;
    for (int y = std::max(0, top - 60); y < top; y++)
        for (int x = left; x <= right; x++) {
            const uint32_t p = shot.pixel(x, y);
            if ((p >> 16 & 0xFF) < 140 && (p >> 8 & 0xFF) < 140 && (p & 0xFF) < 140) {
                first = first < 0 ? y : first;
                last = y;
                darkColumn[static_cast<size_t>(x)] = true;
            }
        }
    if (first < 0)
        return tabs;
    tabs.y = (first + last) / 2;
    // A caption is a run of dark columns with gaps of a few pixels between
    // its letters.
    int runStart = -1, runEnd = -1;
    for (int x = left; x <= right + 1; x++) {
        if (x <= right && darkColumn[static_cast<size_t>(x)]) {
            runStart = runStart < 0 ? x : runStart;
            runEnd = x;
        } else if (runStart >= 0 && (x > right || x - runEnd > 8)) {
            tabs.x.push_back((runStart + runEnd) / 2);
            runStart = -1;
        }
    }
    return tabs;
}

// The runtime of a run that went wrong is ended before the folder goes.
void endRuntime(const std::string& pidFile)
{
    if (!fileExists(pidFile))
        return;
    const pid_t pid = static_cast<pid_t>(std::atoi(readFile(pidFile).c_str()));
    if (pid <= 0)
        return;
    kill(pid, SIGKILL);
    for (int i = 0; i < 100 && kill(pid, 0) == 0; i++)
        usleep(100000);
}

TEST(TabWindowsProcess, PagesPickedByClickAndCtrlTabGiveFkey92AndCurtab)
{
    TempDir dir;
    writeFile(dir.file("zv.sys"), "LOGGING 10, " + dir.file("zv.log") + "\n");
    writeFile(dir.file("run.prc"), TAB_PROGRAM);
    std::vector<std::string> lines;
    ProcessResult r;
    PrivateDisplay display;
    ASSERT_FALSE(display.name.empty());
    markUsedToday(dir.path());
    markAnotherSessionLive(dir.path());
    const std::vector<std::string> environment = {"DISPLAY=" + display.name, "ZV=" + zvcombinedPath(),
                                                  "SHOT=" + windowShotToolPath()};
    r = runProcess({"/bin/sh", "-c", START_SCRIPT}, dir.path(), "", 240, environment);
    TabCaptions tabs;
    if (r.exitCode == 0) {
        // The pages' captions are drawn a little after the window shows:
        // their pixels are looked for until they are there.
        const unsigned long window = std::stoul(readFile(dir.file("win.txt")));
        WindowShot shot;
        for (int i = 0; i < 300 && tabs.x.size() != 3; i++) {
            if (grabWindow(display.name, window, shot))
                tabs = findTabCaptions(shot);
            if (tabs.x.size() != 3)
                usleep(200000);
        }
    }
    if (tabs.x.size() == 3) {
        std::vector<std::string> user = environment;
        for (const std::string& cell : {"Y=" + std::to_string(tabs.y), "X2=" + std::to_string(tabs.x[1]),
                                        "X3=" + std::to_string(tabs.x[2])})
            user.push_back(cell);
        r = runProcess({"/bin/sh", "-c", USER_SCRIPT}, dir.path(), "", 300, user);
        lines = splitLines(readFile(dir.file("out.txt")));
    }
    endRuntime(dir.file("pid"));
    ASSERT_EQ(r.exitCode, 7) << r.standardError;
    ASSERT_GE(lines.size(), 2u) << readFile(dir.file("out.txt"));
    // Each window's fonts, by kind; a kind the window was given none of is
    // empty.
    EXPECT_EQ(lines[0], "COURIER:BOLD/COURIER/TIMES:ITAL\r");
    // STATUS ENV lists the same fonts, three for each open window.
    const std::string env = readFile(dir.file("env.txt"));
    for (const char* line : {"ENV$(\"OPEN#2.FONT.LABELS\") is \"COURIER:BOLD\"",
                             "ENV$(\"OPEN#3.FONT.TEXT\") is \"COURIER\"",
                             "ENV$(\"OPEN#3.FONT.BUTTONS\") is \"TIMES:ITAL\"",
                             "ENV$(\"OPEN#4.FONT.LABELS\") is \"\""})
        EXPECT_NE(env.find(line), std::string::npos) << line << "\n" << env;
    // The first page is selected; CURTAB with a second argument selects the
    // window's page (no key comes of it).
    EXPECT_EQ(lines[1], "START 2  4  2\r");
    // Every page the user picked, once each: FKEY 92 and the picked page's
    // window as CURTAB with and without a window.
    std::vector<std::string> picks;
    for (size_t i = 2; i < lines.size(); i++)
        if (lines[i].rfind("5C00", 0) == 0)
            picks.push_back(lines[i]);
    EXPECT_EQ(picks, (std::vector<std::string>{"5C00 3  3\r", "5C00 4  4\r", "5C00 2  2\r", "5C00 4  4\r"}))
        << readFile(dir.file("out.txt"));

    // What the user sees: the green page after the clicks, the blue one
    // after Ctrl+Tab, never two pages at once.
    WindowShot three, one;
    ASSERT_TRUE(readPpm(dir.file("three.ppm"), three));
    ASSERT_TRUE(readPpm(dir.file("one.ppm"), one));
    EXPECT_GT(colourPixels(three, GREEN), 20000);
    EXPECT_EQ(colourPixels(three, BLUE) + colourPixels(three, RED), 0);
    EXPECT_GT(colourPixels(one, BLUE), 20000);
    EXPECT_EQ(colourPixels(one, GREEN) + colourPixels(one, RED), 0);
}

// With the GUI off two windows opened with TAB= on the same cells are two
// pages of which only the one shown is drawn: the first at first, the
// second once CURTAB selects it, each again once an input is on it. Each
// page comes whole and alone, what the program printed on the page while it
// was hidden with it; the values read back are each page's own.
TEST(TabWindowsProcess, WithTheGuiOffOnlyThePageShownIsDrawnAndAPageBroughtForwardWhole)
{
    const std::string program =
        "10 DIM N$*20, T$*12, Z$*1\n"
        "15 PRINT NEWPAGE\n"
        "20 OPEN #3: \"SROW=4,SCOL=4,ROWS=4,COLS=30,N=/RGB:,TAB=One\", DISPLAY, OUTPUT\n"
        "30 OPEN #4: \"SROW=4,SCOL=4,ROWS=4,COLS=30,N=/RGB:,TAB=Two\", DISPLAY, OUTPUT\n"
        "40 LET N$=\"Acme Tools\" : LET T$=\"^Net 60 days\"\n"
        "50 PRINT #3, FIELDS \"1,1,C 8;3,1,C 8\": \"Name:\", \"Town:\"\n"
        "60 PRINT #4, FIELDS \"1,1,C 8;1,10,C 12;2,1,C 9\": \"Terms:\", T$, \"Currency\"\n" +
        readyLine(70) +
        "80 RINPUT #3, FIELDS \"1,10,C 20\": N$\n"
        "90 LET A=CURTAB(4,1) : LET B=CURTAB(3)\n"
        "100 RINPUT FIELDS \"20,1,C 1\": Z$\n"
        "110 RINPUT #3, FIELDS \"1,10,C 20\": N$\n"
        "120 LET C=CURTAB(4)\n"
        "130 RINPUT #4, FIELDS \"1,10,C 12\": T$\n"
        "140 LET D=CURTAB(3)\n"
        "150 OPEN #1: \"NAME=result.txt,REPLACE\", DISPLAY, OUTPUT : "
        "PRINT #1: N$;\"|\";T$;\"|\";STR$(A)&STR$(B)&STR$(C)&STR$(D) : CLOSE #1:\n"
        "RUN\nSYSTEM 7\n";
    // The windows' cells are rows 3 to 6, columns 3 to 32 of the screen.
    auto page = [](bool one, int caretRow, int caretColumn) {
        ConsoleCells cells;
        cells.text.assign(6, "");
        if (one) {
            cells.text[3] = "   Name:    Acme Tools";
            cells.text[5] = "   Town:";
        } else {
            cells.text[3] = "   Terms:   ^Net 60 days";
            cells.text[4] = "   Currency";
        }
        cells.caretRow = caretRow;
        cells.caretColumn = caretColumn;
        return cells;
    };
    const std::map<std::string, ConsoleCells> expected = {
        {"one", page(true, 3, 12)},
        {"two", page(false, 19, 0)},
        {"oneAgain", page(true, 3, 12)},
        {"twoAgain", page(false, 3, 12)},
    };
    std::map<std::string, std::string> differences;
    auto look = [&](const std::string& name, const WindowShot& shot) -> std::string {
        differences[name] = compareConsoleCells(shot, expected.at(name));
        return differences[name].empty() ? "1 1" : "";
    };
    const char* keys = "look one\nk Return\nlook two\nk Return\nlook oneAgain\nk Return\nlook twoAgain\nk Return\n";
    TempDir dir;
    EXPECT_EQ(runProgramTyped(dir, "GUI OFF\nDATAHILITE OFF\n", program, keys, "^Zolvane", look), 7)
        << readFile(dir.file("out.txt"));
    EXPECT_EQ(differences["one"], "") << "the first page, as opened";
    EXPECT_EQ(differences["two"], "") << "the second page, selected by CURTAB";
    EXPECT_EQ(differences["oneAgain"], "") << "the first page, brought forward by its input";
    EXPECT_EQ(differences["twoAgain"], "") << "the second page, brought forward by its input";
    EXPECT_EQ(fileExists(dir.file("result.txt")) ? readFile(dir.file("result.txt")) : "",
              "Acme Tools          |^Net 60 days|4434\r\n");
}

// An input that ended on its third field, an input on another tab page,
// then the first input again: it starts at its first field (no CURFLD asks
// for another), where the user's first key goes, whatever the third field
// is and wherever the fields stand: on a tab page that is turned to again
// or on window #0. One row: the third field's kind, its specification and
// variable, what the screen shows first, and whether the row runs with the
// GUI off (with OPTION 41, which keeps a CHECK or a COMBO there).
struct StartRow {
    const char* kind;
    const char* third;
    const char* variable;
    const char* screen;
    bool guiOff;
};

const StartRow START_ROWS[] = {
    {"text box", "C 8", "C$", "C$=\"red\"", true},
    {"check box", "CHECK 8", "C$", "C$=\"Paid\"", true},
    {"combo box", "COMBO 8", "C$", "PRINT #W, FIELDS \"R,2,COMBO 8,=\": MAT L$ : C$=\"red\"", true},
    {"LIST", "LIST 4/20,ROWSUB,SEL", "MAT S",
     "PRINT #W, FIELDS \"R,2,LIST 4/20,HEADERS\": (MAT H$, MAT W, MAT F$) : "
     "PRINT #W, FIELDS \"R,2,LIST 4/20,=\": MAT L$",
     false},
};

// The fields' place: window #3 (page One of two tab pages on the same
// cells) at its rows 1 to 3, or window #0 at rows 14 to 16, below the pages.
struct StartPlace {
    const char* name;
    const char* window;
    int firstRow;
};

const StartPlace START_PLACES[] = {{"tab page", "3", 1}, {"window #0", "0", 14}};

std::string replaceAll(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

struct StartCase {
    const StartRow* row;
    const StartPlace* place;
};

void runStartTable(const std::string& configuration, bool guiOff)
{
    std::vector<StartCase> cases;
    for (const StartRow& row : START_ROWS)
        for (const StartPlace& place : START_PLACES)
            if (!guiOff || row.guiOff)
                cases.push_back({&row, &place});
    std::string program = "10 DIM A$*8, B$*8, C$*8, D$*8, L$(3)*8, S(3), H$(1)*8, W(1), F$(1)*8\n"
                          "20 L$(1)=\"red\" : L$(2)=\"green\" : L$(3)=\"blue\"\n"
                          "25 H$(1)=\"Colour\" : W(1)=10 : F$(1)=\"C 8\"\n"
                          "30 OPEN #1: \"NAME=table.txt,REPLACE\", DISPLAY, OUTPUT\n" +
                          readyLine(40);
    std::string keys = "xdotool keyup ctrl shift alt\n"
                       "at() { for i in $(seq 1 300); do [ -f $1.txt ] && return 0; sleep 0.1; done; return 1; }\n"
                       "reach() { at $1 || { xdotool key Escape; at $1; }; rm -f $1.txt; sleep 0.5; }\n";
    for (size_t n = 0; n < cases.size(); n++) {
        const StartRow& row = *cases[n].row;
        const StartPlace& place = *cases[n].place;
        const std::string id = std::to_string(n);
        const int r = place.firstRow;
        const std::string on = std::string(place.window) == "0" ? "" : std::string("#") + place.window + ", ";
        const std::string input = std::string("RINPUT ") + on + "FIELDS \"" + std::to_string(r) + ",2,C 8;" +
                                  std::to_string(r + 1) + ",2,C 8;" + std::to_string(r + 2) + ",2," + row.third +
                                  "\": A$, B$, " + row.variable;
        const std::string screen =
            replaceAll(replaceAll(row.screen, "#W, ", on), "\"R,", "\"" + std::to_string(r + 2) + ",");
        int line = 100 + static_cast<int>(n) * 100;
        auto add = [&](const std::string& statement) {
            program += std::to_string(line++) + " " + statement + "\n";
        };
        add("PRINT NEWPAGE");
        add("OPEN #3: \"SROW=2,SCOL=2,ROWS=10,COLS=40,TAB=One\", DISPLAY, OUTPUT");
        add("OPEN #4: \"SROW=2,SCOL=2,ROWS=10,COLS=40,TAB=Two\", DISPLAY, OUTPUT");
        add("A$=\"\" : B$=\"\" : D$=\"\" : " + screen);
        add("OPEN #2: \"NAME=first" + id + ".txt,REPLACE\", DISPLAY, OUTPUT : CLOSE #2:");
        add(input);
        add("F1=CURFLD");
        add("OPEN #2: \"NAME=second" + id + ".txt,REPLACE\", DISPLAY, OUTPUT : CLOSE #2:");
        add("RINPUT #4, FIELDS \"2,2,C 8\": D$");
        add("OPEN #2: \"NAME=third" + id + ".txt,REPLACE\", DISPLAY, OUTPUT : CLOSE #2:");
        add(input);
        add("PRINT #1: \"" + id + "|\"&RTRM$(A$)&\"/\"&STR$(F1)&\"/\"&RTRM$(D$)&\"/\"&STR$(CURFLD)&\"/\"&STR$(FKEY)");
        add("CLOSE #3: : CLOSE #4:");
        // The first input: Tab twice to the third field, Enter. The other
        // page's: d, Enter. The first again: q, Enter.
        keys += "reach first" + id + "\nk Tab\nk Tab\nk Return\n"
                "reach second" + id + "\nk d\nk Return\n"
                "reach third" + id + "\nk q\nk Return\n";
    }
    program += "9000 CLOSE #1:\nRUN\nSYSTEM 7\n";
    TempDir dir;
    EXPECT_EQ(runProgramTyped(dir, configuration, program, keys), 7) << readFile(dir.file("out.txt"));
    const std::vector<std::string> written = numberedRowsWritten(dir.file("table.txt"), cases.size());
    for (size_t n = 0; n < cases.size(); n++)
        EXPECT_EQ(written[n], "q/3/d/1/0") << cases[n].row->kind << " on " << cases[n].place->name;
}

TEST(TabWindowsProcess, AnInputThatEndedOnItsThirdFieldStartsAgainAtItsFirstWithTheGuiOn)
{
    runStartTable("", false);
}

TEST(TabWindowsProcess, AnInputThatEndedOnItsThirdFieldStartsAgainAtItsFirstWithTheGuiOff)
{
    runStartTable("GUI OFF\nOPTION 41\n", true);
}

}  // namespace

// checkfields_test.cpp - check boxes, a radio group and a combo box of a
// program's screen in the real zvcombined, driven by keys typed through the
// X server: what the user chose comes back in the program's variables.
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "support/cellpoints.h"
#include "support/privatedisplay.h"
#include "support/testsupport.h"
#include "support/typedsession.h"
#include "support/windowshot.h"

namespace {

// A script line that waits (up to a minute) for the program to write the
// file, which it does once its fields show, just before it waits for input,
// then a little more for the input to start.
std::string waitFor(const std::string& file)
{
    return "for i in $(seq 1 600); do [ -f " + file + " ] && break; sleep 0.1; done\nsleep 3\n";
}

// Runs the procedure in zvcombined on a display of its own, typing the keys
// (xdotool commands and waits, one a line) into the window that has the
// focus. What the program wrote to out.txt.
std::string runWithKeys(TempDir& dir, const std::string& procedure, const std::string& keys)
{
    writeFile(dir.file("zv.sys"), "LOGGING 10, " + dir.file("zv.log") + "\n");
    writeFile(dir.file("run.prc"), procedure);
    const std::string script = "\"$ZV\" -zv.sys PROC run.prc &\npid=$!\n"
                               "for i in $(seq 1 600); do grep -q 'Startup processing has finished' zv.log "
                               "2>/dev/null && break; sleep 0.1; done\n" +
                               focusedWindowWait("^Zolvane!$") + keys + "\nwait $pid\n";
    PrivateDisplay display;
    if (display.name.empty()) {
        ADD_FAILURE() << "no X server could be started";
        return "";
    }
    markUsedToday(dir.path());
    markAnotherSessionLive(dir.path());
    ProcessResult r = runProcess({"/usr/bin/env", "DISPLAY=" + display.name, "ZV=" + zvcombinedPath(), "/bin/sh",
                                  "-c", script},
                                 dir.path(), "", 300);
    EXPECT_EQ(r.exitCode, 7) << r.standardError;
    return fileExists(dir.file("out.txt")) ? readFile(dir.file("out.txt")) : "";
}

const char* const SCREEN_PROGRAM =
    "10 DIM A$*8, B$*8, C$*8, L$(3)*8, X$*8\n"
    "20 LET A$=\"Paid\" : LET B$=\"^Cash\" : LET C$=\"Card\" : LET X$=\"blue\"\n"
    "30 LET L$(1)=\"red\" : LET L$(2)=\"green\" : LET L$(3)=\"blue\"\n"
    "40 PRINT FIELDS \"5,10,COMBO 8,=\": MAT L$\n"
    "45 PRINT FIELDS \"2,10,CHECK 8;3,10,RADIO 8,1;4,10,RADIO 8,1;5,10,COMBO 8\": A$,B$,C$,X$\n"
    "46 OPEN #2: \"name=first.txt,replace\", DISPLAY, OUTPUT\n"
    "47 CLOSE #2:\n"
    "50 RINPUT FIELDS \"2,10,CHECK 8;3,10,RADIO 8,1;4,10,RADIO 8,1;5,10,COMBO 8\": A$,B$,C$,X$\n"
    "60 OPEN #1: \"name=out.txt,replace\", DISPLAY, OUTPUT\n"
    "70 PRINT #1: A$;\"|\";B$;\"|\";C$;\"|\";X$;\"|\";FKEY\n"
    "75 OPEN #2: \"name=second.txt,replace\", DISPLAY, OUTPUT\n"
    "76 CLOSE #2:\n"
    "80 RINPUT FIELDS \"5,10,COMBO 8\": X$\n"
    "90 PRINT #1: X$;\"|\";FKEY\n"
    "100 CLOSE #1:\n"
    "RUN\nSYSTEM 7\n";

TEST(CheckFields, KeysChangeTheBoxesTheRadioGroupAndTheComboAndTheProgramReadsThemBack)
{
    TempDir dir;
    // Space checks the box (its click key, 205, ends nothing); Tab twice
    // to the second radio button, Space chooses it and clears the first;
    // Tab to the combo, "gr" typed over its text, Enter. Then the list
    // opened with Alt+Down, its second item chosen with Down and Enter, and
    // Enter.
    const std::string expected = "^Paid   |Cash    |^Card   |gr| 0\r\ngreen| 0\r\n";
    const std::string written =
        runWithKeys(dir, SCREEN_PROGRAM,
                    waitFor("first.txt") +
                        "xdotool key space\nsleep 0.5\nxdotool key Tab\nsleep 0.3\nxdotool key Tab\nsleep 0.3\n"
                        "xdotool key space\nsleep 0.5\nxdotool key Tab\nsleep 0.3\nxdotool type gr\nsleep 0.3\n"
                        "xdotool key Return\n" +
                        waitFor("second.txt") +
                        "xdotool key alt+Down\nsleep 1\nxdotool key Down\nsleep 0.5\nxdotool key Return\nsleep 1\n"
                        "xdotool key Return");
    EXPECT_EQ(written, expected);
}

// The same keys typed ahead in one burst, faster than the program reads
// them: each Space acts on the field the input is at when the program reads
// it, after the Tabs typed before it, whichever control the toolkit's focus
// is on meanwhile. Several rounds, each in a new run.
TEST(CheckFields, KeysTypedAheadInOneBurstActOnTheFieldTheInputIsAtWhenReadInTurn)
{
    for (int round = 1; round <= 3; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        TempDir dir;
        const std::string written =
            runWithKeys(dir, SCREEN_PROGRAM,
                        waitFor("first.txt") + "xdotool key --delay 15 space Tab Tab space Tab g r Return\n" +
                            waitFor("second.txt") + "xdotool key Return");
        EXPECT_EQ(written, "^Paid   |Cash    |^Card   |gr| 0\r\ngr| 0\r\n");
    }
}

// Fields with a key part: the choice a click, Space or the combo's list
// makes ends the input with the field's key at once, the other fields as
// they were.
const char* const KEY_PART_PROGRAM =
    "10 DIM A$*8, B$*8, X$*8, L$(3)*8\n"
    "20 LET A$=\"Paid\" : LET B$=\"Cash\" : LET X$=\"red\"\n"
    "30 LET L$(1)=\"red\" : LET L$(2)=\"green\" : LET L$(3)=\"blue\"\n"
    "40 PRINT FIELDS \"4,10,COMBO 8,=\": MAT L$\n"
    "45 PRINT FIELDS \"2,10,CHECK 8;3,10,RADIO 8,1;4,10,COMBO 8\": A$,B$,X$\n"
    "46 OPEN #2: \"name=first.txt,replace\", DISPLAY, OUTPUT\n"
    "47 CLOSE #2:\n"
    "50 RINPUT FIELDS \"2,10,CHECK 8,,33;3,10,RADIO 8,1,34;4,10,COMBO 8,,35\": A$,B$,X$\n"
    "60 OPEN #1: \"name=out.txt,replace\", DISPLAY, OUTPUT\n"
    "70 PRINT #1: A$;\"|\";B$;\"|\";X$;\"|\";FKEY\n"
    "80 CLOSE #1:\n"
    "RUN\nSYSTEM 7\n";

struct KeyPartCase {
    const char* name;
    const char* keys;   // xdotool lines after the input started
    const char* written;
};

const KeyPartCase KEY_PART_CASES[] = {
    {"Space on the check box", "xdotool key space\n", "^Paid   |Cash    |red| 33\r\n"},
    {"Space on the radio button", "xdotool key Tab\nsleep 0.3\nxdotool key space\n",
     "Paid    |^Cash   |red| 34\r\n"},
    // Typed ahead: the Space is read once the Tab has taken the input to
    // the radio button, whichever control the toolkit's focus is on.
    {"Tab and Space typed in one burst", "xdotool key --delay 15 Tab space\n", "Paid    |^Cash   |red| 34\r\n"},
    {"an item chosen from the combo's list",
     "xdotool key Tab\nsleep 0.3\nxdotool key Tab\nsleep 0.3\nxdotool key alt+Down\nsleep 1\n"
     "xdotool key Down\nsleep 0.5\nxdotool key Return\n",
     "Paid    |Cash    |green| 35\r\n"},
};

TEST(CheckFields, WithAKeyPartTheChoiceEndsTheInputWithThatKey)
{
    for (const KeyPartCase& c : KEY_PART_CASES) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        EXPECT_EQ(runWithKeys(dir, KEY_PART_PROGRAM, waitFor("first.txt") + c.keys), c.written);
    }
}

// With the GUI off, OPTION 41 keeps a check box, a radio button and a
// combo box's text in character cells: each shows its text where the field
// is (the "^" that marks a checked box or the selected button first), and
// the keys answer it as they answer its control with the GUI on. The
// combo's list (its "=" values) has no cells to show in and is left out.
const char* const CELLS_PROGRAM =
    "10 DIM A$*8, B$*8, C$*8, X$*8, L$(3)*8\n"
    "20 LET A$=\"Paid\" : LET B$=\"^Cash\" : LET C$=\"Card\" : LET X$=\"blue\"\n"
    "25 LET L$(1)=\"red\" : LET L$(2)=\"green\" : LET L$(3)=\"blue\"\n"
    "30 PRINT NEWPAGE : PRINT FIELDS \"5,10,COMBO 8,=\": MAT L$\n"
    "40 OPEN #2: \"name=ready.txt,replace\", DISPLAY, OUTPUT : CLOSE #2:\n"
    "50 RINPUT FIELDS \"2,10,CHECK 8;3,10,RADIO 8,1;4,10,RADIO 8,1;5,10,COMBO 8\": A$,B$,C$,X$\n"
    "60 OPEN #1: \"name=result.txt,replace\", DISPLAY, OUTPUT\n"
    "70 PRINT #1: A$;\"|\";B$;\"|\";C$;\"|\";X$;\"|\";FKEY\n"
    "80 CLOSE #1:\n"
    "RUN\nSYSTEM 7\n";

struct CellsCase {
    const char* name;
    const char* keys;                     // typed once the fields show
    std::vector<std::string> shownAfter;  // rows 2 to 5 from column 10 before Enter
    int caretRow, caretColumn;            // where the caret is then (0-based)
    const char* written;
};

const CellsCase CELLS_CASES[] = {
    {"Space checks the box", "k space\n", {"^Paid", "^Cash", "Card", "blue"}, 1, 9,
     "^Paid   |^Cash   |Card    |blue    | 0\r\n"},
    {"Space selects the second radio button and clears the first", "k Tab\nk Tab\nk space\n",
     {"Paid", "Cash", "^Card", "blue"}, 3, 9, "Paid    |Cash    |^Card   |blue    | 0\r\n"},
    {"the combo's text typed", "k Tab\nk Tab\nk Tab\nty gr\n", {"Paid", "^Cash", "Card", "grue"}, 4, 11,
     "Paid    |^Cash   |Card    |grue    | 0\r\n"},
};

// The console's cells with the four fields' texts from row 2, column 10.
ConsoleCells fieldCells(const std::vector<std::string>& texts, int caretRow, int caretColumn)
{
    ConsoleCells cells;
    cells.text.assign(1, "");
    for (const std::string& text : texts)
        cells.text.push_back(std::string(9, ' ') + text);
    cells.caretRow = caretRow;
    cells.caretColumn = caretColumn;
    return cells;
}

TEST(CheckFields, WithTheGuiOffOption41ShowsTheFieldsInCellsAndTheKeysAnswerThem)
{
    for (const CellsCase& c : CELLS_CASES) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::map<std::string, ConsoleCells> expected = {
            {"before", fieldCells({"Paid", "^Cash", "Card", "blue"}, 1, 9)},
            {"after", fieldCells(c.shownAfter, c.caretRow, c.caretColumn)},
        };
        std::map<std::string, std::string> differences;
        auto look = [&](const std::string& name, const WindowShot& shot) -> std::string {
            differences[name] = compareConsoleCells(shot, expected.at(name));
            return differences[name].empty() ? "1 1" : "";
        };
        const std::string keys = std::string("look before\n") + c.keys + "sleep 0.5\nlook after\nk Return\n";
        EXPECT_EQ(runProgramTyped(dir, "GUI OFF\nOPTION 41\nDATAHILITE OFF\n", CELLS_PROGRAM, keys, "^Zolvane", look),
                  7)
            << readFile(dir.file("out.txt"));
        EXPECT_EQ(differences["before"], "") << "the fields as the program shows them";
        EXPECT_EQ(differences["after"], "") << "the fields after the keys";
        EXPECT_EQ(readFile(dir.file("result.txt")), c.written);
    }
}

// A check box's or a radio button's field counts as changed when Space or
// a click changes its state, with the GUI on as with it off: a CHGEXIT field
// (E) that the change made ends the input on its next movement, which with
// the GUI on is the change's own key (FKEY 205) and with it off (where
// Space ends nothing and a click on the cells only takes the input there)
// the Tab typed after it. Without E the input goes on: Tab, then Enter.
// Each row's input starts on the field acted on; CURFLD and FKEY tell where
// and how it ended.
struct ChangeRow {
    const char* kind;
    const char* way;
    const char* fields;   // the input's fields, for C$, R1$, R2$ in that order of the variables
    const char* guiOnKeys;
    const char* guiOnWritten;
    const char* guiOffKeys;
    const char* guiOffWritten;
};

#define CHECK_FIRST(e) "6,2,CHECK 8" e ";7,2,RADIO 8,1;8,2,RADIO 8,1;3,2,C 10;4,2,C 10\": C$, R1$, R2$, A$, B$"
#define SECOND_RADIO_FIRST(e) "8,2,RADIO 8,1" e ";7,2,RADIO 8,1;6,2,CHECK 8;3,2,C 10;4,2,C 10\": R2$, R1$, C$, A$, B$"
#define FIRST_RADIO_FIRST(e) "7,2,RADIO 8,1" e ";8,2,RADIO 8,1;6,2,CHECK 8;3,2,C 10;4,2,C 10\": R1$, R2$, C$, A$, B$"
#define ON_TAB_ENTER "k Tab\nk Return\n"

const ChangeRow CHANGE_ROWS[] = {
    {"check box, CHGEXIT", "Space", CHECK_FIRST(",E"), "k space\n", "^Paid/^Cash/Card/1| 205", "k space\nk Tab\n",
     "^Paid/^Cash/Card/1| 110"},
    {"check box", "Space", CHECK_FIRST(""), "k space\n" ON_TAB_ENTER, "^Paid/^Cash/Card/2| 0",
     "k space\n" ON_TAB_ENTER, "^Paid/^Cash/Card/2| 0"},
    {"check box, CHGEXIT", "click", CHECK_FIRST(",E"), "at cell_6_3\n", "^Paid/^Cash/Card/1| 205",
     "at cell_6_3\n" ON_TAB_ENTER, "Paid/^Cash/Card/2| 0"},
    {"check box", "click", CHECK_FIRST(""), "at cell_6_3\n" ON_TAB_ENTER, "^Paid/^Cash/Card/2| 0",
     "at cell_6_3\n" ON_TAB_ENTER, "Paid/^Cash/Card/2| 0"},
    {"radio button, CHGEXIT", "Space", SECOND_RADIO_FIRST("E"), "k space\n", "Paid/Cash/^Card/1| 205",
     "k space\nk Tab\n", "Paid/Cash/^Card/1| 110"},
    {"radio button", "Space", SECOND_RADIO_FIRST(""), "k space\n" ON_TAB_ENTER, "Paid/Cash/^Card/2| 0",
     "k space\n" ON_TAB_ENTER, "Paid/Cash/^Card/2| 0"},
    {"radio button, CHGEXIT", "click", SECOND_RADIO_FIRST("E"), "at cell_8_3\n", "Paid/Cash/^Card/1| 205",
     "at cell_8_3\n" ON_TAB_ENTER, "Paid/^Cash/Card/2| 0"},
    {"radio button", "click", SECOND_RADIO_FIRST(""), "at cell_8_3\n" ON_TAB_ENTER, "Paid/Cash/^Card/2| 0",
     "at cell_8_3\n" ON_TAB_ENTER, "Paid/^Cash/Card/2| 0"},
    // Space on the button already selected changes nothing.
    {"radio button already selected, CHGEXIT", "Space", FIRST_RADIO_FIRST("E"), "k space\n" ON_TAB_ENTER,
     "Paid/^Cash/Card/2| 0", "k space\n" ON_TAB_ENTER, "Paid/^Cash/Card/2| 0"},
    // The first button chosen, then the second: the first's variable, stored
    // when it was chosen, follows the choice that cleared it.
    {"radio button, then the other", "Space, Tab, Space", SECOND_RADIO_FIRST(""), "k space\nk Tab\nk space\nk Return\n",
     "Paid/^Cash/Card/2| 0", "k space\nk Tab\nk space\nk Return\n", "Paid/^Cash/Card/2| 0"},
};

// Runs every row in one zvcombined, each after a cleared screen, and
// compares what each wrote.
void runChangeRows(bool guiOn)
{
    const size_t count = sizeof CHANGE_ROWS / sizeof CHANGE_ROWS[0];
    std::string program = "10 DIM A$*10, B$*10, C$*8, R1$*8, R2$*8\n"
                          "20 OPEN #1: \"NAME=table.txt,REPLACE\", DISPLAY, OUTPUT\n" +
                          readyLine(30);
    // Each row's input once ready<N>.txt is there; a row whose input did not
    // end is ended with Escape, so that the next one runs.
    std::string keys = "xdotool keyup ctrl shift alt\n"
                       "k() { xdotool key \"$1\"; }\n"
                       "at() { look $1; xdotool mousemove --window $w $X $Y click 1; sleep 0.4; }\n"
                       "ready() { for i in $(seq 1 300); do [ -f ready$1.txt ] && return 0; sleep 0.1; done; "
                       "return 1; }\n";
    auto waitRow = [&](size_t n) {
        const std::string next = std::to_string(n);
        keys += "ready " + next + " || { xdotool key Escape; ready " + next + "; }\nrm -f ready" + next +
                ".txt\nsleep 1\n";
    };
    for (size_t n = 0; n <= count; n++) {
        const int line = 100 + static_cast<int>(n) * 100;
        const std::string ready =
            " OPEN #2: \"NAME=ready" + std::to_string(n) + ".txt,REPLACE\", DISPLAY, OUTPUT : CLOSE #2:\n";
        waitRow(n);
        if (n == count) {
            program += std::to_string(line) + ready + std::to_string(line + 10) + " CLOSE #1:\n";
            break;
        }
        const ChangeRow& row = CHANGE_ROWS[n];
        program += std::to_string(line) + " PRINT NEWPAGE\n" + std::to_string(line + 10) +
                   " LET A$=\"abcdef\" : LET B$=\"\" : LET C$=\"Paid\" : LET R1$=\"^Cash\" : LET R2$=\"Card\"\n" +
                   std::to_string(line + 20) + ready + std::to_string(line + 30) + " RINPUT FIELDS \"" + row.fields +
                   "\n" + std::to_string(line + 40) + " PRINT #1: \"" + std::to_string(n) +
                   "|\";RTRM$(C$)&\"/\"&RTRM$(R1$)&\"/\"&RTRM$(R2$)&\"/\"&STR$(CURFLD);\"|\";FKEY\n";
        keys += guiOn ? row.guiOnKeys : row.guiOffKeys;
    }
    program += "RUN\nSYSTEM 7\n";
    TempDir dir;
    const std::string configuration = guiOn ? "" : "GUI OFF\nOPTION 41\n";
    EXPECT_EQ(runProgramTyped(dir, configuration, program, keys, "^Zolvane", pointOf), 7)
        << readFile(dir.file("out.txt"));
    const std::vector<std::string> written = numberedRowsWritten(dir.file("table.txt"), count);
    for (size_t n = 0; n < count; n++) {
        const ChangeRow& row = CHANGE_ROWS[n];
        EXPECT_EQ(written[n], guiOn ? row.guiOnWritten : row.guiOffWritten) << row.kind << ": " << row.way;
    }
}

TEST(CheckFields, ASpaceOrAClickThatChangesTheStateMarksTheFieldChangedWithTheGuiOn)
{
    runChangeRows(true);
}

TEST(CheckFields, ASpaceOrAClickThatChangesTheStateMarksTheFieldChangedWithTheGuiOff)
{
    runChangeRows(false);
}

// With the GUI off under OPTION 41, an INPUT FIELDS whose only field is
// left out (a LIST, a GRID) has nothing to wait for: it ends at once as
// Enter ends an input, and FKEY reads 0, not the F5 that ended the input
// before it. One row a kind, in one run; then a left-out field before a
// text field, where the input goes on to the text field.
TEST(LeftOutFields, AnInputOfLeftOutFieldsAloneEndsAtOnceWithFkey0)
{
    const char* const kinds[] = {"LIST 3/20,ROWSUB,SEL", "GRID 3/20,ROWSUB,SEL"};
    std::string program = "10 DIM A$*5, S(3)\n";
    std::string keys;
    int line = 100;
    for (const char* kind : kinds) {
        const std::string mark = "before" + std::to_string(line) + ".txt";
        program += std::to_string(line) + " OPEN #2: \"NAME=" + mark +
                   ",REPLACE\", DISPLAY, OUTPUT : CLOSE #2:\n" + std::to_string(line + 10) +
                   " INPUT FIELDS \"2,2,C 5\": A$\n" + std::to_string(line + 20) + " LET F1 = FKEY\n" +
                   std::to_string(line + 30) + " INPUT FIELDS \"4,2," + kind + "\": MAT S\n" +
                   std::to_string(line + 40) + " PRINT #1: STR$(F1)&\"/\"&STR$(FKEY)\n";
        keys += "for i in $(seq 1 600); do [ -f " + mark + " ] && break; sleep 0.1; done\nk F5\n";
        line += 100;
    }
    // A left-out field before another: the input goes on to that one.
    program += std::to_string(line) + " OPEN #2: \"NAME=last.txt,REPLACE\", DISPLAY, OUTPUT : CLOSE #2:\n" +
               std::to_string(line + 10) + " INPUT FIELDS \"4,2,LIST 3/20,ROWSUB,SEL;8,2,C 5\": MAT S, A$\n" +
               std::to_string(line + 20) + " PRINT #1: A$\n";
    keys += "for i in $(seq 1 600); do [ -f last.txt ] && break; sleep 0.1; done\nty xy\nk Return\n";
    program = "5 OPEN #1: \"NAME=result.txt,REPLACE\", DISPLAY, OUTPUT\n" + readyLine(6) + program +
              std::to_string(line + 30) + " CLOSE #1:\nRUN\nSYSTEM 7\n";
    TempDir dir;
    EXPECT_EQ(runProgramTyped(dir, "GUI OFF\nOPTION 41\n", program, keys), 7) << readFile(dir.file("out.txt"));
    EXPECT_EQ(fileExists(dir.file("result.txt")) ? readFile(dir.file("result.txt")) : "", "5/0\r\n5/0\r\nxy\r\n");
}


// The cell area of a shot of the main window with the GUI off: below the
// menu bar, 24 rows of 80 cells from the first row whose left pixel has
// the console's dark colours, as far down and across as they go there.
struct CellArea {
    int top = 0, cellWidth = 0, cellHeight = 0;
};

bool consoleDark(uint32_t p)
{
    return (p >> 16 & 0xFF) <= 192 && (p >> 8 & 0xFF) <= 192 && (p & 0xFF) <= 192;
}

CellArea cellAreaOf(const WindowShot& shot)
{
    CellArea area;
    while (area.top < shot.height && !consoleDark(shot.pixel(0, area.top)))
        area.top++;
    int across = 0, down = 0;
    while (across < shot.width && consoleDark(shot.pixel(across, area.top)))
        across++;
    while (area.top + down < shot.height && consoleDark(shot.pixel(0, area.top + down)))
        down++;
    area.cellWidth = across / 80;
    area.cellHeight = down / 24;
    return area;
}

// Whether every pixel of the cells (rows and columns from 0, last ones
// included) is the colour.
bool cellsAllOf(const WindowShot& shot, const CellArea& area, int top, int left, int bottom, int right, uint32_t colour)
{
    for (int y = area.top + top * area.cellHeight; y < area.top + (bottom + 1) * area.cellHeight; y++)
        for (int x = left * area.cellWidth; x < (right + 1) * area.cellWidth; x++)
            if (shot.pixel(x, y) != colour)
                return false;
    return true;
}

// With the GUI off under OPTION 41, a tab page opened behind another and
// holding a LIST, a label and a C field, its window opened without colours
// of its own: turned to and read from, the page shows the screen's own
// ground where the list (left out) and its blank cells lie, as a LIST left
// out elsewhere shows nothing, and its label and C field stand out on it.
TEST(LeftOutFields, ATabPageHoldingALeftOutListShowsItsFieldsOnTheScreensGround)
{
    const std::string program =
        "10 DIM H$(2)*8, W(2), F$(2)*8, N$(20)*8, P(20), A$*10\n"
        "20 H$(1)=\"Name\" : H$(2)=\"Price\" : W(1)=10 : W(2)=8 : F$(1)=\"C 8\" : F$(2)=\"N 6.2\"\n"
        "30 FOR I=1 TO 20 : N$(I)=\"R\"&STR$(I) : P(I)=2.25 : NEXT I\n"
        "35 PRINT NEWPAGE\n"
        "40 OPEN #3: \"SROW=3,SCOL=2,ROWS=16,COLS=60,TAB=One\", DISPLAY, OUTPUT\n"
        "50 OPEN #4: \"SROW=3,SCOL=2,ROWS=16,COLS=60,TAB=Two\", DISPLAY, OUTPUT\n"
        "60 PRINT #4, FIELDS \"2,2,LIST 10/40,HEADERS\": (MAT H$, MAT W, MAT F$)\n"
        "70 PRINT #4, FIELDS \"2,2,LIST 10/40,=\": (MAT N$, MAT P)\n"
        "75 PRINT #4, FIELDS \"14,2,C 10\": \"Item:\"\n"
        "80 LET A$=\"hello\" : LET T=CURTAB(4)\n" +
        readyLine(85) +
        "90 RINPUT #4, FIELDS \"14,14,C 10\": A$\n"
        "100 OPEN #1: \"NAME=result.txt,REPLACE\", DISPLAY, OUTPUT : PRINT #1: A$;\"|\";CURTAB(3) : CLOSE #1:\n"
        "RUN\nSYSTEM 7\n";
    // The page's cells are rows 2 to 17, columns 1 to 60 of the screen
    // (from 0): the list's rows 3 to 12, columns 2 to 41; the label's and
    // the field's row 15, columns 2 to 11 and 14 to 23.
    std::string seen = "the window was not looked at";
    auto look = [&](const std::string&, const WindowShot& shot) -> std::string {
        const CellArea area = cellAreaOf(shot);
        if (area.cellWidth <= 0 || area.cellHeight <= 0) {
            seen = "no cell area";
            return "";
        }
        const uint32_t ground = shot.pixel(70 * area.cellWidth, area.top + 22 * area.cellHeight);
        if (!cellsAllOf(shot, area, 3, 2, 12, 41, ground))
            seen = "the list's cells are not the screen's ground";
        else if (!cellsAllOf(shot, area, 16, 1, 17, 60, ground) || !cellsAllOf(shot, area, 2, 1, 2, 60, ground))
            seen = "the page's blank rows are not the screen's ground";
        else if (cellsAllOf(shot, area, 15, 2, 15, 11, ground))
            seen = "the label does not show";
        else if (cellsAllOf(shot, area, 15, 14, 15, 23, ground))
            seen = "the C field does not show";
        else
            seen = "";
        return seen.empty() ? "1 1" : "";
    };
    TempDir dir;
    EXPECT_EQ(runProgramTyped(dir, "GUI OFF\nOPTION 41\nDATAHILITE OFF\n", program,
                              "look page\n/usr/bin/import -window root shot.png\nk Return\n", "^Zolvane", look),
              7)
        << readFile(dir.file("out.txt"));
    EXPECT_EQ(seen, "");
    EXPECT_EQ(fileExists(dir.file("result.txt")) ? readFile(dir.file("result.txt")) : "", "hello     | 4\r\n");
    keepShotOnFailure(dir, "LeftOutFields.TabPage");
}

}  // namespace

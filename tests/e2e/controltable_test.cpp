// controltable_test.cpp - one table of the screen's control kinds (text box,
// label, button, check box, radio button, combo box, LIST, GRID, line
// drawing, tab page, menu) by the keys and clicks the user gives them, each
// row read back by the program (the field's value, the LIST's or GRID's
// selection or cell, FKEY). The rows run one after the other in one
// zvcombined, on its real window: the keys go to the focused window without
// a first click, the clicks land where a grab of the window shows the cells.
// The table runs with the GUI on, and with it off for the kinds that the
// character screen has.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "support/testsupport.h"
#include "support/typedsession.h"
#include "support/cellpoints.h"
#include "support/windowshot.h"

namespace {

// One row: the screen the program shows (statements, one a line, after a
// cleared screen), the input statement, what the program writes of it (an
// expression of PRINT #1), the user's keys and clicks (shell lines: "k KEY"
// presses a key, "ty TEXT" types, "at NAME" clicks where the look NAME
// answers, "ctrlat NAME" the same with Ctrl held, "twiceat NAME" a double
// click) and what the program must write.
struct ControlRow {
    const char* kind;
    const char* action;
    const char* screen;
    const char* input;
    const char* written;
    const char* keys;
    const char* expected;
    bool guiOff;   // the row runs with the GUI off too
};

// The variables every row may use: text fields A$ and B$, a check box C$,
// radio buttons R1$ and R2$, a combo X$ with its list L$, a LIST or GRID of
// 20 rows (names N$, amounts M) with headings H$, widths W and formats F$,
// its read-back S (rows) or G$ (cells).
const char* const PROGRAM_HEAD =
    "10 DIM A$*10, B$*10, C$*8, R1$*8, R2$*8, X$*8, L$(3)*8, H$(2)*8, W(2), F$(2)*8, N$(20)*8, M(20)\n"
    "20 DIM S(3), G$(3)*8, T$(3)*12, D$(3)*8, U$(3)*8\n"
    "30 H$(1)=\"Name\" : H$(2)=\"Amount\" : W(1)=10 : W(2)=8 : F$(1)=\"C 8\" : F$(2)=\"N 6\"\n"
    "40 FOR I=1 TO 20 : N$(I)=\"R\"&STR$(I) : M(I)=I*10 : NEXT I\n"
    "50 L$(1)=\"red\" : L$(2)=\"green\" : L$(3)=\"blue\"\n"
    "60 OPEN #1: \"NAME=table.txt,REPLACE\", DISPLAY, OUTPUT\n";

// Statements that put a LIST or a GRID of the 20 rows at row 2, column 2,
// 6 rows high (5 rows of data under the headings) and 30 columns wide.
#define MULTI(kind)                                                                                      \
    "PRINT FIELDS \"2,2," kind " 6/30,HEADERS\": (MAT H$, MAT W, MAT F$)\n"                               \
    "PRINT FIELDS \"2,2," kind " 6/30,=\": (MAT N$, MAT M)\n"                                             \
    "FOR I=1 TO 3 : S(I)=0 : G$(I)=\"\" : NEXT I\n"
#define LIST_SCREEN MULTI("LIST")
#define GRID_SCREEN MULTI("GRID")
#define LIST_SEL "INPUT FIELDS \"2,2,LIST 6/30,ROWSUB,SEL\": MAT S"
#define LIST_ROWS "S(1);S(2);S(3)"
#define GRID_CUR "INPUT FIELDS \"2,2,GRID 6/30,CELL,CUR\": MAT G$"
#define GRID_CHG "INPUT FIELDS \"2,2,GRID 6/30,CELL,CHG\": MAT G$"
#define GRID_CELLS "G$(1)&\"/\"&G$(2)"
// Two text boxes at rows 3 and 4.
#define TEXTS "A$=\"abcdef\" : B$=\"\"\n"
#define TEXT_INPUT "RINPUT FIELDS \"3,2,C 10;4,2,C 10\": A$, B$"
#define TEXT_VALUES "RTRM$(A$)&\"/\"&RTRM$(B$)&\"/\"&STR$(CURFLD)"
#define CHECKS "C$=\"Paid\" : R1$=\"^Cash\" : R2$=\"Card\"\n"
#define CHECK_INPUT "RINPUT FIELDS \"3,2,CHECK 8;4,2,RADIO 8,1;5,2,RADIO 8,1\": C$, R1$, R2$"
#define CHECK_VALUES "RTRM$(C$)&\"/\"&RTRM$(R1$)&\"/\"&RTRM$(R2$)"
#define COMBO_SCREEN "PRINT FIELDS \"3,2,COMBO 8,=\": MAT L$\nX$=\"red\"\n"
#define COMBO_INPUT "RINPUT FIELDS \"3,2,COMBO 8\": X$"

const ControlRow ROWS[] = {
    // The text box: typed text, the editing keys, the moves between fields.
    {"text", "typed over with End, Backspace, Home, Delete, then Enter", TEXTS, TEXT_INPUT, TEXT_VALUES,
     "k End\nk BackSpace\nk Home\nk Delete\nk End\nty Z\nk Return\n", "bcdeZ//1| 0", true},
    {"text", "Tab to the second field, typed, Enter", TEXTS, TEXT_INPUT, TEXT_VALUES, "k Tab\nty xy\nk Return\n",
     "abcdef/xy/2| 0", true},
    {"text", "Down to the second field, Up back, Enter", TEXTS, TEXT_INPUT, TEXT_VALUES,
     "k Down\nty q\nk Up\nk Return\n", "abcdef/q/1| 0", true},
    {"text", "Escape", TEXTS, TEXT_INPUT, TEXT_VALUES, "k Escape\n", "abcdef//1| 99", true},
    {"text", "F2", TEXTS, TEXT_INPUT, TEXT_VALUES, "k F2\n", "abcdef//1| 2", true},
    {"text", "Page Down", TEXTS, TEXT_INPUT, TEXT_VALUES, "k Next\n", "abcdef//1| 91", true},
    {"text", "click on the second field, typed, Enter", TEXTS, TEXT_INPUT, TEXT_VALUES,
     "at cell_4_3\nty k\nk Return\n", "abcdef/k/2| 0", true},
    // A label takes no input: a click on it leaves the input where it was.
    {"label", "click, then typed and Enter", TEXTS "PRINT FIELDS \"6,2,C 10\": \"Label\"\n", TEXT_INPUT,
     TEXT_VALUES, "at cell_6_3\nk End\nty g\nk Return\n", "abcdefg//1| 0", true},
    // A button: its click is its key.
    {"button", "click", TEXTS "PRINT FIELDS \"6,2,C 8,,B12\": \"Save\"\n", TEXT_INPUT, TEXT_VALUES,
     "at cell_6_4\n", "abcdef//1| 12", true},
    // Check box and radio buttons: Space and clicks change them. Without a
    // key part the change (FKEY 205) takes the input to the control's field
    // and the input goes on there; an EXIT field (X) that is edited ends it
    // with FKEY 205, a field with a key part with its key.
    {"check", "Space, Enter", CHECKS, CHECK_INPUT, CHECK_VALUES, "k space\nk Return\n", "^Paid/^Cash/Card| 0", false},
    {"check", "Space twice, Enter", CHECKS, CHECK_INPUT, CHECK_VALUES, "k space\nk space\nk Return\n",
     "Paid/^Cash/Card| 0", false},
    {"check", "click, Enter", CHECKS, CHECK_INPUT, CHECK_VALUES, "at cell_3_3\nk Return\n",
     "^Paid/^Cash/Card| 0", false},
    {"check", "click while a text box is edited, typed, Enter", TEXTS "C$=\"Paid\"\n",
     "RINPUT FIELDS \"3,2,C 10;5,2,CHECK 8\": A$, C$", "RTRM$(A$)&\"/\"&RTRM$(C$)&\"/\"&STR$(CURFLD)",
     "at cell_5_3\nty z\nk Return\n", "abcdef/^Paid/2| 0", false},
    {"check", "Space on an EXIT field", CHECKS, "RINPUT FIELDS \"3,2,CHECK 8,X\": C$", "RTRM$(C$)", "k space\n",
     "^Paid| 205", false},
    {"check", "click on an EXIT field", CHECKS, "RINPUT FIELDS \"3,2,CHECK 8,X\": C$", "RTRM$(C$)", "at cell_3_3\n",
     "^Paid| 205", false},
    // (A field with a key part stands where no other row's field does: a
    // field without one on its cells would take its key.)
    {"check", "click on one with a key part", CHECKS, "RINPUT FIELDS \"7,2,CHECK 8,,33\": C$", "RTRM$(C$)",
     "at cell_7_3\n", "^Paid| 33", false},
    {"check", "Space on one with a key part", "C$=\"^Paid\"\n", "RINPUT FIELDS \"7,2,CHECK 8,,33\": C$",
     "RTRM$(C$)", "k space\n", "Paid| 33", false},
    {"radio", "Tab twice, Space, Enter", CHECKS, CHECK_INPUT, CHECK_VALUES,
     "k Tab\nsleep 0.5\nk Tab\nsleep 0.5\nk space\nk Return\n", "Paid/Cash/^Card| 0", false},
    {"radio", "click, Enter", CHECKS, CHECK_INPUT, CHECK_VALUES, "at cell_5_3\nk Return\n",
     "Paid/Cash/^Card| 0", false},
    {"radio", "click on an EXIT field", CHECKS,
     "RINPUT FIELDS \"4,2,RADIO 8,1X;5,2,RADIO 8,1X\": R1$, R2$", "RTRM$(R1$)&\"/\"&RTRM$(R2$)",
     "at cell_5_3\n", "Cash/^Card| 205", false},
    // The combo box: typed text, or an item of its list, chosen by keys
    // (Alt+Down, Down, Enter) or by clicks (on its button, then on the
    // item). A chosen item takes the field's length: a shorter one is
    // padded with blanks (the x typed after it finds no room; a G field's
    // variable drops the blanks again), a longer one (the list's item cut
    // to the field under ON SOFLOW IGNORE) cut. Without a key part the
    // input goes on in the combo; an EXIT field (X), or a CHGEXIT field (E)
    // that the choice changed, ends with FKEY 208, a field with a key part
    // with its key.
    {"combo", "typed over, Enter", COMBO_SCREEN, COMBO_INPUT, "X$", "k End\nk BackSpace\nk BackSpace\nk BackSpace\n"
     "ty gr\nk Return\n", "gr| 0", false},
    {"combo", "keys choose a shorter item, End, x typed, Enter", COMBO_SCREEN, COMBO_INPUT,
     "X$&\"/\"&STR$(LEN(X$))", "k alt+Down\nsleep 1\nk Down\nk Return\nsleep 0.5\nk End\nty x\nk Return\n",
     "green/5| 0", false},
    {"combo", "clicks choose a shorter item, Enter", COMBO_SCREEN, COMBO_INPUT, "X$",
     "dropat button_3\npick 2\nk Return\n", "blue| 0", false},
    {"combo", "keys choose a longer item, Enter",
     "ON SOFLOW IGNORE\nT$(1)=\"red\" : T$(2)=\"turquoise\" : T$(3)=\"blue\"\n"
     "PRINT FIELDS \"3,2,COMBO 8,=\": MAT T$\nX$=\"red\"\n",
     COMBO_INPUT, "X$", "k alt+Down\nsleep 1\nk Down\nk Return\nsleep 0.5\nk Return\n", "turquois| 0", false},
    {"combo", "keys choose an item on an EXIT field", COMBO_SCREEN, "RINPUT FIELDS \"3,2,COMBO 8,X\": X$", "X$",
     "k alt+Down\nsleep 1\nk Down\nk Return\n", "green| 208", false},
    {"combo", "clicks choose an item on an EXIT field", COMBO_SCREEN, "RINPUT FIELDS \"3,2,COMBO 8,X\": X$", "X$",
     "dropat button_3\npick 1\n", "green| 208", false},
    {"combo", "keys choose an item on a CHGEXIT field", COMBO_SCREEN, "RINPUT FIELDS \"3,2,COMBO 8,E\": X$", "X$",
     "k alt+Down\nsleep 1\nk Down\nk Return\n", "green| 208", false},
    {"combo", "keys choose an item on one with a key part",
     "PRINT FIELDS \"7,2,COMBO 8,=\": MAT L$\nX$=\"red\"\n", "RINPUT FIELDS \"7,2,COMBO 8,,6\": X$", "X$",
     "k alt+Down\nsleep 1\nk Down\nk Return\n", "green| 6", false},
    {"combo", "Escape", COMBO_SCREEN, COMBO_INPUT, "X$", "k Escape\n", "red| 99", false},
    // The LIST: Space marks and unmarks the current row, the moves keep the
    // marks, clicks select; the program reads the rows back with SEL.
    {"LIST", "Down Space Down Down Space Enter", LIST_SCREEN, LIST_SEL, LIST_ROWS,
     "k Down\nk space\nk Down\nk Down\nk space\nk Return\n", " 2  4  0 | 0", false},
    {"LIST", "Down Down Enter", LIST_SCREEN, LIST_SEL, LIST_ROWS, "k Down\nk Down\nk Return\n", " 3  0  0 | 0",
     false},
    {"LIST", "Space Space on the first row, Enter", LIST_SCREEN, LIST_SEL, LIST_ROWS,
     "k space\nk space\nk Return\n", " 0  0  0 | 0", false},
    {"LIST", "Space Down Space Up Space Enter", LIST_SCREEN, LIST_SEL, LIST_ROWS,
     "k space\nk Down\nk space\nk Up\nk space\nk Return\n", " 2  0  0 | 0", false},
    {"LIST", "Down Space Page Down Space Enter", LIST_SCREEN, LIST_SEL, LIST_ROWS,
     "k Down\nk space\nk Next\nk space\nk Return\n", " 2  7  0 | 0", false},
    {"LIST", "End Space Home Space Page Up Enter", LIST_SCREEN, LIST_SEL, LIST_ROWS,
     "k End\nk space\nk Home\nk space\nk Prior\nk Return\n", " 1  20  0 | 0", false},
    {"LIST", "Shift+Down twice, Enter", LIST_SCREEN, LIST_SEL, LIST_ROWS,
     "k shift+Down\nk shift+Down\nk Return\n", " 1  2  3 | 0", false},
    {"LIST", "a letter, Enter", LIST_SCREEN, LIST_SEL, LIST_ROWS, "ty x\nk Return\n", " 1  0  0 | 0", false},
    {"LIST", "Escape", LIST_SCREEN, LIST_SEL, LIST_ROWS, "k Escape\n", " 1  0  0 | 99", false},
    {"LIST", "Down, F3", LIST_SCREEN, LIST_SEL, LIST_ROWS, "k Down\nk F3\n", " 2  0  0 | 3", false},
    {"LIST", "click, Ctrl+click, Enter", LIST_SCREEN, LIST_SEL, LIST_ROWS,
     "at row_2_2_1\nctrlat row_2_2_3\nk Return\n", " 2  4  0 | 0", false},
    {"LIST", "click, Space, Enter", LIST_SCREEN, LIST_SEL, LIST_ROWS, "at row_2_2_2\nk space\nk Return\n",
     " 3  0  0 | 0", false},
    {"LIST", "Ctrl+click, Down, Space, Enter", LIST_SCREEN, LIST_SEL, LIST_ROWS,
     "ctrlat row_2_2_2\nk Down\nk space\nk Return\n", " 1  3  4 | 0", false},
    // A double click chooses the row and ends the input (FKEY tells it).
    {"LIST", "double click", LIST_SCREEN, LIST_SEL, LIST_ROWS, "twiceat row_2_2_2\n", " 3  0  0 | 201", false},
    // The marks stay while the program reads the input again.
    {"LIST", "Down Space F5, input again, Down Space Enter", LIST_SCREEN,
     LIST_SEL " : IF FKEY=5 THEN " LIST_SEL, LIST_ROWS, "k Down\nk space\nk F5\nsleep 1\nk Down\nk space\nk Return\n",
     " 2  3  0 | 0", false},
    // The GRID: the moves, editing in place, clicks; CUR and CHG read back.
    {"GRID", "Down Down Enter", GRID_SCREEN, GRID_CUR, GRID_CELLS, "k Down\nk Down\nk Return\n", "R3      /| 0",
     false},
    {"GRID", "Right Down Enter", GRID_SCREEN, "INPUT FIELDS \"2,2,GRID 6/30,SUB,CUR\": MAT S", LIST_ROWS,
     "k Right\nk Down\nk Return\n", " 4  0  0 | 0", false},
    {"GRID", "Page Down, Enter", GRID_SCREEN, GRID_CUR, GRID_CELLS, "k Next\nk Return\n", "R6      /| 0", false},
    {"GRID", "typed over a cell, Enter, Enter", GRID_SCREEN, GRID_CHG, GRID_CELLS,
     "k Down\nty ZZ\nk Return\nk Return\n", "ZZ      /| 0", false},
    {"GRID", "End, typed at the end, Enter, Enter", GRID_SCREEN, GRID_CHG, GRID_CELLS,
     "k End\nty x\nk Return\nk Return\n", "R1x     /| 0", false},
    {"GRID", "click on the third row, Enter", GRID_SCREEN, GRID_CUR, GRID_CELLS, "at row_2_2_2\nk Return\n",
     "R3      /| 0", false},
    {"GRID", "Escape", GRID_SCREEN, GRID_CUR, GRID_CELLS, "k Escape\n", "R1      /| 99", false},
    {"GRID", "F4", GRID_SCREEN, GRID_CUR, GRID_CELLS, "k Down\nk F4\n", "R2      /| 4", false},
    // Tab leaves the GRID for the next field, here the GRID again.
    {"GRID", "Tab, Enter", GRID_SCREEN, GRID_CUR, GRID_CELLS, "k Tab\nk Down\nk Return\n", "R2      /| 0", false},
    // A line drawing takes no input: a click on it leaves the input where
    // it was.
    {"line drawing", "click, then typed and Enter",
     TEXTS "PRINT FIELDS \"8,2,C 10\": CHR$(218)&RPT$(CHR$(196),8)&CHR$(191)\n", TEXT_INPUT, TEXT_VALUES,
     "at cell_8_5\nk End\nty g\nk Return\n", "abcdefg//1| 0", true},
    // Tab pages: Ctrl+Tab picks the next page, which ends the input with 92;
    // CURTAB answers the window of the page picked.
    {"tab", "Ctrl+Tab",
     "OPEN #3: \"SROW=8,SCOL=2,ROWS=5,COLS=30,TAB=One\", DISPLAY, OUTPUT\n"
     "OPEN #4: \"SROW=8,SCOL=2,ROWS=5,COLS=30,TAB=Two\", DISPLAY, OUTPUT\n" TEXTS,
     "RINPUT #3, FIELDS \"2,2,C 10\": A$", "RTRM$(A$)&\"/\"&STR$(CURTAB(3))", "k ctrl+Tab\n", "abcdef/4| 92", false},
    // The menu: Alt and the menu's letter, then the item's letter.
    {"menu", "Alt+F, O",
     "T$(1)=\"&File\" : T$(2)=\"  &Open\" : T$(3)=\"  &Save\" : U$(2)=\"K5\" : U$(3)=\"K6\"\n"
     "DISPLAY MENU: MAT T$, MAT D$, MAT U$\n" TEXTS,
     TEXT_INPUT, TEXT_VALUES "&\"/\"&STR$(MENU)", "k alt+f\nsleep 1\nk o\n", "abcdef//1/2| 5", true},
};

// The program: each row's screen after a cleared one, ready<N>.txt once it
// shows, the input, and the row's line in table.txt ("N|written|FKEY").
std::string tableProgram(const std::vector<size_t>& rows)
{
    std::string program = PROGRAM_HEAD;
    int line = 100;
    auto add = [&](const std::string& statement) { program += std::to_string(line++) + " " + statement + "\n"; };
    for (size_t n = 0; n < rows.size(); n++) {
        const ControlRow& row = ROWS[rows[n]];
        line = 1000 + static_cast<int>(n) * 100;
        add("PRINT NEWPAGE");
        std::istringstream screen(row.screen);
        for (std::string statement; std::getline(screen, statement);)
            add(statement);
        // The harness waits for ready.txt before the first row.
        if (n == 0)
            program += readyLine(line++);
        add("OPEN #2: \"NAME=ready" + std::to_string(n) + ".txt,REPLACE\", DISPLAY, OUTPUT : CLOSE #2:");
        add(std::string(row.input));
        add("PRINT #1: \"" + std::to_string(n) + "|\";" + row.written + ";\"|\";FKEY");
        // A row's windows close before the next row's screen.
        if (std::string(row.screen).find("OPEN #3") != std::string::npos)
            add("CLOSE #3: : CLOSE #4:");
    }
    program += std::to_string(line + 1000) + " CLOSE #1:\n";
    return program + "RUN\nSYSTEM 7\n";
}

// The keys of all rows: each row's once its ready file is there; a row whose
// input did not end is ended with Escape (so that the next row runs). A key
// follows the one before it at once, as a user's typing does: the window
// takes them in order.
std::string tableKeys(const std::vector<size_t>& rows)
{
    std::string keys =
        "xdotool keyup ctrl shift alt\n"
        "k() { xdotool key \"$1\"; }\n"
        "at() { look $1; xdotool mousemove --window $w $X $Y click 1; sleep 0.4; }\n"
        "ctrlat() { look $1; xdotool mousemove --window $w $X $Y keydown ctrl click 1 keyup ctrl; sleep 0.4; }\n"
        "twiceat() { look $1; xdotool mousemove --window $w $X $Y click --repeat 2 --delay 80 1; sleep 0.4; }\n"
        "ready() { for i in $(seq 1 300); do [ -f ready$1.txt ] && return 0; sleep 0.1; done; return 1; }\n"
        // A click that opens a combo box's list (a window of its own: the
        // largest of those shown after the click), then a click on item $1
        // of its three.
        "shown() { xdotool search --onlyvisible --name '' 2>/dev/null | sort; }\n"
        "largest() { b=0; p=; for id in $(comm -13 before.ids after.ids); do "
        "eval $(xdotool getwindowgeometry --shell $id | sed 's/^/P/'); "
        "[ $((PWIDTH * PHEIGHT)) -gt $b ] && { b=$((PWIDTH * PHEIGHT)); p=$id; }; done; }\n"
        "dropat() { shown >before.ids; look $1; xdotool mousemove --window $w $X $Y click 1; p=; "
        "for i in $(seq 1 100); do shown >after.ids; largest; [ $b -gt 400 ] && break; sleep 0.1; done; "
        "sleep 0.5; }\n"
        "pick() { [ -n \"$p\" ] || return 1; eval $(xdotool getwindowgeometry --shell $p | sed 's/^/P/'); "
        "xdotool mousemove $((PX + PWIDTH / 2)) $((PY + PHEIGHT * (2 * $1 + 1) / 6)) click 1; sleep 0.4; }\n";
    for (size_t n = 0; n < rows.size(); n++) {
        const std::string next = std::to_string(n);
        keys += "ready " + next + " || { xdotool key Escape; ready " + next + " || { xdotool key Escape; ready " +
                next + "; }; }\n";
        keys += "rm -f ready" + next + ".txt\nsleep 1\n" + ROWS[rows[n]].keys;
    }
    return keys;
}

// Runs the rows in one zvcombined with the configuration; each row whose
// line differs fails, named with its kind and action.
void runTable(const std::string& configuration, bool guiOff)
{
    std::vector<size_t> rows;
    for (size_t i = 0; i < sizeof ROWS / sizeof ROWS[0]; i++)
        if (!guiOff || ROWS[i].guiOff)
            rows.push_back(i);
    TempDir dir;
    const int code = runProgramTyped(dir, configuration, tableProgram(rows), tableKeys(rows), "^Zolvane", pointOf);
    EXPECT_EQ(code, 7) << readFile(dir.file("out.txt"));
    const std::vector<std::string> written = numberedRowsWritten(dir.file("table.txt"), rows.size());
    for (size_t n = 0; n < rows.size(); n++) {
        const ControlRow& row = ROWS[rows[n]];
        EXPECT_EQ(written[n], row.expected) << row.kind << ": " << row.action;
    }
}

TEST(ControlTable, EachKindByItsKeysAndClicksWithTheGuiOn)
{
    runTable("", false);
}

TEST(ControlTable, EachKindByItsKeysAndClicksWithTheGuiOff)
{
    runTable("GUI OFF\n", true);
}

}  // namespace

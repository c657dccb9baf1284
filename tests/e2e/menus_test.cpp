// The program menu: built from the MENU statement's three string arrays,
// read back, updated and refused by zvrun's screen side; and on the real
// zvcombined, items picked with the mouse and with Alt and the mnemonic
// reach the program as keys, and the end of the program takes the items
// away but for the retained ones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/testsupport.h"
#include "support/typedsession.h"

namespace {

std::string runMenuProgram(const std::string& program)
{
    TempDir dir;
    writeFile(dir.file("p.zv"), program);
    ProcessResult r = runProcess({zvrunPath(), "--rows", "6", dir.file("p.zv")}, dir.path());
    // The console's rows, blank ones left out.
    std::string shown;
    size_t at = 0;
    while (at < r.standardOutput.size()) {
        size_t end = r.standardOutput.find('\n', at);
        if (end == std::string::npos)
            end = r.standardOutput.size();
        if (end > at)
            shown += r.standardOutput.substr(at, end - at) + "\n";
        at = end + 1;
    }
    return shown;
}

// Arrays T$, D$ and S$ of n elements, the assignments, then the MENU statement.
std::string menuProgram(int n, const std::vector<std::string>& assignments, const std::string& after)
{
    std::string program = "10 DIM T$(" + std::to_string(n) + ")*30, D$(" + std::to_string(n) + ")*30, S$(" +
                          std::to_string(n) + ")*30, R$(" + std::to_string(n) + ")*30\n";
    int line = 20;
    for (const std::string& a : assignments) {
        program += std::to_string(line) + " " + a + "\n";
        line += 10;
    }
    program += std::to_string(line) + " DISPLAY MENU: MAT T$, MAT D$, MAT S$\n";
    line += 10;
    program += std::to_string(line) + " " + after + "\n";
    return program;
}

const std::string PRINT_R = "FOR I = 1 TO UDIM(MAT R$) : PRINT R$(I)&\"|\"; : NEXT I : PRINT";

TEST(MenuStatement, ItemsReadBackWithTheirDataAndStatus)
{
    // Status letters: X and C a checked check item, G a radio item, P a
    // disabled one, E with a K part (or the K part alone) sends that key, E
    // alone the EVENT key; R is kept after the end. An empty text ends the
    // menu: the elements after it are no items.
    std::string program = menuProgram(
        9,
        {"T$(1) = \"&File\" : T$(2) = \"  &Open\" : T$(3) = \"  &Save\" : T$(4) = \"&Edit\"",
         "T$(5) = \"  &Copy\" : T$(6) = \"  -\" : T$(7) = \"  &Paste\" : T$(9) = \"Never\"",
         "D$(2) = \"open-data\" : D$(5) = \"copy-data\"",
         "S$(2) = \"XC\" : S$(3) = \"G\" : S$(4) = \"P\" : S$(5) = \"EK5\" : S$(6) = \"K7\" : S$(7) = \"ER\""},
        "INPUT MENU STATUS: MAT R$ : " + PRINT_R +
            " : INPUT MENU DATA: MAT R$ : " + PRINT_R + " : INPUT MENU TEXT: MAT R$ : " + PRINT_R);
    EXPECT_EQ(runMenuProgram(program),
              "|XC|G|P|EKF5|EKF7|ER|||\n"
              "|open-data|||copy-data|||||\n"
              "&File|&Open|&Save|&Edit|&Copy|-|&Paste|||\n"
              "ERR=0 LINE=00000:00 STATUS=READY EXIT=0\n");
}

TEST(MenuStatement, UpdatesReplaceTextsDataAndStatus)
{
    std::string program = menuProgram(
        3, {"T$(1) = \"&File\" : T$(2) = \"  &Open\" : T$(3) = \"  &Save\"", "S$(2) = \"C\""},
        "T$(1) = \"&Datei\" : T$(2) = \"  &Offnen\" : DISPLAY MENU TEXT: MAT T$ : D$(3) = \"save\" : "
        "DISPLAY MENU DATA: MAT D$ : S$(2) = \"XC\" : S$(3) = \"P\" : DISPLAY MENU STATUS: MAT S$ : "
        "INPUT MENU TEXT: MAT R$ : " + PRINT_R + " : INPUT MENU STATUS: MAT R$ : " + PRINT_R +
        " : PRINT MENU$(3); MENU(2); MENU; MENU$");
    EXPECT_EQ(runMenuProgram(program),
              "&Datei|&Offnen|&Save|\n"
              "|XC|P|\n"
              "save 2  2\n"
              "ERR=0 LINE=00000:00 STATUS=READY EXIT=0\n");
}

// Definitions the screen side refuses with 840, and an update without a
// menu (841); a refused definition leaves no menu behind.
TEST(MenuStatement, BadDefinitionsAreRefused)
{
    struct Case {
        const char* name;
        std::string program;
        const char* outcome;
    } cases[] = {
        {"sizes differ",
         "10 DIM T$(3)*9, D$(2)*9, S$(3)*9\n20 T$(1) = \"File\"\n30 DISPLAY MENU: MAT T$, MAT D$, MAT S$\n",
         "ERR=840 LINE=00030:01"},
        {"indentation not a multiple of the first",
         menuProgram(3, {"T$(1) = \"File\" : T$(2) = \"   Open\" : T$(3) = \"  Save\""}, "PRINT \"NO\""),
         "ERR=840 LINE=00030:01"},
        {"a level jumps by two",
         menuProgram(3, {"T$(1) = \"File\" : T$(2) = \"    Open\" : T$(3) = \"            Deep\""}, "PRINT \"NO\""),
         "ERR=840 LINE=00030:01"},
        {"the first item indented", menuProgram(2, {"T$(1) = \"  File\" : T$(2) = \"Edit\""}, "PRINT \"NO\""),
         "ERR=840 LINE=00030:01"},
        {"more items than command ids",
         "10 DIM T$(5002)*4, D$(5002)*4, S$(5002)*4\n20 FOR I = 1 TO 5002 : T$(I) = \"I\" : NEXT I\n"
         "30 DISPLAY MENU: MAT T$, MAT D$, MAT S$\n",
         "ERR=840 LINE=00030:01"},
        {"an update without a menu", "10 DIM T$(2)*9\n20 DISPLAY MENU TEXT: MAT T$\n", "ERR=841 LINE=00020:01"},
        {"an update after a refused definition",
         "10 DIM T$(2)*9, D$(1)*9, S$(2)*9\n20 T$(1) = \"File\"\n30 DISPLAY MENU: MAT T$, MAT D$, MAT S$ ERROR 40\n"
         "40 DISPLAY MENU TEXT: MAT T$\n",
         "ERR=841 LINE=00040:01"},
    };
    for (const Case& c : cases)
        EXPECT_NE(runMenuProgram(c.program).find(c.outcome), std::string::npos) << c.name << "\n"
                                                                                  << runMenuProgram(c.program);
    // 5001 items fit: each has a command id of its own.
    EXPECT_EQ(runMenuProgram("10 DIM T$(5001)*4, D$(5001)*4, S$(5001)*4\n20 FOR I = 1 TO 5001 : T$(I) = \"I\" : NEXT I\n"
                             "30 DISPLAY MENU: MAT T$, MAT D$, MAT S$\n40 PRINT \"OK\"\n"),
              "OK\nERR=0 LINE=00000:00 STATUS=READY EXIT=0\n");
    // Levels one deeper at a time, up to the ninth, are accepted.
    EXPECT_EQ(runMenuProgram(menuProgram(3, {"T$(1) = \"File\" : T$(2) = \"    Open\" : T$(3) = \"        Deep\""},
                                         "PRINT \"OK\"")),
              "OK\nERR=0 LINE=00000:00 STATUS=READY EXIT=0\n");
}

// A bar of a thousand top-level menus asks for a frame wider than the
// toolkit can make: the menus that lie past its widest bar are not shown,
// the program runs on, and the toolkit writes no warning on standard error.
// The program waits a second, so that the frame shows the bar.
TEST(MenuStatement, ABarOfAThousandTopLevelMenusWritesNoToolkitWarning)
{
    TempDir dir;
    const std::string input = "10 DIM T$(1000)*20, D$(1000)*4, S$(1000)*4\n"
                              "20 FOR I = 1 TO 1000 : T$(I) = \"MENU NO \" & STR$(I) : NEXT I\n"
                              "30 DISPLAY MENU: MAT T$, MAT D$, MAT S$\n"
                              "40 LET X = SLEEP(1)\n"
                              "50 INPUT MENU TEXT: MAT T$\n"
                              "60 OPEN #2: \"NAME=out.txt,REPLACE\", DISPLAY, OUTPUT\n"
                              "70 PRINT #2: T$(1); T$(1000)\n"
                              "RUN\nSYSTEM\n";
    ProcessResult r = runZvcombined({}, dir.path(), input);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(readFile(dir.file("out.txt")), "MENU NO 1MENU NO 1000\r\n");
    EXPECT_EQ(r.standardError, "");
}

// On the real zvcombined with its main window showing the character screen:
// a menu bar of three menus; Open picked with the mouse sends F5 (its key
// reads back as the bytes 5 and 0), Copy picked with Alt+E and C sends F7; the program reads its selection and data, then
// renames a menu and reads it back. After the end only the retained item
// and its menu are left for the next program.
TEST(MenuProcess, ItemsPickedWithTheMouseAndTheKeyboardReachTheProgram)
{
    TempDir dir;
    writeFile(dir.file("gui.sys"), "GUI OFF\n");
    writeFile(dir.file("menu.prc"),
              "10 DIM T$(8)*20, D$(8)*20, S$(8)*20, R$(8)*20\n"
              "20 T$(1) = \"&File\" : T$(2) = \"  &Open\" : T$(3) = \"  &Save\"\n"
              "30 T$(4) = \"&Edit\" : T$(5) = \"  &Copy\"\n"
              "40 T$(6) = \"&Tools\" : T$(7) = \"  &Run\" : T$(8) = \"  &Keep\"\n"
              "50 D$(2) = \"open-data\" : D$(5) = \"copy-data\"\n"
              "60 S$(2) = \"K5\" : S$(5) = \"EK7\" : S$(7) = \"C\" : S$(8) = \"R\"\n"
              "70 DISPLAY MENU: MAT T$, MAT D$, MAT S$\n"
              "80 OPEN #1: \"NAME=menu.txt, REPLACE\", DISPLAY, OUTPUT\n"
              "90 PRINT #1: \"READY\"\n"
              // Two keys, each with the item chosen: the key's two bytes.
              "100 FOR J = 1 TO 2\n"
              "110 FOR I = 1 TO 300 : X = SLEEP(0.1) : K$ = KSTAT$ : IF K$ <> \"\" THEN GOTO 130\n"
              "120 NEXT I\n"
              "130 PRINT #1: \"KEY\"; ORD(K$(1:1)); ORD(K$(2:2)); \"ITEM\"; MENU; MENU$\n"
              "135 NEXT J\n"
              "140 T$(1) = \"&Datei\" : DISPLAY MENU TEXT: MAT T$\n"
              "150 INPUT MENU TEXT: MAT R$\n"
              "160 PRINT #1: R$(1); R$(2)\n"
              "170 CLOSE #1:\n"
              "180 END\n");
    // The next program, once the first has ended.
    writeFile(dir.file("after.prc"),
              "CLEAR\n"
              "10 DIM R$(8)*20\n"
              "20 INPUT MENU TEXT: MAT R$\n"
              "30 OPEN #1: \"NAME=after.txt, REPLACE\", DISPLAY, OUTPUT\n"
              "40 FOR I = 1 TO 8 : PRINT #1: R$(I)&\"|\"; : NEXT I\n"
              "50 CLOSE #1:\n"
              "RUN\n"
              "SYSTEM 7\n");
    std::string script = "ZVARGS=-" + dir.file("gui.sys") + "\n" + TYPED_SCRIPT_HEAD +
                         "t 'PROC menu.prc'\nsleep 1\nt RUN\n"
                         "for i in $(seq 1 100); do grep -q READY menu.txt 2>/dev/null && break; sleep 0.1; done\n"
                         "sleep 1\n"
                         // The first menu's title, then its first item, with the mouse.
                         "xdotool mousemove --window $w 22 12 click 1\nsleep 1\n"
                         "xdotool mousemove --window $w 20 37 click 1\nsleep 2\n"
                         "xdotool key alt+e\nsleep 1\nxdotool key c\n"
                         "for i in $(seq 1 100); do grep -q Datei menu.txt 2>/dev/null && break; sleep 0.1; done\n"
                         "t 'PROC after.prc'\n" +
                         TYPED_SCRIPT_TAIL;
    int code = runTyped(dir, script);
    EXPECT_EQ(code, 7) << readFile(dir.file("out.txt"));
    EXPECT_EQ(readFile(dir.file("menu.txt")), "READY\r\nKEY 5  0 ITEM 2 open-data\r\nKEY 7  0 ITEM 5 copy-data\r\n&Datei&Open\r\n");
    EXPECT_EQ(readFile(dir.file("after.txt")), "|||||&Tools||&Keep|\r\n");
}

}  // namespace

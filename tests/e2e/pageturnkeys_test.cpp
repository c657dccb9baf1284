// pageturnkeys_test.cpp - keys typed ahead in one burst into the real
// zvcombined's window while its program turns TAB pages, makes and focuses
// a COMBO and opens a message box between its inputs: every key reaches the
// program's key queue once, in order, and the input running when its turn
// comes, with the GUI on and off, with and without a window manager.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/testsupport.h"
#include "support/typedsession.h"

namespace {

constexpr int ROUNDS = 8;

// Two pages on the same cells. Each round: an input on page Two, page One
// shown by CURTAB, page One's input (the first field a COMBO with the GUI
// on) ended by F5, a Yes/No message box, page One's input again; a line of
// what the round read. The keys of every round are typed ahead at once,
// before the first input reads one.
std::string roundsProgram(const std::string& firstField)
{
    const std::string pageOne = "\"2,2," + firstField + ";3,2,C 8;4,2,C 8\": A$, B$, C$";
    return std::string("10 DIM D$*8, A$*8, B$*8, C$*8, L$(3)*8\n"
           "20 OPEN #3: \"SROW=2,SCOL=2,ROWS=10,COLS=40,TAB=One\", DISPLAY, OUTPUT\n"
           "30 OPEN #4: \"SROW=2,SCOL=2,ROWS=10,COLS=40,TAB=Two\", DISPLAY, OUTPUT\n"
           "40 L$(1)=\"North\" : L$(2)=\"South\" : L$(3)=\"East\"\n") +
           (firstField == "COMBO 8" ? "50 PRINT #3, FIELDS \"2,2,COMBO 8,=\": MAT L$\n" : "") +
           "60 OPEN #9: \"NAME=rounds.txt,REPLACE\", DISPLAY, OUTPUT\n" + readyLine(70) +
           "80 FOR R=1 TO " + std::to_string(ROUNDS) + "\n"
           "90 LET D$=\"\" : RINPUT #4, FIELDS \"2,2,C 8\": D$\n"
           "100 LET T=CURTAB(3,1)\n"
           "110 LET A$=\"North\" : B$=\"\" : C$=\"\"\n"
           "120 RINPUT #3, FIELDS " + pageOne + "\n"
           "130 LET K1=FKEY\n"
           "140 LET M=MSGBOX(\"Save the order?\", \"Order\", \"YN\", \"QST\")\n"
           "150 RINPUT #3, FIELDS " + pageOne + "\n"
           "160 PRINT #9: \"D=\";RTRM$(D$);\" K1=\";K1;\" M=\";M;\" K=\";FKEY;\" F=\";CURFLD;"
           "\" A=\";RTRM$(A$);\" B=\";RTRM$(B$);\" C=\";RTRM$(C$)\n"
           "170 NEXT R\n"
           "180 CLOSE #9:\n"
           "RUN\nSYSTEM 7\n";
}

// What each round reads: x on page Two, F5 ending page One's input, Return
// answering Yes, Tab twice to the third field, chf typed there, Return.
const char* const ROUND_LINE = "D=x K1= 5  M= 2  K= 0  F= 3  A=North B= C=chf\r";
const char* const ROUND_KEYS = "x Return F5 Return Tab Tab c h f Return ";

struct BurstCase {
    const char* name;
    const char* configuration;
    const char* firstField;
};

void PrintTo(const BurstCase& c, std::ostream* os)
{
    *os << c.name;
}

const BurstCase CASES[] = {
    {"GuiOn", "", "COMBO 8"},
    {"GuiOff", "GUI OFF\n", "C 8"},
};

class PageTurnTypedAhead : public ::testing::TestWithParam<BurstCase> {};

// The keys of all rounds go in one burst, 15 ms apart, once the program
// is about to read the first; each round's line tells what its inputs and
// its message box read. Every key is read once, by the input or the box it
// was typed for: a key lost leaves the run waiting for it.
TEST_P(PageTurnTypedAhead, EveryRoundReadsItsOwnKeys)
{
    const BurstCase& c = GetParam();
    std::string keys;
    for (int i = 0; i < ROUNDS; i++)
        keys += ROUND_KEYS;
    TempDir dir;
    const int code = runProgramTyped(dir, c.configuration, roundsProgram(c.firstField),
                                     "xdotool keyup ctrl shift alt\nxdotool key --delay 15 " + keys + "\n");
    EXPECT_EQ(code, 7) << readFile(dir.file("out.txt"));
    const std::vector<std::string> lines =
        splitLines(fileExists(dir.file("rounds.txt")) ? readFile(dir.file("rounds.txt")) : "");
    EXPECT_EQ(lines, std::vector<std::string>(ROUNDS, ROUND_LINE));
}

// A page's input that ended on its COMBO, an input on the other page, then
// the first page's input again: it starts at its first field, where the
// user's keys go, at a person's pace.
TEST_P(PageTurnTypedAhead, APageTurnedToAgainStartsItsInputAtTheFirstField)
{
    const BurstCase& c = GetParam();
    const std::string pageOne =
        std::string("RINPUT #3, FIELDS \"2,2,C 8;3,2,C 8;4,2,") + c.firstField + "\": A$, B$, X$";
    const std::string program =
        "10 DIM A$*8, B$*8, X$*8, D$*8\n"
        "20 OPEN #3: \"SROW=2,SCOL=2,ROWS=10,COLS=40,TAB=One\", DISPLAY, OUTPUT\n"
        "30 OPEN #4: \"SROW=2,SCOL=2,ROWS=10,COLS=40,TAB=Two\", DISPLAY, OUTPUT\n"
        "40 LET X$=\"red\"\n" +
        readyLine(50) + "60 " + pageOne + "\n"
        "70 LET F1=CURFLD\n"
        "80 RINPUT #4, FIELDS \"2,2,C 8\": D$\n"
        "90 " + pageOne + "\n"
        "100 OPEN #9: \"NAME=result.txt,REPLACE\", DISPLAY, OUTPUT\n"
        "110 PRINT #9: \"F1=\";F1;\" A=\";RTRM$(A$);\" X=\";RTRM$(X$);\" D=\";RTRM$(D$);\" F=\";CURFLD;\".\"\n"
        "120 CLOSE #9:\n"
        "RUN\nSYSTEM 7\n";
    TempDir dir;
    const int code = runProgramTyped(dir, c.configuration, program,
                                     "xdotool keyup ctrl shift alt\nk Tab\nk Tab\nk Return\nsleep 1\nk d\nk Return\n"
                                     "sleep 1\nk q\nk Return\n");
    EXPECT_EQ(code, 7) << readFile(dir.file("out.txt"));
    EXPECT_EQ(fileExists(dir.file("result.txt")) ? readFile(dir.file("result.txt")) : "",
              "F1= 3  A=q X=red D=d F= 1 .\r\n");
}

std::string caseName(const ::testing::TestParamInfo<BurstCase>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Burst, PageTurnTypedAhead, ::testing::ValuesIn(CASES), caseName);

}  // namespace

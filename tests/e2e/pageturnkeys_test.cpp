// pageturnkeys_test.cpp - keys typed ahead in one burst into the real
// zvcombined's window while its program turns TAB pages, makes and focuses
// a COMBO, a GRID and a LIST and opens a message box between its inputs:
// every key reaches the program's key queue once, in order, and the input
// running when its turn comes, with the GUI on and off, with and without a
// window manager, on a quiet machine and on one kept busy.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "support/testsupport.h"
#include "support/typedsession.h"

namespace {

constexpr int ROUNDS = 8;

// Two pages on the same cells. Each round: an input on page Two, page One
// shown by CURTAB, page One's input (the first field a COMBO with the GUI
// on) ended by F5, a Yes/No message box, page One's input again; with the
// GUI on then an input on a GRID page and, its page shown by CURTAB, one on
// a LIST page, each moving one row down; a line of what the round read. The
// keys of every round are typed ahead at once, before the first input reads
// one.
std::string roundsProgram(const std::string& firstField, bool gridAndList)
{
    const std::string pageOne = "\"2,2," + firstField + ";3,2,C 8;4,2,C 8\": A$, B$, C$";
    std::string program = std::string("10 DIM D$*8, A$*8, B$*8, C$*8, L$(3)*8, G(1), S(1), N$(20)*8, P(20)\n"
           "20 OPEN #3: \"SROW=2,SCOL=2,ROWS=10,COLS=40,TAB=One\", DISPLAY, OUTPUT\n"
           "30 OPEN #4: \"SROW=2,SCOL=2,ROWS=10,COLS=40,TAB=Two\", DISPLAY, OUTPUT\n"
           "40 L$(1)=\"North\" : L$(2)=\"South\" : L$(3)=\"East\"\n") +
           (firstField == "COMBO 8" ? "50 PRINT #3, FIELDS \"2,2,COMBO 8,=\": MAT L$\n" : "");
    if (gridAndList)
        program += "51 DIM H$(2)*8, W(2), F$(2)*8\n"
                   "52 H$(1)=\"Name\" : H$(2)=\"Count\" : W(1)=10 : W(2)=8 : F$(1)=\"C 8\" : F$(2)=\"N 4\"\n"
                   "53 FOR I=1 TO 20 : N$(I)=\"R\"&STR$(I) : P(I)=I : NEXT I\n"
                   "54 OPEN #5: \"SROW=2,SCOL=2,ROWS=10,COLS=40,TAB=Grid\", DISPLAY, OUTPUT\n"
                   "55 OPEN #6: \"SROW=2,SCOL=2,ROWS=10,COLS=40,TAB=List\", DISPLAY, OUTPUT\n"
                   "56 PRINT #5, FIELDS \"2,2,GRID 6/30,HEADERS\": (MAT H$, MAT W, MAT F$)\n"
                   "57 PRINT #5, FIELDS \"2,2,GRID 6/30,=\": (MAT N$, MAT P)\n"
                   "58 PRINT #6, FIELDS \"2,2,LIST 6/30,HEADERS\": (MAT H$, MAT W, MAT F$)\n"
                   "59 PRINT #6, FIELDS \"2,2,LIST 6/30,=\": (MAT N$, MAT P)\n";
    program += "60 OPEN #9: \"NAME=rounds.txt,REPLACE\", DISPLAY, OUTPUT\n" + readyLine(70) +
           "80 FOR R=1 TO " + std::to_string(ROUNDS) + "\n"
           "90 LET D$=\"\" : RINPUT #4, FIELDS \"2,2,C 8\": D$\n"
           "100 LET T=CURTAB(3,1)\n"
           "110 LET A$=\"North\" : B$=\"\" : C$=\"\"\n"
           "120 RINPUT #3, FIELDS " + pageOne + "\n"
           "130 LET K1=FKEY\n"
           "140 LET M=MSGBOX(\"Save the order?\", \"Order\", \"YN\", \"QST\")\n"
           "150 RINPUT #3, FIELDS " + pageOne + "\n"
           "160 PRINT #9: \"D=\";RTRM$(D$);\" K1=\";K1;\" M=\";M;\" K=\";FKEY;\" F=\";CURFLD;"
           "\" A=\";RTRM$(A$);\" B=\";RTRM$(B$);\" C=\";RTRM$(C$);\n";
    if (gridAndList)
        program += "162 INPUT #5, FIELDS \"2,2,GRID 6/30,ROWSUB,CUR\": MAT G\n"
                   "163 LET T=CURTAB(6,1)\n"
                   "164 INPUT #6, FIELDS \"2,2,LIST 6/30,ROWSUB,CUR\": MAT S\n"
                   "165 PRINT #9: \" G=\";G(1);\" L=\";S(1);\n";
    program += "168 PRINT #9: \"\"\n"
           "170 NEXT R\n"
           "180 CLOSE #9:\n"
           "RUN\nSYSTEM 7\n";
    return program;
}

// What each round reads: x on page Two, F5 ending page One's input, Return
// answering Yes, Tab twice to the third field, chf typed there, Return;
// then Down and Return on the GRID, the same on the LIST: both move one row
// further each round.
const char* const ROUND_LINE = "D=x K1= 5  M= 2  K= 0  F= 3  A=North B= C=chf";
const char* const ROUND_KEYS = "x Return F5 Return Tab Tab c h f Return ";
const char* const GRID_AND_LIST_KEYS = "Down Return Down Return ";

std::string roundLine(int round, bool gridAndList)
{
    std::string line = ROUND_LINE;
    if (gridAndList)
        line += " G= " + std::to_string(round + 1) + "  L= " + std::to_string(round + 1);
    return line + "\r";
}

// As many processes as the machine has processors, each spinning on one,
// for as long as the object lives: a machine kept busy. They end with the
// test (or with its process, should that be killed first).
class Spinners {
public:
    Spinners()
    {
        const long processors = sysconf(_SC_NPROCESSORS_ONLN);
        const pid_t parent = getpid();
        for (long i = 0; i < processors; i++) {
            const pid_t pid = fork();
            if (pid == 0) {
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                if (getppid() != parent)
                    _exit(0);
                volatile unsigned long turns = 0;
                for (;;)
                    turns = turns + 1;
            }
            if (pid > 0)
                pids.push_back(pid);
        }
    }
    ~Spinners()
    {
        for (const pid_t pid : pids)
            kill(pid, SIGKILL);
        for (const pid_t pid : pids)
            waitpid(pid, nullptr, 0);
    }
    Spinners(const Spinners&) = delete;
    Spinners& operator=(const Spinners&) = delete;

private:
    std::vector<pid_t> pids;
};

struct BurstCase {
    const char* name;
    const char* configuration;
    const char* firstField;
    bool gridAndList;   // the rounds go on to a GRID page and a LIST page (GUI on)
};

void PrintTo(const BurstCase& c, std::ostream* os)
{
    *os << c.name;
}

const BurstCase CASES[] = {
    {"GuiOn", "", "COMBO 8", true},
    {"GuiOff", "GUI OFF\n", "C 8", false},
};

class PageTurnTypedAhead : public ::testing::TestWithParam<BurstCase> {};
// The same with every processor of the machine kept busy meanwhile.
class BusyPageTurnTypedAhead : public ::testing::TestWithParam<BurstCase> {};

// The keys of all rounds go in one burst, 15 ms apart, once the program
// is about to read the first; each round's line tells what its inputs and
// its message box read. Every key is read once, by the input or the box it
// was typed for: a key lost leaves the run waiting for it, a key taken by
// another input or the box changes a line.
void expectEveryRoundToReadItsOwnKeys(const BurstCase& c, bool busy)
{
    std::string keys;
    std::vector<std::string> expected;
    for (int i = 0; i < ROUNDS; i++) {
        keys += ROUND_KEYS;
        if (c.gridAndList)
            keys += GRID_AND_LIST_KEYS;
        expected.push_back(roundLine(i + 1, c.gridAndList));
    }
    TempDir dir;
    int code = -1;
    {
        std::optional<Spinners> spinners;
        if (busy)
            spinners.emplace();
        code = runProgramTyped(dir, c.configuration, roundsProgram(c.firstField, c.gridAndList),
                               "xdotool keyup ctrl shift alt\nxdotool key --delay 15 " + keys + "\n");
    }
    EXPECT_EQ(code, 7) << readFile(dir.file("out.txt"));
    const std::vector<std::string> lines =
        splitLines(fileExists(dir.file("rounds.txt")) ? readFile(dir.file("rounds.txt")) : "");
    EXPECT_EQ(lines, expected);
}

TEST_P(PageTurnTypedAhead, EveryRoundReadsItsOwnKeys)
{
    expectEveryRoundToReadItsOwnKeys(GetParam(), false);
}

// Run on asking (ZV_BUSY_TESTS=1): its spinning processes would slow every
// other test of the whole run beside it.
TEST_P(BusyPageTurnTypedAhead, EveryRoundReadsItsOwnKeys)
{
    if (!getenv("ZV_BUSY_TESTS"))
        GTEST_SKIP() << "set ZV_BUSY_TESTS=1 to type the bursts on a machine kept busy";
    expectEveryRoundToReadItsOwnKeys(GetParam(), true);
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
INSTANTIATE_TEST_SUITE_P(Burst, BusyPageTurnTypedAhead, ::testing::ValuesIn(CASES), caseName);

}  // namespace

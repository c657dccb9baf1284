// Keys typed ahead of the prompt into the real zvcombined's window, while a
// run or a procedure still goes on: the prompt receives the typed line
// whole, every key in order, however the run ends (STOP, END, an error, a
// CHAIN) and whether the run was typed, was a procedure's last line or had
// more procedure lines after it.
#include <gtest/gtest.h>

#include <ostream>
#include <regex>
#include <set>
#include <string>

#include "support/testsupport.h"
#include "support/typedsession.h"

namespace {

// The program every case runs: it tells the script it runs (ready.txt),
// then prints and pauses until the script has typed its keys (go.txt), and
// ends with the case's last line.
std::string waitingProgram(const std::string& lastLine)
{
    return readyLine(10) +
           "20 PRINT \"WAITING\" : LET W = SLEEP(0.05)\n"
           "30 IF EXISTS(\"go.txt\") = 0 THEN GOTO 20\n"
           "40 PRINT \"GOING ON\"\n" +
           lastLine + "\n";
}

struct TypeAheadCase {
    const char* name;
    std::string procedure;           // p.prc, which the user starts with PROC
    std::string typedAfter;          // lines typed after the PROC line, before the run waits
    std::multiset<int> errors;       // the errors the session's log names
    bool atOnce = false;             // the keys follow the starting line at once
};

void PrintTo(const TypeAheadCase& c, std::ostream* os)
{
    *os << c.name;
}

const TypeAheadCase CASES[] = {
    {"RunEndsInStop", waitingProgram("50 STOP"), "RUN", {}},
    {"RunEnds", waitingProgram("50 END"), "RUN", {}},
    {"RunStopsOnAnError", waitingProgram("50 LET X = 1 / 0"), "RUN", {6}},
    {"RunChains", "10 PRINT \"SECOND\"\nSAVE SECOND\nCLEAR\n" + waitingProgram("50 CHAIN \"SECOND\""), "RUN", {}},
    {"ProcedureEndsWithTheRun", waitingProgram("50 STOP") + "RUN\n", "", {}},
    {"ProcedureGoesOnAfterTheRun", waitingProgram("50 END") + "RUN\nPRINT 1\nLET A = 2\nPRINT A\n", "", {}},
    {"RunStartsAndStops", "10 PRINT 1\n20 STOP\n", "RUN", {}, true},
    {"ProcedureEndsWithAShortRun", "10 PRINT 42\nRUN\n", "", {}, true},
};

class TypedAhead : public ::testing::TestWithParam<TypeAheadCase> {};

// The line typed ahead: a program line whose every key shows in the listing
// it asks for, then the end of the session with 7.
const char* const TYPED_LINES = "100 REM TYPED AHEAD 0123456789\nLIST >keys.txt\nSYSTEM 7\n";

// The lines are typed while the run waits (only then may it end), or at
// once behind the starting line, in one stream of keys that runs through
// the run's start and end. Every key reaching the prompt stores the line
// whole, lists it and ends the session with 7; a key lost leaves a line in
// error, or a line stored without it, and a session that is ended after
// half a minute.
TEST_P(TypedAhead, ThePromptReceivesTheWholeLine)
{
    const TypeAheadCase& c = GetParam();
    TempDir dir;
    writeFile(dir.file("p.prc"), c.procedure);
    std::string start = "PROC P.PRC\n";
    if (!c.typedAfter.empty())
        start += c.typedAfter + "\n";
    std::string script = TYPED_SCRIPT_HEAD;
    if (c.atOnce) {
        script += "xdotool type --delay 10 '" + start + TYPED_LINES + "'\n";
    } else {
        script += "xdotool type --delay 20 '" + start + "'\n"
                  "for i in $(seq 1 600); do [ -f ready.txt ] && break; sleep 0.1; done\n"
                  "xdotool type --delay 20 '" + TYPED_LINES + "'\n"
                  "sleep 0.5\n"
                  ": > go.txt\n";
    }
    script += "for i in $(seq 1 300); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done\n"
              "kill $pid 2>/dev/null\n" +
              std::string(TYPED_SCRIPT_TAIL);
    const int code = runTyped(dir, script);
    const std::string log = readFile(dir.file("typed.log"));
    EXPECT_EQ(code, 7) << readFile(dir.file("out.txt")) << log;
    EXPECT_NE(readFile(dir.file("keys.txt")).find("00100 REM TYPED AHEAD 0123456789\r\n"), std::string::npos)
        << readFile(dir.file("keys.txt"));
    std::multiset<int> errors;
    static const std::regex failed(R"(Command error (\d+))");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), failed); it != std::sregex_iterator(); ++it)
        errors.insert(std::stoi((*it)[1]));
    EXPECT_EQ(errors, c.errors) << log;
}

// A run typed at the console's prompt whose first statement is an input on
// the program's screen, with that input's keys and the line after the run
// typed right behind the RUN line in one stream: the console hands the keys
// to the main window as the run starts, and back as it ends, and every key
// reaches the input or the prompt it was typed for.
TEST(ScreenTypedAhead, TheRunsFirstInputAndThePromptAfterReadTheirKeys)
{
    TempDir dir;
    writeFile(dir.file("p.prc"), "10 DIM A$*20\n"
                                 "20 INPUT FIELDS \"2,2,C 20\": A$\n"
                                 "30 OPEN #9: \"NAME=field.txt,REPLACE\", DISPLAY, OUTPUT\n"
                                 "40 PRINT #9: RTRM$(A$) : CLOSE #9:\n");
    const std::string script = TYPED_SCRIPT_HEAD +
                               "xdotool type --delay 10 'PROC P.PRC\nRUN\nquick brown 0123\nSYSTEM 7\n'\n"
                               "for i in $(seq 1 300); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done\n"
                               "kill $pid 2>/dev/null\n" +
                               std::string(TYPED_SCRIPT_TAIL);
    const int code = runTyped(dir, script);
    EXPECT_EQ(code, 7) << readFile(dir.file("out.txt")) << readFile(dir.file("typed.log"));
    EXPECT_EQ(fileExists(dir.file("field.txt")) ? readFile(dir.file("field.txt")) : "", "quick brown 0123\r\n");
}

// The tests' own X server repeats no key: a press whose release comes
// later than a desktop's repeat delay (as the typing tool's can on a busy
// machine) types its key once, so that a test reads every key it typed
// once. The key is held for two seconds, three times the usual delay.
TEST(ScreenTypedAhead, AKeyReleasedLateIsReadOnce)
{
    TempDir dir;
    const std::string program = readyLine(10) +
                                "20 DIM A$*40\n"
                                "30 INPUT FIELDS \"2,2,C 40\": A$\n"
                                "40 OPEN #9: \"NAME=field.txt,REPLACE\", DISPLAY, OUTPUT\n"
                                "50 PRINT #9: RTRM$(A$) : CLOSE #9:\n"
                                "RUN\nSYSTEM 7\n";
    const std::string keys = "xdotool keydown f\nsleep 2\nxdotool keyup f\nk Return\n";
    EXPECT_EQ(runProgramTyped(dir, "GUI OFF\n", program, keys), 7) << readFile(dir.file("out.txt"));
    EXPECT_EQ(fileExists(dir.file("field.txt")) ? readFile(dir.file("field.txt")) : "", "f\r\n");
}

std::string caseName(const ::testing::TestParamInfo<TypeAheadCase>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(KeysTypedDuringARun, TypedAhead, ::testing::ValuesIn(CASES), caseName);

}  // namespace

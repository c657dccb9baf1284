// Programs entered through the statement driver as command mode enters them,
// checked by the whole-program pass and run.
#include <cmath>

#include "core/config.h"
#include "programfixture.h"

namespace {

using Programs = ProgramFixture;

TEST_F(Programs, PlainDoLoop)
{
    EXPECT_EQ(runProgram({"10 DO", "20 N = N + 1", "30 IF N = 4 THEN EXIT DO", "40 LOOP", "50 M = N"}), RUNSTAT_READY);
    EXPECT_EQ(number("M"), 4);
}

// DO and LOOP with WHILE and UNTIL, alone on their lines and followed by
// other statements: how often the body runs, and where the run goes on.
TEST_F(Programs, DoAndLoopConditions)
{
    struct Case {
        std::initializer_list<const char*> lines;
        double n, m;
    };
    const Case cases[] = {
        // DO UNTIL ends the loop when its condition is true, before the body.
        {{"10 DO UNTIL N >= 3", "20 N = N + 1", "30 LOOP", "40 M = 1"}, 3, 1},
        {{"10 N = 5", "20 DO UNTIL N > 2", "30 M = M + 1", "40 LOOP"}, 5, 0},
        {{"10 UNTIL N = 2", "20 N = N + 1", "30 LOOP", "40 M = 7"}, 2, 7},
        // LOOP UNTIL repeats while its condition is false; the body runs at least once.
        {{"10 DO", "20 N = N + 1", "30 LOOP UNTIL N = 4", "40 M = N"}, 4, 4},
        {{"10 DO", "20 N = N + 1", "30 LOOP UNTIL 1", "40 M = 2"}, 1, 2},
        // The DO not the first clause of its line: LOOP UNTIL comes back to it.
        {{"10 M = 10: DO", "20 N = N + 1", "30 LOOP UNTIL N = 3"}, 3, 10},
        {{"10 M = 10: DO", "20 N = N + 1", "30 IF N = 3 THEN EXIT DO", "40 LOOP"}, 3, 10},
        {{"10 M = 10: DO WHILE N < 4", "20 N = N + 1", "30 LOOP"}, 4, 10},
        // FOR and NEXT not the first clauses of their lines.
        {{"10 M = 1: FOR I = 1 TO 3", "20 M = M * 2: N = N + 1: NEXT I"}, 3, 8},
        {{"10 M = 1: FOR I = 1 TO 0", "20 N = N + 1: NEXT I: M = 5", "30 M = M + 1"}, 0, 6},
        // Statements after the condition on the DO's line are the first of the body.
        {{"10 DO UNTIL N = 3: N = N + 1: M = M + 2", "20 LOOP"}, 3, 6},
        {{"10 DO WHILE N < 3: N = N + 1: M = M + 2", "20 LOOP"}, 3, 6},
        {{"10 N = 3", "20 DO UNTIL N = 3: N = N + 1: M = M + 2", "30 LOOP", "40 M = M + 1"}, 3, 1},
        // WHILE and UNTIL on both ends of one loop; EXIT DO out of a DO UNTIL.
        {{"10 DO WHILE N < 10", "20 N = N + 1", "30 LOOP UNTIL N = 5"}, 5, 0},
        {{"10 DO WHILE N < 3", "20 N = N + 1", "30 LOOP UNTIL N = 5"}, 3, 0},
        {{"10 DO UNTIL N = 9", "20 N = N + 1", "30 LOOP WHILE N < 4"}, 4, 0},
        {{"10 DO UNTIL N = 5", "20 N = N + 1", "30 IF N = 2 THEN EXIT DO", "40 LOOP", "50 M = 3"}, 2, 3},
        // Nested loops of both kinds.
        {{"10 DO UNTIL N = 3", "20 N = N + 1: K = 0", "30 DO", "40 K = K + 1: M = M + 1", "50 LOOP UNTIL K = 2", "60 LOOP"}, 3, 6},
    };
    for (const Case& c : cases) {
        restart(300, 4000, 50, 30);
        EXPECT_EQ(runProgram(c.lines), RUNSTAT_READY) << *c.lines.begin();
        EXPECT_EQ(number("N"), c.n) << *c.lines.begin();
        if (c.m) {
            EXPECT_EQ(number("M"), c.m) << *c.lines.begin();
        }
    }
}

TEST_F(Programs, EmptyElseUnderOption7GoesOnWithTheNextLine)
{
    optionSet[7] = 1;
    EXPECT_EQ(runProgram({"10 IF A THEN B = 1 ELSE", "20 C = 2", "30 A = 1 : IF A THEN D = 3 ELSE ! none", "40 E = 4"}),
              RUNSTAT_READY);
    optionSet[7] = 0;
    EXPECT_EQ(number("B"), 0);
    EXPECT_EQ(number("C"), 2);
    EXPECT_EQ(number("D"), 3);
    EXPECT_EQ(number("E"), 4);
}

TEST_F(Programs, ShiftAndRemainderOperators)
{
    EXPECT_EQ(runProgram({"10 A = 7 % 3", "20 B = 1 << 4", "30 C = 256 >> 2"}), RUNSTAT_READY);
    EXPECT_EQ(number("A"), 1);
    EXPECT_EQ(number("B"), 16);
    EXPECT_EQ(number("C"), 64);
}

TEST_F(Programs, Arithmetic)
{
    EXPECT_EQ(runProgram({"10 A = INT(2.9999996)", "20 B = INT(-0.5)", "30 IF NOT 0.0000004 THEN C = 1",
                          "40 IF 0.1 + 0.2 = 0.3 THEN D = 1"}),
              RUNSTAT_READY);
    EXPECT_EQ(number("A"), 3);
    EXPECT_EQ(number("B"), -1);
    EXPECT_EQ(number("C"), 1);
    EXPECT_EQ(number("D"), 1);
}

TEST_F(Programs, OverflowAndDivision)
{
    EXPECT_EQ(runProgram({"10 B = 1E151", "20 C = 2", "30 A = B * C"}), RUNSTAT_ERROR);
    EXPECT_EQ(err(), 6);
    EXPECT_EQ(statusField(3), "00030:01");
    restart(300, 4000, 50, 30);
    EXPECT_EQ(runProgram({"10 X = 5", "20 Y = X / 1E-11"}), RUNSTAT_ERROR);
    EXPECT_EQ(err(), 6);
}

TEST_F(Programs, StringsAndSoflow)
{
    EXPECT_EQ(runProgram({"10 DIM A$*30", "20 A$ = \"0123456789012345678901234567890123456789\""}), RUNSTAT_ERROR);
    EXPECT_EQ(err(), 4);
    restart(300, 4000, 50, 30);
    EXPECT_EQ(runProgram({"10 DIM A$*30", "20 ON SOFLOW IGNORE",
                          "30 A$ = \"0123456789012345678901234567890123456789\""}),
              RUNSTAT_READY);
    EXPECT_EQ(string("A$"), "012345678901234567890123456789");
    restart(300, 4000, 50, 30);
    EXPECT_EQ(runProgram({"10 A$ = \"ABCDE\"", "20 A$(2:3) = \"XYZ\"", "30 B$ = A$", "40 A$(4:1) = \"Q\"",
                          "50 C$ = \"ABCDE\"", "60 C$(9:12) = \"12\""}),
              RUNSTAT_READY);
    EXPECT_EQ(string("B$"), "AXYZDE");
    EXPECT_EQ(string("A$"), "AXYQZDE");
    EXPECT_EQ(string("C$"), "ABCDE12");
    // The value of a substring assignment may be any string expression.
    restart(300, 4000, 50, 30);
    EXPECT_EQ(runProgram({"10 A$ = \"ABCDE\" : T$ = \"q\"", "20 A$(2:3) = T$ & T$ & STR$(7)", "30 B$ = \"xy\"",
                          "40 B$(3:2) = A$(1:2) & CHR$(33)"}),
              RUNSTAT_READY);
    EXPECT_EQ(string("A$"), "Aqq7DE");
    EXPECT_EQ(string("B$"), "xyAq!");
}

TEST_F(Programs, ControlFlow)
{
    EXPECT_EQ(runProgram({"10 ON 2.49 GOTO 20, 30", "20 X = 20 : GOTO 40", "30 X = 30", "40 END"}), RUNSTAT_READY);
    EXPECT_EQ(number("X"), 30);
    restart(300, 4000, 50, 30);
    EXPECT_EQ(runProgram({"10 FOR I = 1 TO 3", "20 S = S + I", "30 NEXT I", "40 FOR J = 10 TO 1 STEP -3",
                          "50 T = T * 100 + J", "60 NEXT J"}),
              RUNSTAT_READY);
    EXPECT_EQ(number("I"), 4);
    EXPECT_EQ(number("S"), 6);
    EXPECT_EQ(number("T"), 10070401);
    restart(300, 4000, 50, 30);
    EXPECT_EQ(runProgram({"10 DO WHILE N < 10", "20 N = N + 1", "30 IF N = 3 THEN EXIT DO", "40 LOOP",
                          "50 DO WHILE M < 100", "60 M = M + 1", "70 LOOP WHILE M < 4"}),
              RUNSTAT_READY);
    EXPECT_EQ(number("N"), 3);
    EXPECT_EQ(number("M"), 4);
    restart(300, 4000, 50, 30);
    EXPECT_EQ(runProgram({"10 X = 0", "20 IF X THEN", "30 Y = 1", "40 ELSE", "50 Y = 2", "60 END IF"}),
              RUNSTAT_READY);
    EXPECT_EQ(number("Y"), 2);
}

TEST_F(Programs, StackLimitsAndReturn)
{
    EXPECT_EQ(runProgram({"10 RETURN"}), RUNSTAT_ERROR);
    EXPECT_EQ(err(), 201);
    restart(300, 4000, 50, 30);
    EXPECT_EQ(runProgram({"10 N = N + 1", "20 GOSUB 10"}), RUNSTAT_ERROR);
    EXPECT_EQ(err(), 9003);
    EXPECT_EQ(number("N"), 51);
    restart(300, 4000, 50, 30);
    EXPECT_EQ(runProgram({"10 END 7"}), RUNSTAT_READY);
    EXPECT_EQ(exitCode, 7);
    restart(300, 4000, 50, 30);
    EXPECT_EQ(runProgram({"10 GOSUB 30", "20 X = 1", "30 END"}), RUNSTAT_READY);
    EXPECT_EQ(number("X"), 0);
    EXPECT_EQ(flowStack.next, flowStack.start);
}

TEST_F(Programs, ErrorExitsAndResumption)
{
    EXPECT_EQ(runProgram({"10 ON ERROR IGNORE", "20 X = 1 / Z", "30 Y = 5"}), RUNSTAT_READY);
    EXPECT_EQ(err(), 0);
    EXPECT_EQ(number("Y"), 5);
    restart(300, 4000, 50, 30);
    EXPECT_EQ(runProgram({"10 ON ERROR GOTO 100", "20 A = 1 : B = 6 / Z : C = C + 1", "30 END",
                          "100 Z = 2 : RETRY"}),
              RUNSTAT_READY);
    EXPECT_EQ(number("B"), 3);
    EXPECT_EQ(number("C"), 1);
    restart(300, 4000, 50, 30);
    EXPECT_EQ(runProgram({"10 ON ERROR GOTO 100", "20 A = 1 : B = 6 / Z : C = C + 1", "30 END",
                          "100 Z = 2 : CONTINUE"}),
              RUNSTAT_READY);
    EXPECT_EQ(number("B"), 0);
    EXPECT_EQ(number("C"), 1);
}

// A substring in a READ's list receives its value. The list's subscripts
// may call functions whose clauses take substrings, or read into substrings
// themselves (the same READ clause on two call levels too); an error in the
// list leaves it to be evaluated again.
TEST_F(Programs, SubstringTargetsAcrossCallsAndErrors)
{
    struct Case {
        const char* what;
        std::initializer_list<const char*> lines;
        const char* s;
        const char* t;
    };
    const Case cases[] = {
        {"a called function's clause takes a substring",
         {"10 DIM A$(3)", "20 S$ = \"abcd\"", "30 READ S$(2:3), A$(FNX)", "40 T$ = A$(2)", "50 STOP", "60 DEF FNX",
          "70 X$ = S$(1:1) & \"z\"", "80 FNX = 2", "90 FNEND", "100 DATA QQ, r"},
         "aQQd", "r"},
        {"a called function reads into a substring",
         {"10 DIM A$(3)", "20 S$ = \"abcd\" : T$ = \"xyz\"", "30 READ S$(2:3), A$(FNX)", "40 STOP", "60 DEF FNX",
          "70 READ T$(1:1)", "80 FNX = 2", "90 FNEND", "100 DATA m, QQ, r"},
         "aQQd", "myz"},
        {"one READ clause on two call levels",
         {"10 S$ = \"abc\" : T$ = \"uvw\"", "20 READ S$(1:1), T$(FNR(3):4)", "30 STOP", "100 DEF FNR(N)",
          "110 IF N > 1 THEN READ S$(N:N), T$(FNR(N - 1):1)", "120 FNR = N", "130 FNEND",
          "200 DATA B, U, C, I, A, XY"},
         "ABC", "UIXY"},
        {"an error in a called function's list, taken by its error exit",
         {"10 DIM A$(3), Q(3)", "20 S$ = \"abcd\" : T$ = \"xyz\"", "30 READ S$(2:3), A$(FNX)", "40 STOP",
          "60 DEF FNX", "70 READ T$(1:1), Q(9) ERROR 80", "80 FNX = 2", "90 FNEND", "100 DATA QQ, r"},
         "aQQd", "xyz"},
        {"an error in the list, then RETRY",
         {"10 DIM A$(3)", "20 ON ERROR GOTO 100", "30 S$ = \"abcd\"", "40 READ S$(2:3), A$(K)", "50 T$ = A$(1)",
          "60 STOP", "100 K = 1 : RETRY", "200 DATA QQ, r"},
         "aQQd", "r"},
    };
    for (const Case& c : cases) {
        restart(300, 4000, 50, 30);
        EXPECT_EQ(runProgram(c.lines), RUNSTAT_READY) << c.what;
        EXPECT_EQ(string("S$"), c.s) << c.what;
        EXPECT_EQ(string("T$"), c.t) << c.what;
    }
}

TEST_F(Programs, UncaughtErrorStopsAndGoRunsTheClauseAgain)
{
    EXPECT_EQ(runProgram({"10 Y = 1", "20 Y = 2 : X = 8 / Z : Y = 3"}), RUNSTAT_ERROR);
    EXPECT_EQ(err(), 6);
    EXPECT_EQ(statusField(2), "   6");
    EXPECT_EQ(statusField(3), "00020:01");
    EXPECT_EQ(number("Y"), 2);
    variable("Z")->value = 4;
    EXPECT_EQ(go(), RUNSTAT_READY);
    EXPECT_EQ(number("X"), 2);
    EXPECT_EQ(number("Y"), 3);
}

// The STEP flag stops the run at every line start with the status STEP
// (the empty line under STEP); without it GO runs on.
TEST_F(Programs, StepStopsAtEveryLineStartAndGoContinues)
{
    for (const char* text : {"10 X = 1", "20 Y = 2"})
        ASSERT_EQ(enterSourceLine(text, nullptr), 0);
    ASSERT_EQ(programPass(true, false), 1);
    ASSERT_EQ(resetProgram(program()), 0);
    runFlags |= RUN_ATTENTION;
    EXPECT_EQ(go(MAIN_RUN), RUNSTAT_STEP);
    EXPECT_EQ(number("X"), 0);
    EXPECT_EQ(go(), RUNSTAT_STEP);
    EXPECT_EQ(number("X"), 1);
    EXPECT_EQ(number("Y"), 0);
    runFlags &= static_cast<uint8_t>(~RUN_ATTENTION);
    EXPECT_EQ(go(), RUNSTAT_READY);
    EXPECT_EQ(number("Y"), 2);
}

// While a run is interrupted, the line a GOSUB returns to cannot be replaced;
// once the run has ended its leftover frame no longer holds the line.
TEST_F(Programs, ALineTheInterruptedRunReturnsIntoCannotBeReplaced)
{
    for (const char* text : {"10 GOSUB 100", "20 X = 1", "30 GOSUB 200", "100 PAUSE", "110 RETURN", "200 END"})
        ASSERT_EQ(enterSourceLine(text, nullptr), 0);
    ASSERT_EQ(programPass(true, false), 1);
    ASSERT_EQ(resetProgram(program()), 0);
    EXPECT_EQ(go(MAIN_RUN), RUNSTAT_PAUSE);
    EXPECT_EQ(enterSourceLine("10 GOSUB 100 : X = 5", nullptr), ERR_LINE_IN_USE);
    EXPECT_EQ(enterSourceLine("20 X = 2", nullptr), 0);
    EXPECT_EQ(go(), RUNSTAT_READY);
    EXPECT_EQ(number("X"), 2);
    EXPECT_EQ(enterSourceLine("30 GOSUB 200 : X = 3", nullptr), 0);
}

TEST_F(Programs, ForStackLimit)
{
    std::vector<std::string> source;
    for (int i = 0; i < 31; i++)
        source.push_back(std::to_string(10 + i) + " FOR V" + std::to_string(i) + " = 1 TO 2 : NEXT V" + std::to_string(i));
    // Each loop ends, but its frame stays until the run ends: the 31st variable fails.
    for (const auto& text : source)
        ASSERT_EQ(enterSourceLine(text.c_str(), nullptr), 0) << text;
    ASSERT_EQ(programPass(true, false), 1);
    EXPECT_EQ(run(), RUNSTAT_ERROR);
    EXPECT_EQ(err(), 9004);
    EXPECT_EQ(statusField(3), "00040:01");
}

TEST_F(Programs, ConditionalAndOrSkipTheirRightSide)
{
    // With X = 0 the right side would divide by zero.
    EXPECT_EQ(runProgram({"10 IF X <> 0 AND 1 / X > 1 THEN A = 1", "20 IF X = 0 OR 1 / X > 1 THEN B = 1",
                          "30 X = 2", "40 IF X = 2 AND Y = 0 THEN C = 1", "50 IF X = 1 OR Y = 1 THEN D = 1"}),
              RUNSTAT_READY);
    EXPECT_EQ(number("A"), 0);
    EXPECT_EQ(number("B"), 1);
    EXPECT_EQ(number("C"), 1);
    EXPECT_EQ(number("D"), 0);
}

TEST_F(Programs, OnGosubAndReturn)
{
    EXPECT_EQ(runProgram({"10 ON 0 GOSUB 100, 200 NONE 300", "20 X = X + 1", "30 END", "100 Y = 100 : RETURN",
                          "200 Y = 200 : RETURN", "300 Y = 300 : RETURN"}),
              RUNSTAT_READY);
    EXPECT_EQ(number("Y"), 300);
    EXPECT_EQ(number("X"), 1);
}

}  // namespace

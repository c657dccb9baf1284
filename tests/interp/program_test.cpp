// Programs entered through the statement driver as command mode enters them,
// checked by the whole-program pass and run.
#include <cmath>

#include "compiler/statement.h"
#include "core/errors.h"
#include "fixture.h"

namespace {

class Programs : public InterpFixture {
protected:
    // Enters the lines, runs the pass and the program; the run status.
    int runProgram(std::initializer_list<const char*> source)
    {
        for (const char* text : source) {
            int index = -1;
            int error = enterSourceLine(text, &index);
            EXPECT_EQ(error, 0) << text;
            if (error)
                return -1;
        }
        int pass = programPass(true, false);
        EXPECT_EQ(pass, 1) << "pass";
        if (pass != 1)
            return -1;
        return run();
    }

    dictEntry* variable(const char* name)
    {
        int index = findDictName(program(), reinterpret_cast<const uint8_t*>(name), static_cast<int>(strlen(name)));
        EXPECT_GE(index, DICT_BASE) << name;
        return index >= DICT_BASE ? program()->dictEntryAt(index) : nullptr;
    }
    double number(const char* name)
    {
        dictEntry* entry = variable(name);
        return entry ? entry->value : NAN;
    }
    std::string string(const char* name)
    {
        dictEntry* entry = variable(name);
        if (!entry)
            return "(none)";
        const uint8_t* data = entry->dataPointer();
        return std::string(reinterpret_cast<const char*>(data + 2), countedLength(data));
    }
};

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

TEST_F(Programs, AttentionStopsAtALineStartAndGoContinues)
{
    for (const char* text : {"10 X = 1", "20 Y = 2"})
        ASSERT_EQ(enterSourceLine(text, nullptr), 0);
    ASSERT_EQ(programPass(true, false), 1);
    ASSERT_EQ(resetProgram(program()), 0);
    runFlags |= RUN_ATTENTION;
    EXPECT_EQ(go(MAIN_RUN), RUNSTAT_ATTN);
    EXPECT_EQ(number("X"), 0);
    EXPECT_EQ(go(), RUNSTAT_READY);
    EXPECT_EQ(number("X"), 1);
    EXPECT_EQ(number("Y"), 2);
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

// User-defined functions: binding of parameters, results, recursion, errors
// and stops inside a function, and the end of a run from inside one.
#include "core/dictentry.h"
#include "programfixture.h"

namespace {

class UserFunctions : public ProgramFixture {};

TEST_F(UserFunctions, ValueAndReferenceParameters)
{
    EXPECT_EQ(runProgram({"10 DEF FNA(X) = X * 2", "20 DEF FNV(X)", "30 X = X + 1 : FNV = X", "40 FNEND",
                          "50 DEF FNR(&X)", "60 X = X + 1 : FNR = X", "70 FNEND", "80 X = 100 : A = 5",
                          "90 Y = FNA(3) + 1", "100 B = FNV(A)", "110 C = FNR(A)"}),
              RUNSTAT_READY);
    EXPECT_EQ(number("Y"), 7);
    EXPECT_EQ(number("B"), 6);
    EXPECT_EQ(number("C"), 6);
    EXPECT_EQ(number("A"), 6);     // only the reference reached it
    EXPECT_EQ(number("X"), 100);   // the parameter's own variable is given back
    EXPECT_EQ(flowStack.next, flowStack.start);
    EXPECT_EQ(program()->activeCalls, 0);
}

TEST_F(UserFunctions, ArgumentCountsAndKinds)
{
    struct Case { const char* call; int error; double result; } cases[] = {
        {"50 Y = FNO(1, 2)", 0, 3},
        {"50 Y = FNO(1, 2, 3)", 0, 6},
        {"50 Y = FNO(1)", 301, 0},
        {"50 Y = FNO(1, 2, 3, 4)", 301, 0},
        {"50 Y = FNR(5)", 303, 0},
        {"50 Y = FNR(A$)", 304, 0},
    };
    for (const auto& c : cases) {
        restart(300, 4000, 50, 30);
        int status = runProgram({"10 DEF FNO(A, B; C)", "20 FNO = A + B + C", "30 FNEND", "40 DEF FNR(&X) = X", c.call});
        if (c.error) {
            EXPECT_EQ(status, RUNSTAT_ERROR) << c.call;
            EXPECT_EQ(err(), c.error) << c.call;
            EXPECT_EQ(number("A"), 0) << c.call;   // the slots are given back
        } else {
            EXPECT_EQ(status, RUNSTAT_READY) << c.call;
            EXPECT_EQ(number("Y"), c.result) << c.call;
        }
    }
}

TEST_F(UserFunctions, RecursionKeepsALocalPerLevel)
{
    EXPECT_EQ(runProgram({"10 DEF FNF(N)", "20 IF N <= 1 THEN FNF = 1 ELSE FNF = N * FNF(N - 1)", "30 FNEND",
                          "40 N = 9 : X = FNF(5) + FNF(3)"}),
              RUNSTAT_READY);
    EXPECT_EQ(number("X"), 126);
    EXPECT_EQ(number("N"), 9);
    EXPECT_EQ(rpnStack.base, rpnStack.start);
}

TEST_F(UserFunctions, StringFunctions)
{
    EXPECT_EQ(runProgram({"10 DEF FNS$(A$) = A$ & \"!\"", "20 DEF FNJ$(A$, B$)", "30 FNJ$ = B$ & A$", "40 FNEND",
                          "50 A$ = \"KEPT\" : B$ = FNS$(\"HI\") & FNS$(\"YO\")", "60 C$ = FNJ$(\"X\", FNS$(\"Y\"))",
                          "70 IF FNS$(\"A\") = \"A!\" THEN D = 1", "80 E$ = FNS$(\"0123456789012345678901\")"}),
              RUNSTAT_ERROR);
    EXPECT_EQ(string("B$"), "HI!YO!");
    EXPECT_EQ(string("C$"), "Y!X");
    EXPECT_EQ(string("A$"), "KEPT");
    EXPECT_EQ(number("D"), 1);
    // The by-value parameter holds 18 characters.
    EXPECT_EQ(err(), 4);
    EXPECT_EQ(statusField(3), "00080:01");
}

// While a call is active the function's entry points at its result area on
// the work stack; a run stopped there must not leave that to be freed.
TEST_F(UserFunctions, ErrorInsideAStringFunctionLeavesNothingToFreeWrongly)
{
    EXPECT_EQ(runProgram({"10 DEF FNC$(A$) = A$ & A$ & A$", "20 B$ = FNC$(\"1234567\")"}), RUNSTAT_ERROR);
    EXPECT_EQ(err(), 4);
    // Running again resets the program: the parameter is given back first.
    EXPECT_EQ(resetProgram(program()), 0);
    EXPECT_EQ(flowStack.next, flowStack.start);
    EXPECT_EQ(string("A$"), "");
    restart(300, 4000, 50, 30);   // clears the program: its entries are freed
    EXPECT_EQ(runProgram({"10 A = 1"}), RUNSTAT_READY);
}

TEST_F(UserFunctions, StringResultLengthFromTheHead)
{
    // FNname$*n gives the result its length (18 without it): 21 characters fit in 40.
    EXPECT_EQ(runProgram({"10 DEF FNB$*10(A$) = A$ & A$", "30 DEF FND$*40(A$)", "40 FND$ = A$ & A$ & A$", "50 FNEND",
                          "60 X$ = FNB$(\"ABCDE\")", "80 DIM Z$*40", "90 Z$ = FND$(\"ABCDEFG\")"}),
              RUNSTAT_READY);
    EXPECT_EQ(string("X$"), "ABCDEABCDE");
    EXPECT_EQ(string("Z$"), "ABCDEFGABCDEFGABCDEFG");
    EXPECT_EQ(variable("FNB$")->declaredLength, 10);
    EXPECT_EQ(variable("FND$")->declaredLength, 40);
}

TEST_F(UserFunctions, EndInsideAFunctionEndsTheRun)
{
    EXPECT_EQ(runProgram({"10 DEF FNE(X)", "20 END", "30 FNEND", "40 X = 3 : Y = FNE(1)", "50 Z = 1"}),
              RUNSTAT_READY);
    EXPECT_EQ(number("Z"), 0);
    EXPECT_EQ(number("X"), 3);
    EXPECT_EQ(flowStack.next, flowStack.start);
    EXPECT_EQ(rpnStack.base, rpnStack.start);
    EXPECT_EQ(program()->activeCalls, 0);
}

TEST_F(UserFunctions, AndDoesNotCallTheRightSideWhenTheLeftIsFalse)
{
    EXPECT_EQ(runProgram({"10 DEF FNC(X)", "20 N = N + 1 : FNC = 1", "30 FNEND", "40 IF 0 AND FNC(1) THEN Y = 1",
                          "50 IF 1 AND FNC(1) THEN Z = 1"}),
              RUNSTAT_READY);
    EXPECT_EQ(number("N"), 1);
    EXPECT_EQ(number("Y"), 0);
    EXPECT_EQ(number("Z"), 1);
}

TEST_F(UserFunctions, AnErrorStopsInsideAndGoResumesThere)
{
    EXPECT_EQ(runProgram({"10 DEF FNQ(X)", "20 FNQ = 10 / Z", "30 FNEND", "40 Y = FNQ(1) + 1"}), RUNSTAT_ERROR);
    EXPECT_EQ(err(), 6);
    EXPECT_EQ(statusField(3), "00020:01");
    variable("Z")->value = 2;
    EXPECT_EQ(go(), RUNSTAT_READY);
    EXPECT_EQ(number("Y"), 6);
}

TEST_F(UserFunctions, FnendWithoutACall)
{
    // The pass refuses an FNEND without DEF; the object code shows the run-time check.
    line(10, {0, 0x67});
    EXPECT_EQ(run(), RUNSTAT_ERROR);
    EXPECT_EQ(err(), 202);
    restart(300, 4000, 50, 30);
    line(10, cat({{0, 0xA0}, w(1), {0x6F}}));   // GOSUB 20
    line(20, {0, 0x67});
    EXPECT_EQ(run(), RUNSTAT_ERROR);
    EXPECT_EQ(err(), 202);
}

TEST_F(UserFunctions, RoomForEveryParameterIsCheckedBeforeBinding)
{
    // Ten parameters need 20 words of pairs and the 12 frame words, even
    // when only one argument is given.
    restart(32, 4000, 50, 30);
    EXPECT_EQ(runProgram({"10 DEF FNM(A; B, C, D, E, F, G, H, I, J)", "20 FNM = A", "30 FNEND", "40 Y = FNM(1)"}),
              RUNSTAT_ERROR);
    EXPECT_EQ(err(), 9002);
    restart(40, 4000, 50, 30);
    EXPECT_EQ(runProgram({"10 DEF FNM(A; B, C, D, E, F, G, H, I, J)", "20 FNM = A", "30 FNEND", "40 Y = FNM(1)"}),
              RUNSTAT_READY);
    EXPECT_EQ(number("Y"), 1);
}

TEST_F(UserFunctions, ArrayElementByReference)
{
    EXPECT_EQ(runProgram({"10 DIM A(3)", "20 DEF FNI(&X)", "30 X = X + 10 : FNI = X", "40 FNEND",
                          "50 A(2) = 1 : Y = FNI(A(2))"}),
              RUNSTAT_READY);
    EXPECT_EQ(numbers("MAT A"), (std::vector<double>{0, 11, 0}));
    EXPECT_EQ(number("Y"), 11);
}

// MAT name in the head is the array of that name: the body reads and writes
// the caller's array through it, by its elements and as a whole.
TEST_F(UserFunctions, WholeArrayByReference)
{
    EXPECT_EQ(runProgram({"10 DEF FNT(MAT X)", "20 X(2) = X(2) + 1 : FNT = SUM(MAT X) + UDIM(MAT X)", "30 FNEND",
                          "40 DEF FNU(MAT X) = UDIM(MAT X, 2)", "50 DIM A(3), B(2,4)", "60 A(1) = 5 : X = 9",
                          "70 Y = FNT(MAT A)", "80 Z = FNU(MAT B)"}),
              RUNSTAT_READY);
    EXPECT_EQ(numbers("MAT A"), (std::vector<double>{5, 1, 0}));
    EXPECT_EQ(number("Y"), 9);    // 5 + 1 + 0, and 3 elements
    EXPECT_EQ(number("Z"), 4);
    EXPECT_EQ(number("X"), 9);    // the scalar of that name is not the parameter
}

}  // namespace

namespace {

class Binding : public InterpFixture {};

// An array bound by value is a copy: the function's writes stay its own.
TEST_F(Binding, ArrayByValueIsACopy)
{
    int a = numArray("MAT A", 3), p = numArray("MAT P", 1);
    ASSERT_EQ(resetProgram(program()), 0);
    dictEntry* array = program()->dictEntryAt(a);
    storeNumber(array->dataPointer() + 8, 42);
    dictEntry* made = nullptr;
    int used = bindParameter(program()->dictEntryAt(p), 0, array, &made);
    ASSERT_GT(used, 0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->elementCount(), 3);
    EXPECT_NE(made->dataPointer(), array->dataPointer());
    EXPECT_EQ(operandNumber(made->dataPointer() + 8), 42);
    storeNumber(made->dataPointer() + 8, 7);
    EXPECT_EQ(operandNumber(array->dataPointer() + 8), 42);
    // No room on the work stack for the copy.
    restart(300, 100, 50, 30);
    a = numArray("MAT A", 20);
    p = numArray("MAT P", 1);
    ASSERT_EQ(resetProgram(program()), 0);
    EXPECT_EQ(bindParameter(program()->dictEntryAt(p), 0, program()->dictEntryAt(a), &made), -ERR_WORK_STACK_FULL);
}

}  // namespace

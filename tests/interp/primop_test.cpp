// The primitive operations run from programs: arrays and their limits, MAT,
// AIDX and DIDX, RANDOMIZE and TRACE's flags.
#include "core/countedtext.h"
#include "core/dictentry.h"
#include "programfixture.h"

namespace {

using V = std::vector<double>;
using S = std::vector<std::string>;

class ArrayPrograms : public ProgramFixture {};

TEST_F(ArrayPrograms, OptionBaseSetsTheFirstSubscript)
{
    // Base 0 gives subscripts 0 to 10, hence eleven elements for DIM A(10).
    EXPECT_EQ(runProgram({"10 OPTION BASE 0", "20 DIM A(10)", "30 A(0) = 1 : A(10) = 2"}), RUNSTAT_READY);
    EXPECT_EQ(variable("MAT A")->elementCount(), 11);
    restart(300, 4000, 50, 30);
    EXPECT_EQ(runProgram({"10 DIM A(10)", "20 A(10) = 2", "30 A(0) = 1"}), RUNSTAT_ERROR);
    EXPECT_EQ(err(), 122);
    EXPECT_EQ(variable("MAT A")->elementCount(), 10);
}

TEST_F(ArrayPrograms, SubscriptErrors)
{
    // Error 122 is a subscript beyond its limit, 123 a wrong number of subscripts. B(3, 4) has the
    // right number, but both exceed the declared 2 and 3.
    struct Case { const char* line; int error; } cases[] = {
        {"20 A(11) = 1", 122},
        {"20 A(1, 1) = 1", 123},
        {"20 B(3, 4) = 1", 122},
        {"20 B(1) = 1", 123},
    };
    for (const auto& c : cases) {
        restart(300, 4000, 50, 30);
        EXPECT_EQ(runProgram({"10 DIM A(10), B(2, 3)", c.line}), RUNSTAT_ERROR) << c.line;
        EXPECT_EQ(err(), c.error) << c.line;
    }
}

TEST_F(ArrayPrograms, DeclaredLimitsAreCheckedWhenTheRunStarts)
{
    // The program reset uses the same limits as a DIM at run time.
    ASSERT_TRUE(enter({"10 DIM A(300, 300)"}));
    // The reset returns the error code negated, before any line has run. 300 by 300 asks for 90000
    // elements.
    EXPECT_EQ(resetProgram(program()), -ERR_TOO_MANY_ELEMENTS);
    restart(300, 4000, 50, 30);
    // Only 19998 elements, so the element limit is not what fails: at 100 characters each they
    // need about two million bytes.
    ASSERT_TRUE(enter({"10 DIM A$(9999, 2)*100"}));
    EXPECT_EQ(resetProgram(program()), -ERR_ARRAY_TOO_LARGE);
}

TEST_F(ArrayPrograms, RedimensionWithComputedSizes)
{
    EXPECT_EQ(runProgram({"10 DIM A(4)", "20 FOR I = 1 TO 4 : A(I) = I : NEXT I", "30 N = 2 : MAT A(N, N + 1)",
                          "40 A(2, 3) = 9", "50 MAT A(N)", "60 X = A(2)", "70 M = 300 : MAT A(M, M)"}),
              RUNSTAT_ERROR);
    EXPECT_EQ(err(), 2083);
    EXPECT_EQ(number("X"), 2);
    // The failed DIM left the shape of line 50.
    EXPECT_EQ(variable("MAT A")->dimCount(), 1);
    EXPECT_EQ(numbers("MAT A"), (V{1, 2}));
    restart(300, 4000, 50, 30);
    EXPECT_EQ(runProgram({"10 DIM A(4)", "20 FOR I = 1 TO 4 : A(I) = I : NEXT I", "30 N = 2 : MAT A(N, N + 1)"}),
              RUNSTAT_READY);
    // The old values keep their places in storage order, and the two elements gained by growing
    // from four to six are zero.
    EXPECT_EQ(numbers("MAT A"), (V{1, 2, 3, 4, 0, 0}));
    restart(300, 4000, 50, 30);
    // A negative size is refused before the array is touched, so A still has its four zeros.
    EXPECT_EQ(runProgram({"10 DIM A(4)", "20 N = -1 : MAT A(N)"}), RUNSTAT_ERROR);
    EXPECT_EQ(err(), 120);
    EXPECT_EQ(numbers("MAT A"), (V{0, 0, 0, 0}));
}

TEST_F(ArrayPrograms, RedimensionWithConstantSizes)
{
    EXPECT_EQ(runProgram({"10 DIM A(4), B$(5)*4", "20 FOR I = 1 TO 4 : A(I) = I : NEXT I", "30 MAT A(2)",
                          "40 MAT B$(3)", "50 MAT C(2, 3)"}),
              RUNSTAT_READY);
    EXPECT_EQ(numbers("MAT A"), (V{1, 2}));
    EXPECT_EQ(variable("MAT B$")->elementCount(), 3);
    EXPECT_EQ(variable("MAT C")->dimCount(), 2);
    EXPECT_EQ(variable("MAT C")->elementCount(), 6);
}

// A parenthesised scalar on either side of a sum or difference, and in
// front of a product or quotient.
TEST_F(ArrayPrograms, MatWithAScalarOperand)
{
    // B holds 1, 2, 3 and S is 10, so the order of operands shows in the sign: 10 - 1 = 9, but 1 -
    // 10 = -9. The last case has two arrays and no scalar.
    struct Case { const char* line; V result; } cases[] = {
        {"40 MAT A = (S) - B", {9, 8, 7}},
        {"40 MAT A = B - (S)", {-9, -8, -7}},
        {"40 MAT A = (S) + B", {11, 12, 13}},
        {"40 MAT A = B + (S * 2)", {21, 22, 23}},
        {"40 MAT A = (S / 2) * B", {5, 10, 15}},
        {"40 MAT A = B + B", {2, 4, 6}},
    };
    for (const auto& c : cases) {
        restart(300, 4000, 50, 30);
        EXPECT_EQ(runProgram({"10 DIM A(3), B(3)", "20 FOR I = 1 TO 3 : B(I) = I : NEXT I", "30 S = 10", c.line}),
                  RUNSTAT_READY) << c.line;
        EXPECT_EQ(numbers("MAT A"), c.result) << c.line;
    }
}

// A parenthesised scalar alone: every element receives it; a string is cut to
// the elements' length.
TEST_F(ArrayPrograms, MatFromAScalarFillsEveryElement)
{
    EXPECT_EQ(runProgram({"10 DIM A(3), B$(2)*3", "20 S = 4 : S$ = \"WXYZ\"", "30 MAT A = (S + 1)",
                          "40 ON SOFLOW IGNORE", "50 MAT B$ = (S$)"}),
              RUNSTAT_READY);
    EXPECT_EQ(numbers("MAT A"), (V{5, 5, 5}));
    EXPECT_EQ(strings("MAT B$"), (std::vector<std::string>{"WXY", "WXY"}));
}

// DIM with computed sizes: the operand code 36 ahead of a LET, as
// "MAT A(n, m)" leaves it, built from its object code.
class RunTimeDim : public InterpFixture {
protected:
    // Dictionary index of the array that redim, entry and at work on; a test sets it before using
    // them.
    int array = 0;
    // Line 10: DIM A(size...) with the sizes as literals.
    int redim(std::initializer_list<double> sizes)
    {
        Bytes words;
        for (double size : sizes)
            words = cat({words, w(lit(size))});
        int k = static_cast<int>(sizes.size());
        Bytes code = cat({{k}, words, {TOK_ARRAY_REDIM, PTR_ONE | k}, w(array), {0, LET}});
        // Only the program line is replaced. The dictionary stays, so each call resizes the array
        // as the previous call left it.
        lines.clear();
        program()->lineCount = 0;
        line(10, code);
        currentBase = program()->optionBytes[0] ? 1 : 0;
        mainActionCode = MAIN_RUN;
        program()->currentLine = 0;
        // Starting from the error status means that 0 is returned only if the execution itself set
        // the ready status.
        setRunStatus(RUNSTAT_ERROR);
        executeProgram();
        return getRunStatus() == RUNSTAT_READY ? 0 : err();
    }
    dictEntry* entry() { return program()->dictEntryAt(array); }
    // Counts from 0 in storage order, eight bytes a number, whatever the option base or shape. The
    // data pointer is fetched at each access, so none is held across a resize.
    double at(int i) { return operandNumber(entry()->dataPointer() + 8 * i); }
};

TEST_F(RunTimeDim, GrowingKeepsStorageOrderAndShrinkingDropsTheTail)
{
    array = numArray("MAT A", 4);
    program()->optionBytes[0] = 1;
    ASSERT_EQ(resetProgram(program()), 0);
    for (int i = 0; i < 4; i++)
        storeNumber(entry()->dataPointer() + 8 * i, i + 1);
    ASSERT_EQ(redim({2, 3}), 0);
    EXPECT_EQ(entry()->dimCount(), 2);
    EXPECT_EQ(entry()->elementCount(), 6);
    EXPECT_EQ((V{at(0), at(1), at(2), at(3), at(4), at(5)}), (V{1, 2, 3, 4, 0, 0}));
    ASSERT_EQ(redim({2}), 0);
    EXPECT_EQ(entry()->elementCount(), 2);
    EXPECT_EQ((V{at(0), at(1)}), (V{1, 2}));
    // After an error the array keeps its shape and values.
    EXPECT_EQ(redim({300, 300}), 2083);
    EXPECT_EQ(redim({-1}), 120);
    EXPECT_EQ(entry()->dimCount(), 1);
    EXPECT_EQ(entry()->elementCount(), 2);
    EXPECT_EQ((V{at(0), at(1)}), (V{1, 2}));
    // Size zero with base 1 is valid, unlike -1: the array becomes empty but still has a data
    // pointer that is not null.
    ASSERT_EQ(redim({0}), 0);
    EXPECT_EQ(entry()->elementCount(), 0);
    EXPECT_NE(entry()->data, nullptr);
}

TEST_F(RunTimeDim, BaseZeroAddsAnElementAndStringBytesAreLimited)
{
    array = numArray("MAT A", 1);
    program()->optionBytes[0] = 0;
    ASSERT_EQ(resetProgram(program()), 0);
    ASSERT_EQ(redim({10}), 0);
    EXPECT_EQ(entry()->elementCount(), 11);
    // From here the helpers work on a string array. Its declaration, one dimension of one element,
    // is filled in by hand before the reset reads it.
    array = str("MAT S$", 100);
    entry()->setDeclaredArray(true);
    entry()->setDeclaredDimCount(1);
    entry()->declaredDims[0] = 1;
    program()->optionBytes[0] = 1;
    ASSERT_EQ(resetProgram(program()), 0);
    // 20000 strings of 100 characters pass two million bytes, which gives a different error from
    // too many elements; the single element remains.
    EXPECT_EQ(redim({20000}), 2082);
    EXPECT_EQ(entry()->elementCount(), 1);
}

TEST(ResizeArray, VectorsAndTemporaries)
{
    dictEntry entry = {};
    entry.setArray(true);
    entry.setDimCount(2);
    // The number of dimensions is checked even for a small size: a two-dimensional entry is
    // refused.
    EXPECT_EQ(redimVector(&entry, 3), ERR_NOT_ONE_DIMENSION);
    entry.setDimCount(1);
    EXPECT_EQ(redimVector(&entry, 40000), ERR_DIMENSION_SIZE);
    ASSERT_EQ(redimVector(&entry, 3), 0);
    EXPECT_EQ(entry.currentDims[0], 3);
    // Data marked temporary may not be resized. The flag is cleared again before freeData, which
    // the test calls itself because this entry belongs to no program.
    entry.flag |= DE_TEMPORARY;
    EXPECT_EQ(resizeArrayData(&entry, 5), ERR_RESIZE_TEMPORARY);
    entry.flag &= static_cast<uint8_t>(~DE_TEMPORARY);
    entry.freeData();
}

class Mat : public ProgramFixture {};

TEST_F(Mat, CopiesAndArithmetic)
{
    // A and B differ in shape but both have six elements, so the copy is allowed. C becomes 2, 20,
    // 4, 40, 6, 60, and subtracting A, with C as both source and target, leaves B's old values;
    // the last sum doubles them.
    EXPECT_EQ(runProgram({"10 DIM A(2, 3), B(3, 2), C(6)", "20 FOR I = 1 TO 3 : B(I, 1) = I : B(I, 2) = 10 * I : NEXT I",
                          "30 MAT A = B", "40 MAT C = (2) * B", "50 MAT C = C - A", "60 MAT B = A + C"}),
              RUNSTAT_READY);
    EXPECT_EQ(numbers("MAT A"), (V{1, 10, 2, 20, 3, 30}));
    EXPECT_EQ(numbers("MAT C"), (V{1, 10, 2, 20, 3, 30}));
    EXPECT_EQ(numbers("MAT B"), (V{2, 20, 4, 40, 6, 60}));
    restart(300, 4000, 50, 30);
    // Six elements cannot take five: a target larger than its source is an error too.
    EXPECT_EQ(runProgram({"10 DIM A(6), B(5)", "20 MAT A = B"}), RUNSTAT_ERROR);
    EXPECT_EQ(err(), 106);
}

// The statement compiler writes no scalar operand for + and -, nor a scalar
// source: these forms are built from their object code.
class MatObjectCode : public InterpFixture {
protected:
    // MAT target = first <op> second (op 0: MAT target = first), run alone.
    int mat(int target, int first, int second, int op)
    {
        // The first byte matches the number of operand words that follow. With op 0 the second
        // operand is left out, so callers may pass 0 for it.
        Bytes code = op ? cat({{3}, w(target), w(first), w(second), {op, 0, 0x02, 0x6F}})
                        : cat({{2}, w(target), w(first), {0, 0x02, 0x6F}});
        lines.clear();
        program()->lineCount = 0;
        line(10, code);
        mainActionCode = MAIN_RUN;
        program()->currentLine = 0;
        setRunStatus(RUNSTAT_ERROR);
        executeProgram();
        return getRunStatus() == RUNSTAT_READY ? 0 : err();
    }
    double at(int array, int i) { return operandNumber(program()->dictEntryAt(array)->dataPointer() + 8 * i); }
};

TEST_F(MatObjectCode, ScalarOperands)
{
    int a = numArray("MAT A", 3), b = numArray("MAT B", 3), x = num("X");
    ASSERT_EQ(resetProgram(program()), 0);
    setValue(x, 8);
    // B gets 1, 2, 4, so that 8 - B(i) gives 7, 6, 4 and the reverse gives the same with a minus
    // sign.
    for (int i = 0; i < 3; i++)
        storeNumber(program()->dictEntryAt(b)->dataPointer() + 8 * i, 1 << i);
    // (s) - B gives s - B(i), in the order written.
    ASSERT_EQ(mat(a, x, b, 12), 0);
    EXPECT_EQ((V{at(a, 0), at(a, 1), at(a, 2)}), (V{7, 6, 4}));
    ASSERT_EQ(mat(a, b, x, 12), 0);
    EXPECT_EQ((V{at(a, 0), at(a, 1), at(a, 2)}), (V{-7, -6, -4}));
    ASSERT_EQ(mat(a, x, b, 11), 0);
    EXPECT_EQ((V{at(a, 0), at(a, 1), at(a, 2)}), (V{9, 10, 12}));
    ASSERT_EQ(mat(a, x, 0, 0), 0);
    EXPECT_EQ((V{at(a, 0), at(a, 1), at(a, 2)}), (V{8, 8, 8}));
}

TEST_F(MatObjectCode, StringScalarFillsEveryElement)
{
    int a = str("MAT A$", 3);
    dictEntry* e = program()->dictEntryAt(a);
    e->setDeclaredArray(true);
    e->setDeclaredDimCount(1);
    e->declaredDims[0] = 2;
    int x = str("X$", 10);
    ASSERT_EQ(resetProgram(program()), 0);
    setText(x, "XYZW");
    // Four characters into elements of three give error 4 until the overflow setting below is
    // changed.
    EXPECT_EQ(mat(a, x, 0, 0), 4);
    program()->onTable[0] = -3;   // ON SOFLOW IGNORE
    EXPECT_EQ(mat(a, x, 0, 0), 0);
    // The cut applies to the copies in the array; the source string keeps its four characters.
    EXPECT_EQ(text(x), "XYZW");
    const uint8_t* data = e->dataPointer();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data + 2), countedLength(data)), "XYZ");
    // An element takes five bytes, a two-byte length and three characters, so the second has its
    // length at 5 and its text at 7.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data + 7), countedLength(data + 5)), "XYZ");
}

TEST_F(Mat, DivisionByAZeroElementStopsThere)
{
    // 2 / 4 = 0.5 is already stored when the second element fails; the third is never reached and
    // stays 0.
    EXPECT_EQ(runProgram({"10 DIM A(3), B(3)", "20 B(1) = 4 : B(2) = 0 : B(3) = 1", "30 MAT A = (2) / B"}),
              RUNSTAT_ERROR);
    EXPECT_EQ(err(), 6);
    EXPECT_EQ(numbers("MAT A"), (V{0.5, 0, 0}));
}

TEST_F(Mat, StringElementsLongerThanTheTarget)
{
    EXPECT_EQ(runProgram({"10 DIM A$(2)*3, B$(2)*6", "20 B$(1) = \"AB\" : B$(2) = \"ABCDEF\"", "30 MAT A$ = B$"}),
              RUNSTAT_ERROR);
    EXPECT_EQ(err(), 4);
    restart(300, 4000, 50, 30);
    EXPECT_EQ(runProgram({"10 DIM A$(2)*3, B$(2)*6", "20 ON SOFLOW IGNORE", "30 B$(1) = \"AB\" : B$(2) = \"ABCDEF\"",
                          "40 MAT A$ = B$"}),
              RUNSTAT_READY);
    EXPECT_EQ(strings("MAT A$"), (S{"AB", "ABC"}));
}

TEST_F(Mat, IndexSorts)
{
    // The result lists where the sorted elements stand: for 3, 1, 2 the smallest is at 2, the next
    // at 3, the largest at 1. Equal elements keep their order in both directions. 1.0000004 and 1
    // count as equal, otherwise the fifth case would give 3, 2, 1.
    struct Case { const char* setup; const char* sort; V expected; } cases[] = {
        {"20 B(1) = 3 : B(2) = 1 : B(3) = 2", "30 MAT A = AIDX(B)", {2, 3, 1}},
        {"20 B(1) = 3 : B(2) = 1 : B(3) = 2", "30 MAT A = DIDX(B)", {1, 3, 2}},
        {"20 B(1) = 5 : B(2) = 5 : B(3) = 5", "30 MAT A = AIDX(B)", {1, 2, 3}},
        {"20 B(1) = 5 : B(2) = 5 : B(3) = 5", "30 MAT A = DIDX(B)", {1, 2, 3}},
        {"20 B(1) = 1.0000004 : B(2) = 1 : B(3) = 0", "30 MAT A = AIDX(B)", {3, 1, 2}},
        {"20 B$(1) = \"PEAR\" : B$(2) = \"APPLE\" : B$(3) = \"FIG\"", "30 MAT A = AIDX(B$)", {2, 3, 1}},
        {"20 B$(1) = \"B\" : B$(2) = \"A\" : B$(3) = \"B\"", "30 MAT A = DIDX(B$)", {1, 3, 2}},
        // The result may be the source: it is read whole before A is written.
        {"20 A(1) = 30 : A(2) = 10 : A(3) = 20", "30 MAT A = AIDX(A)", {2, 3, 1}},
    };
    for (const auto& c : cases) {
        restart(300, 4000, 50, 30);
        EXPECT_EQ(runProgram({"10 DIM A(3), B(3), B$(3)", c.setup, c.sort}), RUNSTAT_READY) << c.setup << c.sort;
        EXPECT_EQ(numbers("MAT A"), c.expected) << c.setup << c.sort;
    }
    restart(300, 4000, 50, 30);
    EXPECT_EQ(runProgram({"10 OPTION BASE 0", "20 DIM A(2), B(2)", "30 B(0) = 9 : B(1) = 7 : B(2) = 8",
                          "40 MAT A = AIDX(B)"}),
              RUNSTAT_READY);
    // The results are subscripts, not positions from 1: with base 0 the values 9, 7, 8 rank as 1,
    // 2, 0.
    EXPECT_EQ(numbers("MAT A"), (V{1, 2, 0}));
    restart(300, 4000, 50, 30);
    EXPECT_EQ(runProgram({"10 DIM A(4), B(3)", "20 A(1) = 7", "30 MAT A = AIDX(B)"}), RUNSTAT_ERROR);
    EXPECT_EQ(err(), 106);
    // The size mismatch is found before anything is written, so A(1) keeps its 7.
    EXPECT_EQ(numbers("MAT A"), (V{7, 0, 0, 0}));
}

TEST_F(ArrayPrograms, RandomizeTwiceInOneSecondGivesTheSameSeed)
{
    EXPECT_EQ(randomizeSeed(1700000000), randomizeSeed(1700000000));
    EXPECT_NE(randomizeSeed(1700000000), randomizeSeed(1700000001));
    // The clock may pass a second boundary between the two: try again then.
    bool same = false;
    // Stops at the first pair that agrees; up to three tries keep a passing second boundary from
    // failing the test.
    for (int attempt = 0; attempt < 3 && !same; attempt++) {
        restart(300, 4000, 50, 30);
        ASSERT_EQ(runProgram({"10 RANDOMIZE : A = RND", "20 RANDOMIZE : B = RND"}), RUNSTAT_READY);
        same = number("A") == number("B");
    }
    EXPECT_TRUE(same);
}

TEST_F(ArrayPrograms, TraceStatementsSetTheRunFlags)
{
    EXPECT_EQ(runProgram({"10 TRACE PRINT"}), RUNSTAT_READY);
    // TRACE PRINT sends output to the printer without turning tracing on.
    EXPECT_EQ(runFlags & (RUN_TRACE | RUN_TO_PRINTER), RUN_TO_PRINTER);
    restart(300, 4000, 50, 30);
    // Both flags are set beforehand so that TRACE OFF has something to clear; it must drop the
    // printer flag as well.
    runFlags = RUN_TRACE | RUN_TO_PRINTER;
    ASSERT_TRUE(enter({"10 TRACE OFF"}));
    EXPECT_EQ(run(), RUNSTAT_READY);
    EXPECT_EQ(runFlags & (RUN_TRACE | RUN_TO_PRINTER), 0);
}

}  // namespace

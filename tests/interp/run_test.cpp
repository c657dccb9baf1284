// The execution loop, operators and end of run, on programs built from
// object-code images.
#include <cmath>

#include "core/errors.h"
#include "fixture.h"

namespace {

using Operators = InterpFixture;

struct NumberCase {
    const char* what;
    int op;            // operator byte; unary when b is NAN
    double a, b;
    double expected;   // NAN: error expected
    int error;
};

TEST_F(Operators, ArithmeticAndFuzzyTruth)
{
    const NumberCase cases[] = {
        {"INT(2.9999996)", 0x34, 2.9999996, NAN, 3, 0},
        {"INT(-0.5)", 0x34, -0.5, NAN, -1, 0},
        {"INT(-0.0000004)", 0x34, -0.0000004, NAN, 0, 0},
        {"NOT 0.0000004", 0x30, 0.0000004, NAN, 1, 0},
        {"NOT 1", 0x30, 1, NAN, 0, 0},
        {"SGN(-0.0000004)", 0x35, -0.0000004, NAN, 0, 0},
        {"ABS(-2)", 0x33, -2, NAN, 2, 0},
        {"-(3)", 0x32, 3, NAN, -3, 0},
        {"1E151 * 2", MUL, 1e151, 2, NAN, 6},
        {"2 * -1E151", MUL, 2, -1e151, NAN, 6},
        {"1E150 * 2", MUL, 1e150, 2, 2e150, 0},
        {"5 / 1E-11", DIV, 5, 1e-11, NAN, 6},
        {"5 / 1E-9", DIV, 5, 1e-9, 5e9, 0},
        {"1E308 + 1E308", ADD, 1e308, 1e308, INFINITY, 0},
        {"2 ** 10", POW, 2, 10, 1024, 0},
        {"0.0000006 AND 1", 0x03, 0.0000006, 1, 1, 0},
        {"0.0000004 OR 0", 0x04, 0.0000004, 0, 0, 0},
        // Shift and remainder compute their values instead of 0.
        {"1 << 4", 0x01, 1, 4, 16, 0},
        {"256 >> 4", 0x02, 256, 4, 16, 0},
        {"-16 >> 2", 0x02, -16, 2, -4, 0},
        {"7 % 3", 0x0A, 7, 3, 1, 0},
        {"-7 % 3", 0x0A, -7, 3, -1, 0},
        {"7 % 0", 0x0A, 7, 0, NAN, 6},
    };
    for (const auto& c : cases) {
        restart(300, 4000, 50, 30);
        int x = num("X"), a = num("A"), b = num("B");
        bool unary = std::isnan(c.b);
        line(10, assign(a, lit(c.a)));
        if (!unary)
            line(20, assign(b, lit(c.b)));
        line(30, unary ? assignUnary(x, c.op, a) : assignOp(x, a, c.op, b));
        int status = run();
        if (c.error) {
            EXPECT_EQ(status, RUNSTAT_ERROR) << c.what;
            EXPECT_EQ(err(), c.error) << c.what;
        } else {
            EXPECT_EQ(status, RUNSTAT_READY) << c.what;
            EXPECT_EQ(value(x), c.expected) << c.what;
        }
    }
}

TEST_F(Operators, ComparisonsAreFuzzy)
{
    int x = num("X"), y = num("Y"), s = num("S");
    line(10, assignOp(s, lit(0.1), ADD, lit(0.2)));
    line(20, assignCompare(x, s, 0x16, lit(0.3)));                  // X = (S = 0.3)
    line(30, assignCompare(y, lit(1), 0x12, lit(1.0000004)));       // Y = (1 < 1.0000004)
    EXPECT_EQ(run(), RUNSTAT_READY);
    EXPECT_EQ(value(x), 1);
    EXPECT_EQ(value(y), 0);
    EXPECT_EQ(fuzzyCompare(1, 1 + 4e-7), 0);
    EXPECT_EQ(fuzzyCompare(1, 1 + 6e-7), -1);
}

TEST_F(Operators, CompoundAssignmentsCheckLikeTheirOperators)
{
    struct Case { int op; double start, operand, expected; int error; };
    const Case cases[] = {
        {0x18, 1e151, 2, NAN, 6},   // *=
        {0x19, 5, 0, NAN, 6},       // /=
        {0x19, 6, 3, 2, 0},
        {0x1B, 6, 3, 9, 0},         // +=
        {0x1C, 6, 3, 3, 0},         // -=
    };
    for (const auto& c : cases) {
        restart(300, 4000, 50, 30);
        int x = num("X");
        line(10, assign(x, lit(c.start)));
        line(20, cat({{2}, w(x), w(lit(c.operand)), {c.op, 0, LET}}));
        int status = run();
        if (c.error) {
            EXPECT_EQ(status, RUNSTAT_ERROR);
            EXPECT_EQ(err(), c.error);
        } else {
            EXPECT_EQ(value(x), c.expected);
        }
    }
}

TEST_F(Operators, StringOverflowAndSoflowIgnore)
{
    int a = str("A$", 30);
    int forty = slit(std::string(40, 'Q') + "");
    line(10, assign(a, forty));
    EXPECT_EQ(run(), RUNSTAT_ERROR);
    EXPECT_EQ(err(), ERR_STRING_TOO_LONG);

    restart(300, 4000, 50, 30);
    a = str("A$", 30);
    std::string source;
    for (int i = 0; i < 40; i++)
        source += static_cast<char>('A' + i % 26);
    line(10, onCondition(32, -3));   // ON SOFLOW IGNORE
    line(20, assign(a, slit(source)));
    EXPECT_EQ(run(), RUNSTAT_READY);
    EXPECT_EQ(text(a), source.substr(0, 30));
}

TEST_F(Operators, SubstringAssignment)
{
    struct Case { const char* initial; int b, e; const char* source; int capacity; bool ignore; const char* expected; };
    const Case cases[] = {
        {"ABCDE", 2, 3, "XYZ", 18, false, "AXYZDE"},
        {"AXYZDE", 4, 1, "Q", 18, false, "AXYQZDE"},     // end before start inserts
        {"ABCDE", 9, 12, "12", 18, false, "ABCDE12"},     // beyond the text appends
        {"ABCDE", 4, 9, "XY", 18, false, "ABCXY"},        // past the end replaces the rest
        {"ABCDE", 0, 1, "Z", 18, false, "ZBCDE"},         // start below 1 counts as 1
        {"ABCDE", 2, 2, "XYZW", 6, false, nullptr},       // too long: error 4
        {"ABCDE", 2, 2, "XYZW", 6, true, "AXYZWC"},       // whole source, tail cut
        {"ABCDE", 4, 4, "XYZW", 6, true, "ABCXYZ"},       // source cut at the capacity
        {"ABCDE", 9, 9, "XYZ", 6, true, "ABCDEX"},
    };
    for (const auto& c : cases) {
        restart(300, 4000, 50, 30);
        int a = str("A$", c.capacity);
        int s = slit(c.source);
        if (c.ignore)
            line(5, onCondition(32, -3));
        line(10, cat({{4}, w(a), w(lit(c.b)), w(lit(c.e)), w(s), {SUBSTRING, 0, LET}}));
        EXPECT_EQ(resetProgram(program()), 0);
        setText(a, c.initial);
        int status = go(MAIN_RUN);
        if (!c.expected) {
            EXPECT_EQ(status, RUNSTAT_ERROR) << c.initial << " " << c.source;
            EXPECT_EQ(err(), ERR_STRING_TOO_LONG);
        } else {
            EXPECT_EQ(status, RUNSTAT_READY);
            EXPECT_EQ(text(a), c.expected) << c.initial << "(" << c.b << ":" << c.e << ")=" << c.source;
        }
    }
}

TEST_F(Operators, ConcatenationAndListMatch)
{
    int a = str("A$", 10), y = num("Y"), z = num("Z");
    line(10, assignOp(a, slit("AB"), CONCAT, slit("CDE")));
    // IF 3 is in the list 5, 3, 3 (true: Y = 1 runs); IF 3 is in 5, 4 (false: jumps past Z = 1).
    line(20, cat({{2}, w(lit(3)), w(lit(5)), {0xD7, 2}, w(lit(3)), w(lit(3)), {0, 0xA8}, w(2), {CLOSE}}));
    line(30, assign(y, lit(1)));
    line(40, cat({{2}, w(lit(3)), w(lit(5)), {0x97}, w(lit(4)), {0, 0xA8}, w(4), {CLOSE}}));
    line(50, assign(z, lit(1)));
    EXPECT_EQ(run(), RUNSTAT_READY);
    EXPECT_EQ(text(a), "ABCDE");
    EXPECT_EQ(value(y), 1);
    EXPECT_EQ(value(z), 0);
}

TEST_F(Operators, RpnStackFull)
{
    restart(50, 4000, 50, 30);
    int x = num("X");
    Bytes clause = {60};
    for (int i = 0; i < 60; i++)
        clause = cat({clause, w(x)});
    clause = cat({clause, {0, LET}});
    line(10, clause);
    EXPECT_EQ(run(), RUNSTAT_ERROR);
    EXPECT_EQ(err(), ERR_RPN_STACK_FULL);
}

// The string clauses of a loop (a substring taken, a substring assigned, an
// append, LEN compared in an IF) stop with a full RPN or work stack exactly
// where the token walk needs the room, and run when it is there.
TEST_F(Operators, StringClausesStopWhereTheirStacksFillUp)
{
    enum { SUBSTRING_LET, SUBSTRING_ASSIGN, APPEND, IF_LEN };
    struct Case { int clause; int rpnWords; int workBytes; int error; const char* text; double count; };
    const Case cases[] = {
        // T$ = S$(1:30): four words, then a temporary of the 30 characters (88 bytes).
        {SUBSTRING_LET, 3, 4000, ERR_RPN_STACK_FULL, "ABCDE", 0},
        {SUBSTRING_LET, 4, 80, ERR_WORK_STACK_FULL, "ABCDE", 0},
        {SUBSTRING_LET, 4, 88, 0, "ABCDEFGHIJABCDEFGHIJABCDEFGHIJ", 0},
        // T$(2:3) = S$: four words, no temporary.
        {SUBSTRING_ASSIGN, 3, 4000, ERR_RPN_STACK_FULL, "ABCDE", 0},
        {SUBSTRING_ASSIGN, 4, 8, 0, "AABCDEFGHIJABCDEFGHIJABCDEFGHIJDE", 0},
        // T$ = T$ & S$: three words, appended in place.
        {APPEND, 2, 4000, ERR_RPN_STACK_FULL, "ABCDE", 0},
        {APPEND, 3, 8, 0, "ABCDEABCDEFGHIJABCDEFGHIJABCDEFGHIJ", 0},
        // IF LEN(T$) = 5 THEN C = 1: two words, two numeric temporaries (112 bytes).
        {IF_LEN, 1, 4000, ERR_RPN_STACK_FULL, "ABCDE", 0},
        {IF_LEN, 2, 100, ERR_WORK_STACK_FULL, "ABCDE", 0},
        {IF_LEN, 2, 112, 0, "ABCDE", 1},
    };
    for (const Case& c : cases) {
        restart(c.rpnWords, c.workBytes, 50, 30);
        int t = str("T$", 40), s = str("S$", 30), count = num("C");
        int one = lit(1), two = lit(2), three = lit(3), five = lit(5), thirty = lit(30);
        const Bytes substringForm = {0x21, 0x83, 0x64, 0x00};
        switch (c.clause) {
        case SUBSTRING_LET:
            line(10, cat({{4}, w(t), w(s), w(one), w(thirty), substringForm, {ASSIGN, 0, LET}}));
            break;
        case SUBSTRING_ASSIGN:
            line(10, cat({{4}, w(t), w(two), w(three), w(s), substringForm, {SUBSTRING, 0, LET}}));
            break;
        case APPEND: line(10, cat({{3}, w(t), w(t), w(s), {CONCAT, ASSIGN, 0, LET}})); break;
        default:
            line(10, cat({{1}, w(t), {0x22, 0xC1, 2}, w(0x20), w(five), {0x16, 0, 0xA8}, w(-2), {CLOSE}}));
            line(20, assign(count, one));
            break;
        }
        EXPECT_EQ(resetProgram(program()), 0);
        setText(t, "ABCDE");
        setText(s, "ABCDEFGHIJABCDEFGHIJABCDEFGHIJ");
        int status = go(MAIN_RUN);
        std::string what = "clause " + std::to_string(c.clause) + " rpn " + std::to_string(c.rpnWords) + " work "
                           + std::to_string(c.workBytes);
        if (c.error) {
            EXPECT_EQ(status, RUNSTAT_ERROR) << what;
            EXPECT_EQ(err(), c.error) << what;
            EXPECT_EQ(statusField(3), "00010:01") << what;
        } else {
            EXPECT_EQ(status, RUNSTAT_READY) << what;
        }
        EXPECT_EQ(text(t), c.text) << what;
        EXPECT_EQ(value(count), c.count) << what;
    }
}

// Numeric assignments of two operations, (A * B) + C and A + (B * C), stop
// with a full RPN or work stack exactly where the token walk needs the room,
// with error 6 where the product is too large, and run when the room is
// there: on stacks as small as that and on ample ones alike.
TEST_F(Operators, TwoOperationAssignmentsStopWhereTheWalkStops)
{
    enum { LEFT, RIGHT };
    struct Case { int shape; int rpnWords; int workBytes; double a; int error; double expected; };
    const Case cases[] = {
        // X = A * B + C: three words, then a temporary for the product (56 bytes).
        {LEFT, 2, 4000, 2, ERR_RPN_STACK_FULL, 0},
        {LEFT, 3, 40, 2, ERR_WORK_STACK_FULL, 0},
        {LEFT, 3, 56, 2, 0, 7},
        {LEFT, 300, 4000, 2, 0, 7},
        {LEFT, 300, 4000, 1e151, ERR_NUMERIC_OVERFLOW, 0},
        // X = A + B * C: four words, a temporary for the product.
        {RIGHT, 3, 4000, 2, ERR_RPN_STACK_FULL, 0},
        {RIGHT, 4, 40, 2, ERR_WORK_STACK_FULL, 0},
        {RIGHT, 4, 56, 2, 0, 5},
        {RIGHT, 300, 4000, 2, 0, 5},
        {RIGHT, 300, 4000, 1e151, 0, 1e151 + 3},
    };
    for (const Case& c : cases) {
        restart(c.rpnWords, c.workBytes, 50, 30);
        int x = num("X"), a = num("A"), b = num("B"), cc = num("C");
        int first = lit(c.a), three = lit(3), one = lit(1);
        line(10, cat({assign(a, first), assign(b, three), assign(cc, one)}));
        if (c.shape == LEFT)
            line(20, cat({{3}, w(x), w(a), w(b), {MUL | 0x80}, w(cc), {ADD, ASSIGN, 0, LET}}));
        else
            line(20, cat({{4}, w(x), w(a), w(b), w(cc), {MUL, ADD, ASSIGN, 0, LET}}));
        int status = run();
        std::string what = std::string(c.shape == LEFT ? "left" : "right") + " rpn " + std::to_string(c.rpnWords)
                           + " work " + std::to_string(c.workBytes);
        if (c.error) {
            EXPECT_EQ(status, RUNSTAT_ERROR) << what;
            EXPECT_EQ(err(), c.error) << what;
            EXPECT_EQ(statusField(3), "00020:01") << what;
            EXPECT_EQ(value(x), 0) << what;
        } else {
            EXPECT_EQ(status, RUNSTAT_READY) << what;
            EXPECT_EQ(value(x), c.expected) << what;
        }
    }
}

TEST_F(Operators, PopOperandStopsAtTheLevelBase)
{
    int x = num("X");
    ASSERT_EQ(pushOperand(reinterpret_cast<RpnWord>(program()->dictEntryAt(x))), 0);
    rpnStack.base = rpnStack.next;
    RpnWord word;
    EXPECT_FALSE(popOperand(&word));
    rpnStack.base = rpnStack.start;
    EXPECT_TRUE(popOperand(&word));
}

}  // namespace

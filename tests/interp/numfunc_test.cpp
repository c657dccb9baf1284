// The numeric built-in functions' values and error numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/config.h"
#include "core/errors.h"
#include "interp/conditions.h"
#include "interp/numfunc.h"

namespace {

// Calls the numeric built-ins directly, without a running program, and compares them mostly with
// tables of inputs and expected results. Functions of one number go through mathFunction, chosen
// by code; the math() helper supplies this tolerance and expects success unless the caller asks
// for the error. The random seed, last function key and collation settings are globals, so the
// tests that change them reset them before they end.
const double TOLERANCE = 5e-7;

double math(int code, double x, int* error = nullptr)
{
    // The marker value shows whether mathFunction stored a result; the error cases rely on it
    // staying -999.
    double r = -999;
    int e = mathFunction(code, &r, x, TOLERANCE);
    if (error)
        *error = e;
    else
        EXPECT_EQ(e, 0) << code << " " << x;
    return r;
}

TEST(NumericFunctions, RoundRemMod)
{
    // Halves round away from zero, and a value just short of a half, such as 2.49999995, counts as
    // one. A negative n rounds to the left of the decimal point: -2 means hundreds.
    struct { double x; int n; double expected; } rounds[] = {
        { 2.5, 0, 3 }, { -2.5, 0, -3 }, { 2.49999995, 0, 3 }, { 1234.5678, -2, 1200 },
        { 1234.5678, 2, 1234.57 }, { -1.005, 2, -1.01 }, { 0, 3, 0 }, { 2.4, 0, 2 },
        // Decimals beyond what a double scales to keep the value; a unit
        // below the smallest double rounds everything to 0.
        { 1, 400, 1 }, { 123.456, 308, 123.456 }, { 1e300, 20, 1e300 }, { 0, 999, 0 }, { 5, 32767, 5 },
        { 5, -400, 0 }, { -7.5, -400, 0 },
    };
    for (auto& t : rounds)
        EXPECT_DOUBLE_EQ(roundFunction(t.x, t.n), t.expected) << t.x << " " << t.n;
    // REM takes the sign of x and MOD the sign of y: for -7 and 2, REM is -1 and MOD is -1 + 2 =
    // 1. A zero divisor gives 0 for both.
    struct { double x, y, rem, mod; } pairs[] = {
        { -7, 2, -1, 1 }, { 7, 2, 1, 1 }, { 7, -2, 1, -1 }, { 5, 0, 0, 0 }, { 5.5, 2, 1.5, 1.5 },
        // A quotient beyond the doubles: the exact remainder.
        { 1e300, 1e-300, fmod(1e300, 1e-300), fmod(1e300, 1e-300) },
        { -1e300, 1e-300, fmod(-1e300, 1e-300), fmod(-1e300, 1e-300) + 1e-300 },
    };
    for (auto& t : pairs) {
        EXPECT_DOUBLE_EQ(remFunction(t.x, t.y), t.rem) << t.x << " " << t.y;
        EXPECT_DOUBLE_EQ(modFunction(t.x, t.y), t.mod) << t.x << " " << t.y;
    }
}

TEST(NumericFunctions, OneNumber)
{
    // -2.9999999 lies 1e-7 from -3, inside the tolerance, so it counts as -3 instead of being cut
    // to -2.
    EXPECT_EQ(math(NF_IP, -2.9999999), -3);
    EXPECT_EQ(math(NF_IP, 2.9999999), 3);
    EXPECT_EQ(math(NF_IP, 2.9), 2);
    EXPECT_EQ(math(NF_IP, -2.9), -2);
    EXPECT_EQ(math(NF_FP, -2.5), -0.5);
    EXPECT_EQ(math(NF_FP, 3.25), 0.25);
    EXPECT_EQ(math(NF_CEIL, 2.0000001), 2);
    EXPECT_EQ(math(NF_CEIL, 2.1), 3);
    EXPECT_EQ(math(NF_CEIL, -2.5), -2);
    EXPECT_EQ(math(NF_SQR, 16), 4);
    EXPECT_DOUBLE_EQ(math(NF_LOG, M_E), 1);
    EXPECT_DOUBLE_EQ(math(NF_EXP, 0), 1);
    EXPECT_DOUBLE_EQ(math(NF_ATN, 1), M_PI / 4);
    EXPECT_DOUBLE_EQ(math(NF_COS, 0), 1);
    double wider = -1;
    // 2.4 is within 0.5 of 2, so CEIL gives 2 where the usual tolerance would give 3.
    EXPECT_EQ(mathFunction(NF_CEIL, &wider, 2.4, 0.5), 0);   // RD widens the tolerance
    EXPECT_EQ(wider, 2);

    struct { int code; double x; int error; } errors[] = {
        { NF_LOG, 0, 402 }, { NF_LOG, -1, 402 }, { NF_SQR, -0.0001, 403 },
        { NF_TRUNC, 1, 302 }, { NF_DEG, 1, 302 }, { NF_RAD, 1, 302 }, { 47, 1, 302 },
    };
    for (auto& t : errors) {
        int e = 0;
        double r = math(t.code, t.x, &e);
        EXPECT_EQ(e, t.error) << t.code;
        EXPECT_EQ(r, -999) << "no result left behind for " << t.code;
    }
}

TEST(NumericFunctions, Rnd)
{
    randomSeed = 0;
    EXPECT_DOUBLE_EQ(math(NF_RND, randomSeed), 0.131313);
    EXPECT_DOUBLE_EQ(randomSeed, 0.131313);
    // Each result becomes the next seed. Here the root is about 0.3624, so 36.24 + 0.1313 leaves a
    // fraction of about 0.368.
    double second = std::fmod(std::sqrt(0.131313) * 100 + 0.131313, 1.0);
    EXPECT_DOUBLE_EQ(math(NF_RND, randomSeed), second);
    EXPECT_EQ(math(NF_RND, -5), 0);
    EXPECT_DOUBLE_EQ(randomSeed, second);   // a negative argument keeps the seed
    // A positive argument replaces the seed: 2 * 100 + 0.131313 leaves 0.131313, less a few low
    // digits, hence the near comparison.
    EXPECT_NEAR(math(NF_RND, 4), 0.131313, 1e-12);
    randomSeed = 0;
}

TEST(NumericFunctions, MinMaxAndArguments)
{
    double v[] = { 3, -1, 7, -1 };
    EXPECT_EQ(minFunction(v, 4), -1);
    EXPECT_EQ(maxFunction(v, 4), 7);
    EXPECT_EQ(minFunction(v, 1), 3);
    // Halves go away from zero, values outside the 32-bit range stop at its limits, and NaN
    // becomes 0.
    struct { double x; int32_t expected; } rounds[] = {
        { 2.5, 3 }, { 2.4999, 2 }, { -2.5, -3 }, { -0.4, 0 }, { 1e12, INT32_MAX }, { -1e12, INT32_MIN },
        { NAN, 0 },
    };
    for (auto& t : rounds)
        EXPECT_EQ(roundArgument(t.x), t.expected) << t.x;
}

TEST(NumericFunctions, FunctionKeys)
{
    resetFunctionKey();
    EXPECT_EQ(lastFunctionKey, -1);
    lastFunctionKey = 99;
    EXPECT_EQ(cmdkeyValue(), 99);
    // 99 is still reported as a key, but 100 reads as 0.
    lastFunctionKey = 100;
    EXPECT_EQ(cmdkeyValue(), 0);
    resetFunctionKey();
}

TEST(NumericFunctions, Pos)
{
    // Positions count from 1, and a start of 0 acts as 1. A start of -k leaves off the last k - 1
    // characters and finds the last match in the rest: -2 searches ABCAB and gives 2, while -6
    // leaves only A and gives 0.
    struct { const char* a; const char* b; int32_t start; int32_t expected; } cases[] = {
        { "ABCABC", "BC", 1, 2 }, { "ABCABC", "BC", 0, 2 }, { "ABCABC", "BC", 3, 5 },
        { "ABCABC", "BC", -1, 5 }, { "ABCABC", "BC", -2, 2 }, { "ABCABC", "BC", -3, 2 },
        { "ABCABC", "BC", -6, 0 }, { "ABCABC", "BC", 6, 0 }, { "ABCABC", "BC", 99, 0 },
        { "ABC", "", 1, 0 }, { "AB", "ABC", 1, 0 }, { "ABC", "abc", 1, 0 }, { "ABC", "ABC", -1, 1 },
        { "ABCABC", "BC", -99, 0 },
    };
    for (auto& t : cases)
        EXPECT_EQ(posFunction(t.a, static_cast<int32_t>(strlen(t.a)), t.b, static_cast<int32_t>(strlen(t.b)), t.start),
                  t.expected) << t.a << " " << t.b << " " << t.start;
}

TEST(NumericFunctions, OrdUnderBothCollations)
{
    EXPECT_EQ(ordFunction("", 0), 0);
    // Only the first character counts, and it is read as unsigned, so 0xE9 gives 233 and not a
    // negative number.
    EXPECT_EQ(ordFunction("\xE9x", 2), 0xE9);
    uint8_t saved = alternateCollatingTable['A'];
    collateAlternate = 1;
    alternateCollatingTable['A'] = 200;
    EXPECT_EQ(ordFunction("A", 1), 200);
    collateAlternate = 0;
    alternateCollatingTable['A'] = saved;
}

}  // namespace

// numfunc.h - the computations of the numeric built-in functions: numbers in,
// a number out, and the language's error number where a function has one.
// Argument popping and the result's temporary belong to the evaluator.
#pragma once

#include <cstdint>

#include "compiler/builtins.h"

// PI is this decimal value, not the double nearest to pi.
#define PI_VALUE 3.14159265358979
#define INF_VALUE 1e307
// Tolerance of IP and of the ROUND biases.
#define IP_TOLERANCE 5e-7

// RND's seed: 0 at start, so a run's first values are always the same.
extern double randomSeed;
// Sets the last function-key value (lastFunctionKey) to -1.
void resetFunctionKey();
// CMDKEY: the last function-key value when it is below 100, else 0.
int32_t cmdkeyValue();

// A number rounded to an int: (int)(x + 0.500000001) from 0 up,
// (int)(x - 0.500000001) below (saturating).
int32_t roundArgument(double x);

// The functions of one number: CEIL (ceil(x - tolerance), the comparison
// tolerance fuzzEpsilon), IP, FP, EXP, LOG, COS, SIN, ATN, SQR,
// TAN and RND (NF_RND: x is the argument, or randomSeed without one).
// 0, 402 (LOG of x <= 0), 403 (SQR of x < 0) or 302 for a code without an
// evaluation (TRUNC, DEG, RAD, and any code not listed).
int mathFunction(int code, double* result, double x, double tolerance);
// RND of x: the fraction of sqrt(x) * 100 + 0.131313, which becomes the
// seed; 0 for x < 0, seed kept.
double rndFunction(double x);

// ROUND(x, n): x to n decimal places (n < 0: to tens, hundreds, ...).
double roundFunction(double x, int32_t digits);
// REM(x, y) = x - y * trunc(x / y), MOD(x, y) = x - y * floor(x / y); y = 0
// gives 0.
double remFunction(double x, double y);
double modFunction(double x, double y);
// MIN and MAX of count values (count >= 1), in argument order.
double minFunction(const double* values, int count);
double maxFunction(const double* values, int count);
// POS(a$, b$ [, s]): the 1-based position of b in a, 0 when absent. start 0
// counts as 1; a negative start searches backwards from the |start|-th
// character from the end.
int32_t posFunction(const char* a, int32_t aLength, const char* b, int32_t bLength, int32_t start);
// ORD: the first byte (through the alternate collating table under COLLATE
// ALTERNATE), 0 for an empty string.
int32_t ordFunction(const char* bytes, int32_t length);
// VAL: the text read as an N field of its own width without implied
// decimals; 0 for an empty text. 0, or 2 when the text is no number.
int valFunction(const char* text, int32_t length, double* result);
// The file functions (codes 64 to 74) of a file number with their second
// argument (0 without one; secondGiven tells whether there was one): -1 into
// *result for a number that is not open or that the runtime keeps for itself. 0, 721
// for RLN or VERSION where the file does not allow them, or the file
// system's error.
int fileFunction(int code, int32_t fileNumber, int32_t second, bool secondGiven, double* result);
// TIMER: seconds of the runtime's clock plus the date/time offset.
double timerFunction();
// SLEEP: waits x seconds pumping events and polling the keyboard; 0, or
// 9999 when the user asks for attention.
int sleepFunction(double x);

// numfunc.h - the computations of the numeric built-in functions: numbers in,
// a number out, and the language's error number where a function has one.
// Argument popping and the result's temporary belong to the evaluator.
#pragma once

#include <cstdint>

// Function codes of the numeric function table.
enum : int {
    NF_CODE = 0, NF_ERR = 1, NF_LINE = 2, NF_CNT = 4, NF_CMDKEY = 5, NF_FILENUM = 6, NF_PROCLVL = 7,
    NF_CURROW = 8, NF_CURCOL = 9, NF_INF = 10, NF_PI = 11, NF_CURFLD = 12, NF_FKEY = 13, NF_BELL = 14,
    NF_NEWPAGE = 15, NF_PROCIN = 16, NF_SHIFT = 17, NF_RND = 18, NF_MENU = 19, NF_TIMER = 20, NF_NXTFLD = 21,
    NF_SYSERR = 22, NF_SCR_FREEZE = 23, NF_SCR_THAW = 24,
    NF_LEN = 32, NF_VAL = 33, NF_ORD = 34, NF_EXISTS = 36, NF_SETENV = 37,
    NF_CEIL = 48, NF_TRUNC = 49, NF_IP = 50, NF_FP = 51, NF_EXP = 52, NF_LOG = 53, NF_COS = 54, NF_SIN = 55,
    NF_ATN = 56, NF_SQR = 57, NF_TAN = 58, NF_DEG = 59, NF_RAD = 60, NF_SLEEP = 61, NF_CURTAB = 62,
    NF_FILE = 64, NF_FREESP = 65, NF_KLN = 66, NF_KPS = 67, NF_REC = 68, NF_RLN = 69, NF_LREC = 70,
    NF_KREC = 71, NF_LINES = 72, NF_LINESPP = 73, NF_VERSION = 74,
    NF_MIN = 96, NF_MAX = 97, NF_ROUND = 98, NF_REM = 99, NF_MOD = 100, NF_POS = 102, NF_DATE = 103,
    NF_DAYS = 104, NF_CALL = 105, NF_MSGBOX = 106, NF_UDIM = 112, NF_SRCH = 113, NF_SUM = 114,
    NF_PRINTER_LIST = 115, NF_DLL = 128, NF_MSG = 129,
};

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

// dates.h - the calendar of programs: DATE, DAYS, DATE$, TIME$ and today.
#pragma once

#include <cstdint>
#include <ctime>

#include "core/daynumber.h"

// One argument of a date function as the evaluator hands it over.
struct DateOperand {
    enum Kind : int32_t { ABSENT, NUMBER, STRING } kind = ABSENT;
    double number = 0;
    const char* bytes = nullptr;
    int32_t length = 0;
};

enum : int32_t { DATE_FUNCTION = 103, DAYS_FUNCTION = 104, DATE_STRING_FUNCTION = 17 };
// Longest default date mask.
#define DEFAULT_DATE_MASK_MAX 6

// kind DATE_FUNCTION (DATE) or DAYS_FUNCTION (DAYS) stores the number into
// *(double*)result and answers 0; any other kind (DATE$) writes the text, with
// a NUL, into the size bytes at result (DATE_TEXT_BUFFER always suffice) and
// answers its length. An error is answered negated (-411). A mask starting
// with "*" also becomes the default date mask.
int dateFunction(int kind, void* result, int size, const DateOperand* first, const DateOperand* second);

// The default date mask of DATE, DATE$, DAYS and the binary date formats.
const char* defaultDateMask();
// Sets it (at most DEFAULT_DATE_MASK_MAX characters, already normalised)
// without telling the screen side; 411 when it is too long.
int setDefaultDateMask(const char* mask);

// TIME$: "hh:mm:ss" of the clock plus the date/time offset into out (9 bytes).
void timeFunction(char* out);
void timeOfDayText(time_t t, char* out);

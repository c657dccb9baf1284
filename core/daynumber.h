// daynumber.h - day numbers, date masks and the clock: the calendar arithmetic under
// DATE, DAYS, DATE$ and the date formats.
#pragma once

#include <cstdint>
#include <ctime>

// A day number counts days from 31 December 1899 (day 1 is 1 January 1900);
// centuries 17 to 23 are supported. 0 doubles as "no date".
// A date mask holds C, Y, M and D for two digits each of century, year, month
// and day, "MONTH"/"M3" and "DAY"/"D3" for full and short names; any other
// character stands for itself.
enum : int32_t {
    FIRST_DAY_NUMBER = -73047,     // 1 January 1700
    LAST_DAY_NUMBER = 182621,      // 31 December 2399
};

// A mask argument is normalised into this many bytes.
#define DATE_MASK_BUFFER 200
// Room DATE$ needs for any mask that fits DATE_MASK_BUFFER.
#define DATE_TEXT_BUFFER (3 * DATE_MASK_BUFFER + 1)

// The day number of a date, 0 when it is invalid. A year or month of -1
// means today's, a day of -1 the first; a century of -1 is chosen by the
// base-year rule.
int32_t dayNumberFromParts(int32_t century, int32_t year, int32_t month, int32_t day);
// The date of a day number; all parts 0 outside the supported range and for
// day 0 (unless OPTION 21).
void partsFromDayNumber(int32_t dayNumber, int32_t* century, int32_t* year, int32_t* month, int32_t* day);
// Moves whole hundreds of the year into the century.
void splitCentury(int32_t* century, int32_t* year);
// Upper-cases the mask and drops repeats of C, D, M and Y (MM/DD/YY is
// M/D/Y); 0, or 411 when the result and its NUL do not fit size bytes.
int normalizeDateMask(const char* mask, int length, char* out, int size);
// The day number of a date number read through the mask (two digits per
// letter from the right); 0 when invalid or negative. Digits left over
// stand for a century in front of the year.
int32_t dayNumberFromValue(int32_t number, const char* mask);
// The day number of a date text read through the mask; parts the text does
// not give are today's (see dayNumberFromParts).
int32_t dayNumberFromText(const char* text, int length, const char* mask);
// With out (size bytes): writes the date by the mask, NUL-terminated, and
// answers 0. Without: answers the date number the mask's two-digit parts
// make (names add nothing). Writing 3 bytes per mask character and a NUL
// always fits.
double formatDayNumber(int32_t dayNumber, const char* mask, char* out, int size);
// As formatDayNumber, from parts; dayOfWeek 1 is Sunday.
double formatDateParts(int32_t century, int32_t year, int32_t month, int32_t day, int32_t dayOfWeek,
                       const char* mask, char* out, int size);
// The day of the week of a day number, 1 Sunday .. 7 Saturday.
int32_t dayOfWeekOf(int32_t dayNumber);

// The standard library's clock and local-time conversion. clockTime reads
// clockReader instead when one is set: a caller that needs the calendar to
// stand still (a listing compared byte for byte) sets it, and null gives
// the system clock back.
extern time_t (*clockReader)();
time_t clockTime();
void localTimeOf(time_t t, struct tm* parts);

// Today's day number: the clock plus the date/time offset, local time.
int32_t todayDayNumber();
int32_t dayNumberAtTime(time_t t);

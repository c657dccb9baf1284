// common.h - waits that pump events, and small routines every subsystem uses:
// text scanning, numbers, byte order, the application name.
#pragma once

#include <cstddef>
#include <cstdint>

// Sleeps for the microseconds taken up to the next whole millisecond; no
// events are pumped. Any thread may call it.
void sleepMicroseconds(int32_t microSeconds);
// Milliseconds that sleepMicroseconds sleeps for the given microseconds.
int32_t sleepMillisecondsFor(int32_t microSeconds);
// The central wait (0 to 100000 microseconds): sleeps, then lets the toolkit
// handle everything pending including idle work; a zero wait only dispatches
// what is pending. Then polls the debugger link. Main thread only.
bool waitMicroseconds(int32_t microSeconds);
bool processPendingEvents();
bool waitTenMilliseconds();
bool waitLongMicroseconds(int32_t microSeconds);
bool waitSeconds(int32_t seconds);

// The APPLICATION_NAME setting, or "Zolvane!" when none is set.
const char* getApplicationName();
// 4129 when the name is longer than 100 characters (the old one stays), else 0.
int setApplicationName(const char* name);
void freeApplicationName();

// "Release " followed by the version.
const char* getReleaseText();

// ---- scanning (texts end with a NUL; blank is the space character) ------
char* skipBlanks(const char* text);
// Past blanks, tabs and at most one comma among them.
char* skipBlanksAndComma(const char* text);
// The first character at or below blank, a comma, or a byte of 128 or more.
char* findTokenEnd(const char* text);
int startsWithKeyword(const char* text, const char* keyword);
char* findSubstring(const char* text, const char* pattern);
int lowerCaseInPlace(char* text);
int copyStringLength(char* out, const char* text);
const char* mixedCasePosition(const char* upperCopy, const char* line, const char* position);
const void* maxPointer(const void* a, const void* b);
int32_t absoluteValue(int32_t n);

// ---- numbers --------------------------------------------------------------
int parseDigits(const char* text, int32_t* out);
int parseNumberField(const char* text, int32_t* out);
int parseNumberToken(const char* text, int32_t* out);
int parseHex(const char* text, int32_t* out, int length);
int hexDigitValue(int c);
int scaleByPowerOfTen(int exponent, double* value);
bool parseOnOff(const char* text, int32_t* out);
int parseOnOffDefaultOn(const char* text);
const char* onOffText(int flag);
const char* yesNoText(int flag);

// ---- byte order -----------------------------------------------------------
uint16_t swapBytes16(uint32_t v);
uint32_t swapBytes32(uint32_t v);
double swappedDouble(double d);
void reverseBytes(void* data, int n);
inline void reverseBytes2(void* data) { reverseBytes(data, 2); }
inline void reverseBytes4(void* data) { reverseBytes(data, 4); }
inline void reverseBytes8(void* data) { reverseBytes(data, 8); }

// ---- other ----------------------------------------------------------------
// Appends ".0" to ".99" to name (a buffer with room for 3 more characters)
// and leaves there the first that does not exist: 0, or 4261 when all do.
int uniqueNumberedName(char* name);
inline int toRemoteHandle(int h) { return h + 500; }
inline int fromRemoteHandle(int h) { return h - 500; }
bool isInputExitCode(int code);
// Frees a singly linked list whose blocks hold the next pointer first.
void freeBlockList(void* list);
void alignPointer(uint8_t** out, const void* address);
// A quoted or plain value at *cursor into out (at most limit characters).
int parseQuotedValue(const char** cursor, char* out, int limit);

// ---- letter case ----------------------------------------------------------
// The C locale's case mapping (ASCII letters only), whatever locale the
// toolkit has set for the process.
inline int asciiUpper(int c) { c &= 0xFF; return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }
inline int asciiLower(int c) { c &= 0xFF; return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

// ---- day numbers and date masks --------------------------------------------
// A day number counts days from 31 December 1899 (day 1 is 1 January 1900);
// centuries 17 to 23 are supported. 0 doubles as "no date".
// A date mask holds C, Y, M and D for two digits each of century, year, month
// and day, "MONTH"/"M3" and "DAY"/"D3" for full and short names; any other
// character stands for itself.
enum : int32_t {
    FIRST_DAY_NUMBER = -73047,     // 1 January 1700
    LAST_DAY_NUMBER = 182621,      // 31 December 2399
};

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

// common.h - waits that pump events, and small routines every subsystem uses:
// text scanning, numbers, counted texts, byte order, the application name.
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

// ---- counted texts (int16 length, then the bytes) -------------------------
int compareCountedNoCase(const void* a, const void* b);
// Under COLLATE ALTERNATE differing bytes are weighed through the
// alternate collating table.
int compareCounted(const void* a, const void* b);
// Kind 10 centres, 11 right-aligns, others left-align the counted text
// (without its outer blanks) in width blanks. 0, or 58 when it does not fit
// and the program does not ignore SOFLOW.
int justifyIntoField(int kind, int width, char* out, const void* counted);
// The running program has ON SOFLOW IGNORE: overlong text is cut.
bool programIgnoresSoflow();
void storeCountedElement(const char* text, int elementSize, uint8_t** cursor);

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

// ---- day numbers and date masks --------------------------------------------
//
// A day number counts days since 31 December 1899 (day 1 is 1 January 1900);
// 0 doubles as no date. Dates from 1700 to 2399 are supported. In a date
// mask C, Y, M and D stand for two digits each; "MONTH"/"M3" and "DAY"/"D3"
// for month and day names; other characters are literals.
void splitCentury(int32_t* century, int32_t* year);
// A part of -1 was not given. 0 when the date is invalid.
int32_t dayNumberFromParts(int32_t century, int32_t year, int32_t month, int32_t day);
// All parts 0 outside the supported range and for day 0 (unless OPTION 21).
void partsFromDayNumber(int32_t dayNumber, int32_t* century, int32_t* year, int32_t* month, int32_t* day);
// The number's two-digit parts read through the mask; 0 when invalid.
int32_t dayNumberFromValue(int32_t number, const char* mask);
// With an output: the date written by the mask, NUL-terminated, and 0.
// Without one: the number made of the mask's two-digit parts.
int32_t formatDateParts(int32_t century, int32_t year, int32_t month, int32_t day, int32_t weekDay,
                        const char* mask, char* output);
int32_t formatDayNumber(int32_t dayNumber, const char* mask, char* output);

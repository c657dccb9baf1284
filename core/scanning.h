// scanning.h - scanning texts and reading numbers from them.
#pragma once

#include <cstdint>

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

// ---- letter case ----------------------------------------------------------
// The C locale's case mapping (ASCII letters only), whatever locale the
// toolkit has set for the process.
inline int asciiUpper(int c) { c &= 0xFF; return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }
inline int asciiLower(int c) { c &= 0xFF; return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

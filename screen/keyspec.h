// keyspec.h - key codes as field and button specifications write them: the
// key part's text ("F5", "X0D", "X1B41", "-1") and the key code it stands
// for.
//
// A function key's code is its number shifted left by 8 (low byte 0); any
// other code is a raw key code. Function key 10000 is also written 0.
#pragma once

#include <cstdint>

// The longest key part that is read.
#define KEY_SPEC_MAX 9

// -1 (a field's "no key here") becomes 0; every other code stays.
int32_t normalizeKeyCode(int32_t code);
// A number a key part may give as a function key: 0 to 512 or 1000 to 10000.
bool isValidFunctionKeyNumber(int32_t number);
// When code is a function key's (non-zero, low byte 0): *number becomes its
// number (0 for codes above 2559999) and the answer is true; else false.
bool fkeyOfKeyCode(int32_t code, int32_t* number);
// Reads the key part at text (length bytes, of which at most KEY_SPEC_MAX
// are looked at): an optional "F", then "X" with four or else two upper-case
// hexadecimal digits (a raw code), "-1", or a function-key number (0 for
// 10000). 0 with *code and *used (the bytes read) set, or 853 with both
// left alone.
int parseKeySpec(const char* text, int length, int32_t* code, int* used);
// The key part of code into buffer (size bytes, a NUL written after at most
// size - 1 characters): "F" and the number for a function key, else "X"
// and four hexadecimal digits when the low word's high byte is set, else
// two. Answers the end of the text (its NUL).
char* formatKeySpec(char* buffer, int size, int32_t code);

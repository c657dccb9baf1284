// zafstring.h - the framework's string utilities over ISO 8859-1 texts, and
// the C library's fopen, getenv and getcwd with names converted between
// ISO 8859-1 and the local code set.
#pragma once

#include <cstdio>

// Null and the empty text compare equal; bytes compare as signed values.
int zafStrCmp(const char* a, const char* b);
int zafStrNCmp(const char* a, const char* b, int n);
int zafStrICmp(const char* a, const char* b);
char* zafStrLwr(char* text);
// A heap copy (free it); null for null.
char* zafStrDup(const char* text);
// Collation order of the C library's locale: -1, 0 or 1.
int zafStrColl(const char* a, const char* b);
// Digits "0123456789abcdef"; radix 10 writes a sign, other radices the 32
// bits unsigned. buffer holds at least 34 bytes.
char* zafItoa(long value, char* buffer, int radix, int minDigits);

bool zafIsSpace(int c);
bool zafIsUpper(int c);
int zafToLower(int c);
int zafToUpper(int c);

// Copies at most size - 1 bytes and a terminator; answers target.
char* zafStrCopy(char* target, const char* text, int size);

FILE* zafFOpen(const char* name, const char* mode);
// The value in ISO 8859-1, in a static buffer valid until the next call; null when unset.
const char* zafGetEnv(const char* name);
// The current directory in ISO 8859-1 in buffer (at least 256 bytes); null on failure.
char* zafGetCwd(char* buffer, int size);

// zafstring.cpp - string utilities, ISO 8859-1 character classes and the
// operating-system wrappers that convert names at the boundary.
#include "regclean/framework/zafstring.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "regclean/framework/codeset.h"

// Compares, copies, converts and classifies texts byte by byte, and carries file, environment and
// directory names between ISO 8859-1 and the local code set. The plain and case-blind comparisons
// widen bytes as signed, so 233 counts as -23 and sorts before ASCII. Case folding rests on ranges
// that expect unsigned byte values. The helpers that allocate here end the process when memory
// runs out.
int zafStrCmp(const char* a, const char* b)
{
    if (a == b)
        return 0;
    if (!a)
        return -static_cast<signed char>(*b);
    if (!b)
        return static_cast<signed char>(*a);
    while (*a && *a == *b)
        a++, b++;
    return static_cast<signed char>(*a) - static_cast<signed char>(*b);
}

// Stops after n bytes, at the first difference or at a shared terminator; n of 0 or less answers
// 0. Unlike zafStrCmp it needs both pointers non-null when n is positive.
int zafStrNCmp(const char* a, const char* b, int n)
{
    for (; n > 0; n--, a++, b++)
        if (*a != *b || !*a)
            return static_cast<signed char>(*a) - static_cast<signed char>(*b);
    return 0;
}

// Folds the unsigned value, since the upper-case ranges reach 222, then returns to signed to keep
// zafStrCmp's order: byte 201 becomes 233 and answers -23.
static int lowered(char c)
{
    unsigned char u = static_cast<unsigned char>(c);
    return static_cast<signed char>(zafIsUpper(u) ? zafToLower(u) : u);
}

int zafStrICmp(const char* a, const char* b)
{
    a = a ? a : "";
    b = b ? b : "";
    while (*a && lowered(*a) == lowered(*b))
        a++, b++;
    return lowered(*a) - lowered(*b);
}

char* zafStrLwr(char* text)
{
    for (char* p = text; p && *p; p++)
        if (zafIsUpper(static_cast<unsigned char>(*p)))
            *p = static_cast<char>(zafToLower(static_cast<unsigned char>(*p)));
    return text;
}

char* zafStrDup(const char* text)
{
    if (!text)
        return nullptr;
    char* copy = strdup(text);
    if (!copy)
        abort();
    return copy;
}

// With size 4, "abcdef" becomes "abc"; null text gives the empty text, and a size of 0 or less
// writes nothing.
char* zafStrCopy(char* target, const char* text, int size)
{
    if (size <= 0)
        return target;
    int n = 0;
    for (; text && text[n] && n < size - 1; n++)
        target[n] = text[n];
    target[n] = '\0';
    return target;
}

static char* transformed(const char* text)
{
    size_t size = 6 * strlen(text) + 1;
    char* out = static_cast<char*>(malloc(size));
    if (!out)
        abort();
    strxfrm(out, text, size);
    out[size - 1] = '\0';
    return out;
}

int zafStrColl(const char* a, const char* b)
{
    char* ta = transformed(a ? a : "");
    char* tb = transformed(b ? b : "");
    int r = strcmp(ta, tb);
    free(ta);
    free(tb);
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

char* zafItoa(long value, char* buffer, int radix, int minDigits)
{
    static const char digits[] = "0123456789abcdef";
    if (radix < 2 || radix > 16)
        radix = 10;
    char reversed[40];
    int n = 0;
    bool negative = false;
    unsigned long magnitude;
    if (radix == 10 && value < 0) {
        negative = true;
        // Unsigned negation also holds for the smallest long, whose positive value does not fit a
        // long.
        magnitude = 0ul - static_cast<unsigned long>(value);
    } else if (radix == 10) {
        magnitude = static_cast<unsigned long>(value);
    } else {
        // Keeps the low 32 bits, so -1 in radix 16 gives ffffffff and radix 2 needs at most 32
        // digits.
        magnitude = static_cast<uint32_t>(value);
    }
    // Digits come lowest first and are turned round below; the do loop gives 0 its one digit.
    // Value 5 with minDigits 3 stores 500 and ends as 005; negative decimals get no padding.
    do {
        reversed[n++] = digits[magnitude % radix];
        magnitude /= radix;
    } while (magnitude && n < 32);
    if (!negative)
        while (n < minDigits && n < 32)
            reversed[n++] = '0';
    char* p = buffer;
    if (negative)
        *p++ = '-';
    while (n)
        *p++ = reversed[--n];
    *p = '\0';
    return buffer;
}

bool zafIsSpace(int c)
{
    return (c >= 9 && c <= 13) || c == 32 || c == 160;
}

bool zafIsUpper(int c)
{
    // 215 is the multiplication sign, which has no case; zafToUpper leaves out the division sign,
    // 247, likewise.
    return (c >= 65 && c <= 90) || (c >= 192 && c <= 214) || (c >= 216 && c <= 222);
}

int zafToLower(int c)
{
    return zafIsUpper(c) ? c + 32 : c;
}

int zafToUpper(int c)
{
    return (c >= 97 && c <= 122) || (c >= 224 && c <= 246) || (c >= 248 && c <= 254) ? c - 32 : c;
}

FILE* zafFOpen(const char* name, const char* mode)
{
    // Names and modes are converted into buffers of 256 bytes; a longer name
    // is no name this system opens.
    char localName[256], localMode[256];
    if (!name || !mode || strlen(name) > 255 || strlen(mode) > 255)
        return nullptr;
    IsoToLocal(name, localName, sizeof localName);
    IsoToLocal(mode, localMode, sizeof localMode);
    return fopen(localName, localMode);
}

const char* zafGetEnv(const char* name)
{
    static char value[1024];
    if (!name)
        return nullptr;
    char* localName = IsoToLocal(name, nullptr, 0, true);
    const char* found = getenv(localName);
    free(localName);
    if (!found)
        return nullptr;
    char* iso = LocalToIso(found, nullptr, 0, true);
    // At most 1023 bytes of the value are kept; the copy lets the converted heap text be freed.
    zafStrCopy(value, iso, sizeof value);
    free(iso);
    return value;
}

char* zafGetCwd(char* buffer, int size)
{
    static char cwd[256];
    if (!getcwd(cwd, sizeof cwd))
        return nullptr;
    // The local name in ISO 8859-1 for the framework.
    LocalToIso(cwd, buffer, size);
    return buffer;
}

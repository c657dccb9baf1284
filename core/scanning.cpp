// scanning.cpp - scanning texts and reading numbers from them.
#include "core/scanning.h"

#include <cstring>

// Steps through NUL-terminated text and turns digits into numbers. The skipping functions return a
// pointer into the caller's own text, while the number readers return a count of characters that
// the caller adds to its position. Decimal readers build on parseDigits, and parseHex builds on
// hexDigitValue. No state is kept between calls.
static bool isBlankOrTab(char c)
{
    return c == ' ' || c == '\t';
}

char* skipBlanks(const char* text)
{
    while (isBlankOrTab(*text))
        text++;
    return const_cast<char*>(text);
}

char* skipBlanksAndComma(const char* text)
{
    bool comma = false;
    for (;; text++) {
        if (isBlankOrTab(*text))
            continue;
        // A second comma ends the scan, so an empty field stays visible: " , ,B" returns the
        // second comma.
        if (*text == ',' && !comma) {
            comma = true;
            continue;
        }
        return const_cast<char*>(text);
    }
}

char* findTokenEnd(const char* text)
{
    // The signed cast makes bytes from 128 up negative, so they end the token just as a blank or
    // the NUL does.
    while (static_cast<signed char>(*text) > ' ' && *text != ',')
        text++;
    return const_cast<char*>(text);
}

int startsWithKeyword(const char* text, const char* keyword)
{
    int n = static_cast<int>(strlen(keyword));
    return strncasecmp(text, keyword, n) == 0 ? n : 0;
}

char* findSubstring(const char* text, const char* pattern)
{
    size_t n = strlen(pattern);
    for (const char* p = text;; p++) {
        size_t i = 0;
        while (i < n && p[i] && asciiUpper(p[i]) == asciiUpper(pattern[i]))
            i++;
        if (i == n)
            return const_cast<char*>(p);
        // Tested after the comparison, so an empty pattern matches even in an empty text.
        if (*p == 0)
            return nullptr;
    }
}

int lowerCaseInPlace(char* text)
{
    int n = 0;
    for (; text[n]; n++)
        text[n] = static_cast<char>(asciiLower(text[n]));
    return n;
}

int copyStringLength(char* out, const char* text)
{
    size_t n = strlen(text);
    memcpy(out, text, n + 1);
    return static_cast<int>(n);
}

const char* mixedCasePosition(const char* upperCopy, const char* line, const char* position)
{
    // Both texts must have the same length and layout: offset 5 in upperCopy becomes offset 5 in
    // line.
    return line + (position - upperCopy);
}

const void* maxPointer(const void* a, const void* b)
{
    return a > b ? a : b;
}

int32_t absoluteValue(int32_t n)
{
    return n < 0 ? -n : n;
}

// ---- numbers ---------------------------------------------------------------

int parseDigits(const char* text, int32_t* out)
{
    // Unsigned, so a run of too many digits wraps instead of overflowing: 4294967297 gives 1.
    uint32_t value = 0;
    int n = 0;
    while (text[n] >= '0' && text[n] <= '9') {
        value = value * 10 + static_cast<uint32_t>(text[n] - '0');
        n++;
    }
    *out = static_cast<int32_t>(value);
    return n;
}

// "  12 X" stores 12 and returns 5. Without digits it stores 0 and still returns the blanks
// skipped, so a non-zero result does not prove that a number was there.
int parseNumberField(const char* text, int32_t* out)
{
    const char* p = skipBlanks(text);
    p += parseDigits(p, out);
    p = skipBlanks(p);
    return static_cast<int>(p - text);
}

// Stricter than parseNumberField: "12A" returns 0 and leaves out untouched, while an empty field
// returns 0 and stores 0.
int parseNumberToken(const char* text, int32_t* out)
{
    const char* p = skipBlanks(text);
    int32_t value;
    int digits = parseDigits(p, &value);
    p += digits;
    if (static_cast<unsigned char>(*p) > ' ' && *p != ',')
        return 0;
    *out = digits ? value : 0;
    p = skipBlanks(p);
    return digits ? static_cast<int>(p - text) : 0;
}

int hexDigitValue(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

static int upperHexValue(int c)
{
    return (c >= 'a' && c <= 'f') ? -1 : hexDigitValue(c);
}

// A positive length demands exactly that many digits; otherwise one to four digits are read up to
// a character at or below blank. Lower-case digits fail, and out is written only on success.
int parseHex(const char* text, int32_t* out, int length)
{
    int32_t value = 0;
    if (length > 0) {
        for (int i = 0; i < length; i++) {
            int v = upperHexValue(static_cast<unsigned char>(text[i]));
            if (v < 0)
                return 0;
            value = value * 16 + v;
        }
        *out = value;
        return length;
    }
    int n = 0;
    while (static_cast<unsigned char>(text[n]) > ' ') {
        int v = upperHexValue(static_cast<unsigned char>(text[n]));
        if (v < 0 || n == 4)
            return 0;
        value = value * 16 + v;
        n++;
    }
    if (n == 0)
        return 0;
    *out = value;
    return n;
}

static const double powerTable[10] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};

// Exponent 123 takes one step of 1e100, two of 1e10 and then powerTable[3]; the loops leave 0 to
// 9, so the index stays in the table.
int scaleByPowerOfTen(int exponent, double* value)
{
    int remaining = exponent < 0 ? -exponent : exponent;
    long double power = 1.0L;
    while (remaining > 99) {
        power *= 1e100L;
        remaining -= 100;
    }
    while (remaining > 9) {
        power *= 1e10L;
        remaining -= 10;
    }
    power *= powerTable[remaining];
    *value = static_cast<double>(exponent > 0 ? *value * power : *value / power);
    return 1;
}

bool parseOnOff(const char* text, int32_t* out)
{
    if (strncasecmp(text, "ON", 2) == 0) {
        *out = 1;
        return true;
    }
    if (strncasecmp(text, "OFF", 3) == 0) {
        *out = 0;
        return true;
    }
    return false;
}

// Text that is neither ON nor OFF, empty text included, gives 1.
int parseOnOffDefaultOn(const char* text)
{
    int32_t value;
    return parseOnOff(skipBlanks(text), &value) ? value : 1;
}

const char* onOffText(int flag)
{
    return flag ? "ON" : "OFF";
}

const char* yesNoText(int flag)
{
    return flag ? "YES" : "NO";
}

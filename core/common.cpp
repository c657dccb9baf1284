// common.cpp - waits that pump events; text scanning, numbers, counted
// texts, byte order and the application name.
#include "core/common.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "compiler/pcb.h"
#include "core/config.h"
#include "core/errors.h"
#include "core/qkname.h"
#include "files/fileos.h"

#include "core/basic.h"
#include "core/entry.h"
#include "core/errors.h"
#include "core/platform/platform.h"
#include "core/zvalloc.h"
#include "link/debuglink.h"

#define WAIT_SLICE 10000

int32_t sleepMillisecondsFor(int32_t microSeconds)
{
    return microSeconds <= 0 ? 0 : (microSeconds + 999) / 1000;
}

void sleepMicroseconds(int32_t microSeconds)
{
    osSleepMilliseconds(sleepMillisecondsFor(microSeconds));
}

bool waitMicroseconds(int32_t microSeconds)
{
    ZV_ASSERT(BETWEEN(0, 100000, microSeconds));
    if (microSeconds != 0) {
        sleepMicroseconds(microSeconds);
        processEventsUntilIdle();
    } else {
        dispatchPendingEvents();
    }
    return pollDebugger();
}

bool processPendingEvents()
{
    return waitMicroseconds(0);
}

bool waitTenMilliseconds()
{
    return waitMicroseconds(WAIT_SLICE);
}

// Long waits go in slices, so windows and the debugger are served at least
// every 10 ms.
bool waitLongMicroseconds(int32_t microSeconds)
{
    bool connected = false;
    if (microSeconds < 1)
        return connected;
    while (microSeconds > WAIT_SLICE) {
        connected = waitMicroseconds(WAIT_SLICE);
        microSeconds -= WAIT_SLICE;
    }
    return waitMicroseconds(microSeconds);
}

bool waitSeconds(int32_t seconds)
{
    ZV_ASSERT(seconds <= 2147);
    return waitLongMicroseconds(seconds * 1000000);
}

#define MAX_APPLICATION_NAME 100

static char* applicationName = nullptr;

const char* getApplicationName()
{
    return applicationName ? applicationName : "Zolvane!";
}

int setApplicationName(const char* name)
{
    if (strlen(name) > MAX_APPLICATION_NAME)
        return ERR_NAME_TOO_LONG;
    freeApplicationName();
    applicationName = ZV_STRDUP(name);
    ZV_ASSERT(applicationName && "applicationName");
    return 0;
}

void freeApplicationName()
{
    ZV_FREE(applicationName);
    applicationName = nullptr;
}

const char* getReleaseText()
{
    static char text[16];
    snprintf(text, sizeof(text), "%s%s%s", "Release ", "4.18", "b");
    return text;
}

// ---- scanning ------------------------------------------------------------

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
        if (*text == ',' && !comma) {
            comma = true;
            continue;
        }
        return const_cast<char*>(text);
    }
}

char* findTokenEnd(const char* text)
{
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
        if (strncasecmp(p, pattern, n) == 0)
            return const_cast<char*>(p);
        if (*p == 0)
            return nullptr;
    }
}

int lowerCaseInPlace(char* text)
{
    int n = 0;
    for (; text[n]; n++)
        text[n] = static_cast<char>(tolower(static_cast<unsigned char>(text[n])));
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
    uint32_t value = 0;
    int n = 0;
    while (text[n] >= '0' && text[n] <= '9') {
        value = value * 10 + static_cast<uint32_t>(text[n] - '0');
        n++;
    }
    *out = static_cast<int32_t>(value);
    return n;
}

int parseNumberField(const char* text, int32_t* out)
{
    const char* p = skipBlanks(text);
    p += parseDigits(p, out);
    p = skipBlanks(p);
    return static_cast<int>(p - text);
}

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

// ---- counted texts ---------------------------------------------------------

int compareCountedNoCase(const void* a, const void* b)
{
    int na = countedLength(a), nb = countedLength(b);
    const unsigned char* pa = reinterpret_cast<const unsigned char*>(countedBytes(a));
    const unsigned char* pb = reinterpret_cast<const unsigned char*>(countedBytes(b));
    for (int i = 0; i < minOf(na, nb); i++) {
        int d = tolower(pa[i]) - tolower(pb[i]);
        if (d)
            return d;
    }
    return na - nb;
}

int compareCounted(const void* a, const void* b)
{
    int na = countedLength(a), nb = countedLength(b);
    const unsigned char* pa = reinterpret_cast<const unsigned char*>(countedBytes(a));
    const unsigned char* pb = reinterpret_cast<const unsigned char*>(countedBytes(b));
    for (int i = 0; i < minOf(na, nb); i++) {
        if (pa[i] == pb[i])
            continue;
        if (t.curpcb && t.curpcb->optionBytes[2] == 1)
            return alternateCollatingTable[pa[i]] - alternateCollatingTable[pb[i]];
        return pa[i] - pb[i];
    }
    return na - nb;
}

#define SOFLOW_SLOT 0
#define ON_IGNORE (-3)

int justifyIntoField(int kind, int width, char* out, const void* counted)
{
    if (width < 1)
        width = 1;
    const char* bytes = countedBytes(counted);
    int length = maxOf(countedLength(counted), 0);
    while (length > 0 && *bytes == ' ') {
        bytes++;
        length--;
    }
    while (length > 0 && bytes[length - 1] == ' ')
        length--;
    if (length > width) {
        if (!t.curpcb || t.curpcb->onTable[SOFLOW_SLOT] != ON_IGNORE)
            return ERR_STRING_OVERFLOW;
        length = width;
    }
    memset(out, ' ', width);
    int offset = kind == 10 ? (width - length) / 2 : kind == 11 ? width - length : 0;
    memcpy(out + offset, bytes, length);
    return 0;
}

void storeCountedElement(const char* text, int elementSize, uint8_t** cursor)
{
    int16_t n = static_cast<int16_t>(strlen(text));
    memcpy(*cursor, &n, 2);
    memcpy(*cursor + 2, text, n + 1);
    *cursor += elementSize;
}

// ---- byte order --------------------------------------------------------------

uint16_t swapBytes16(uint32_t v)
{
    return static_cast<uint16_t>(((v & 0xFF) << 8) | ((v >> 8) & 0xFF));
}

uint32_t swapBytes32(uint32_t v)
{
    return __builtin_bswap32(v);
}

double swappedDouble(double d)
{
    reverseBytes8(&d);
    return d;
}

void reverseBytes(void* data, int n)
{
    int length = n;
    ZV_ASSERT(length <= 16);
    uint8_t* p = static_cast<uint8_t*>(data);
    for (int i = 0; i < n / 2; i++) {
        uint8_t b = p[i];
        p[i] = p[n - 1 - i];
        p[n - 1 - i] = b;
    }
}

// ---- other -------------------------------------------------------------------

#define UNIQUE_NAME_TRIES 100

int uniqueNumberedName(char* name)
{
    size_t base = strlen(name);
    for (int n = 0; n < UNIQUE_NAME_TRIES; n++) {
        snprintf(name + base, 4, ".%d", n);
        int handle = qkOpen(name, 0, FILEOS_EXISTING);
        if (handle >= 0) {
            qkClose(handle);
            continue;
        }
        if (fileOsGetError() == ERR_FILE_NOT_FOUND)
            return 0;
    }
    return ERR_NO_UNIQUE_NAME;
}

bool isInputExitCode(int code)
{
    return code == 104 || code == 116 || code == 117 || code == 125;
}

void freeBlockList(void* list)
{
    while (list) {
        void* next = *static_cast<void**>(list);
        ZV_FREE(list);
        list = next;
    }
}

void alignPointer(uint8_t** out, const void* address)
{
    uintptr_t a = reinterpret_cast<uintptr_t>(address);
    *out = reinterpret_cast<uint8_t*>((a + 3) & ~static_cast<uintptr_t>(3));
}

int parseQuotedValue(const char** cursor, char* out, int limit)
{
    const char* p = *cursor;
    const char* end;
    const char* next;
    if (*p == '"' || *p == '\'') {
        end = strchr(p + 1, *p);
        if (!end) {
            setRuntimeError(ERR_OPEN_QUOTE);
            return -1;
        }
        p++;
        next = end + 1;
    } else {
        end = findTokenEnd(p);
        next = end;
    }
    if (end - p > limit) {
        setRuntimeError(ERR_OPEN_QUOTE);
        return -1;
    }
    memcpy(out, p, end - p);
    out[end - p] = 0;
    *cursor = next;
    return 0;
}

// ---- dictionary entries ------------------------------------------------------

#define IMPLICIT_ELEMENTS 10

void dictEntry::setImplicitArray()
{
    setImplicitDim(1);
    setArray(true);
    setDeclaredArray(true);
    setDimCount(1);
    setDeclaredDimCount(1);
    currentDims[0] = declaredDims[0] = IMPLICIT_ELEMENTS;
}


// common.cpp - waits that pump events; text scanning, numbers, counted
// texts, byte order and the application name.
#include "core/common.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <strings.h>

#include "compiler/pcb.h"
#include "core/config.h"
#include "core/errors.h"
#include "core/qkname.h"
#include "files/fileos.h"

#include "core/basic.h"
#include "core/entry.h"
#include "core/errors.h"
#include "core/platform/platform.h"
#include "core/utils.h"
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

bool programIgnoresSoflow() { return t.curpcb && t.curpcb->onTable[SOFLOW_SLOT] == ON_IGNORE; }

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
        if (!programIgnoresSoflow())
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


// ---- day numbers and date masks --------------------------------------------

static const int32_t CENTURY_START[8] = {-73048, -36524, 0, 36524, 73049, 109573, 146097, 182621};
static const char* const MONTH_NAMES[12] = {"January", "February", "March",     "April",   "May",      "June",
                                            "July",    "August",   "September", "October", "November", "December"};
static const char* const DAY_NAMES[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
static const int32_t MONTH_LENGTH[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Days from 1970-01-01 to a Gregorian date.
static int32_t daysFromCivil(int32_t y, int32_t m, int32_t d)
{
    y -= m <= 2;
    int32_t era = (y >= 0 ? y : y - 399) / 400;
    int32_t yoe = y - era * 400;
    int32_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int32_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

static void civilFromDays(int32_t z, int32_t* y, int32_t* m, int32_t* d)
{
    z += 719468;
    int32_t era = (z >= 0 ? z : z - 146096) / 146097;
    int32_t doe = z - era * 146097;
    int32_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int32_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int32_t mp = (5 * doy + 2) / 153;
    *d = doy - (153 * mp + 2) / 5 + 1;
    *m = mp < 10 ? mp + 3 : mp - 9;
    *y = yoe + era * 400 + (*m <= 2);
}

// Day number of 1900-01-01 counted from 1970-01-01 is -25567.
static const int32_t DAY_NUMBER_EPOCH = 25568;

static int32_t todayDayNumberLocal()
{
    time_t now = time(nullptr) + dateTimeOffset;
    struct tm local;
    localtime_r(&now, &local);
    return daysFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) + DAY_NUMBER_EPOCH;
}

void splitCentury(int32_t* century, int32_t* year)
{
    *century += *year / 100;
    *year %= 100;
}

int32_t dayNumberFromParts(int32_t century, int32_t year, int32_t month, int32_t day)
{
    int32_t todayCentury = 0, todayYear = 0, todayMonth = 0, todayDay = 0;
    if (year == -1 || month == -1)
        partsFromDayNumber(todayDayNumberLocal(), &todayCentury, &todayYear, &todayMonth, &todayDay);
    if (year == -1) {
        century = todayCentury;
        year = todayYear;
    } else {
        bool noCentury = century == -1;
        if (noCentury)
            century = 0;
        splitCentury(&century, &year);
        if (noCentury)
            century += baseCentury + (year < baseYear ? 1 : 0);
    }
    if (month == -1)
        month = todayMonth;
    if (day == -1)
        day = 1;
    if (!BETWEEN(17, 23, century) || !BETWEEN(0, 99, year) || !BETWEEN(1, 12, month) ||
        !BETWEEN(1, MONTH_LENGTH[month - 1], day))
        return 0;
    bool leap = year != 0 ? year % 4 == 0 : century % 4 == 0;
    if (month == 2 && day == 29 && !leap)
        return 0;
    return daysFromCivil(century * 100 + year, month, day) + DAY_NUMBER_EPOCH;
}

void partsFromDayNumber(int32_t dayNumber, int32_t* century, int32_t* year, int32_t* month, int32_t* day)
{
    *century = *year = *month = *day = 0;
    if (dayNumber <= CENTURY_START[0] || dayNumber > CENTURY_START[7])
        return;
    if (dayNumber == 0 && !optionSet[21])
        return;
    int32_t y, m, d;
    civilFromDays(dayNumber - DAY_NUMBER_EPOCH, &y, &m, &d);
    *century = y / 100;
    *year = y % 100;
    *month = m;
    *day = d;
}

int32_t dayNumberFromValue(int32_t number, const char* mask)
{
    char widened[24];
    for (;;) {
        if (number < 0)
            return 0;
        int32_t parts[4] = {-1, 0, 0, 0};   // century, year, month, day
        bool hasYear = false, hasCentury = false;
        int32_t rest = number;
        for (int k = (int)strlen(mask) - 1; k >= 0; k--) {
            int slot;
            switch (toupper((unsigned char)mask[k])) {
            case 'C': slot = 0; hasCentury = true; break;
            case 'Y': slot = 1; hasYear = true; break;
            case 'M': slot = 2; break;
            case 'D': slot = 3; break;
            default: continue;
            }
            parts[slot] = rest % 100;
            rest /= 100;
        }
        if (rest == 0 || optionSet[18])
            return dayNumberFromParts(parts[0], parts[1], parts[2], parts[3]);
        if (!hasYear || hasCentury || strlen(mask) > 19)
            return 0;
        // Digits are left over: read them again as the century in front of the year.
        const char* y = strpbrk(mask, "Yy");
        size_t at = y - mask;
        memcpy(widened, mask, at);
        widened[at] = 'C';
        strcpy(widened + at + 1, y);
        mask = widened;
    }
}

// Writes two digits (with an output) or adds them to the number.
static void emitTwoDigits(int32_t part, char** out, int32_t* number)
{
    if (*out) {
        *(*out)++ = (char)('0' + part / 10 % 10);
        *(*out)++ = (char)('0' + part % 10);
    } else {
        *number = *number * 100 + part;
    }
}

static void appendToCursor(const char* text, int n, char** out)
{
    if (*out) {
        memcpy(*out, text, n);
        *out += n;
    }
}

static bool maskWordAt(const char* mask, const char* word)
{
    size_t n = strlen(word);
    return strncasecmp(mask, word, n) == 0;
}

int32_t formatDateParts(int32_t century, int32_t year, int32_t month, int32_t day, int32_t weekDay,
                        const char* mask, char* output)
{
    splitCentury(&century, &year);
    int32_t number = 0;
    char* out = output;
    while (*mask) {
        switch (toupper((unsigned char)*mask)) {
        case 'C':
            emitTwoDigits(century, &out, &number);
            century = 0;
            mask++;
            break;
        case 'Y':
            emitTwoDigits(year, &out, &number);
            mask++;
            break;
        case 'D':
            if (maskWordAt(mask, "DAY") || maskWordAt(mask, "D3")) {
                const char* name = BETWEEN(1, 7, weekDay) ? DAY_NAMES[weekDay - 1] : "";
                bool full = maskWordAt(mask, "DAY");
                appendToCursor(name, full ? (int)strlen(name) : minOf((int)strlen(name), 3), &out);
                mask += full ? 3 : 2;
            } else {
                emitTwoDigits(day, &out, &number);
                mask++;
            }
            break;
        case 'M':
            if (maskWordAt(mask, "MONTH") || maskWordAt(mask, "M3")) {
                const char* name = BETWEEN(1, 12, month) ? MONTH_NAMES[month - 1] : "";
                bool full = maskWordAt(mask, "MONTH");
                appendToCursor(name, full ? (int)strlen(name) : minOf((int)strlen(name), 3), &out);
                mask += full ? 5 : 2;
            } else {
                emitTwoDigits(month, &out, &number);
                mask++;
            }
            break;
        default:
            appendToCursor(mask, 1, &out);
            mask++;
        }
    }
    if (out)
        *out = 0;
    return output ? 0 : number;
}

int32_t formatDayNumber(int32_t dayNumber, const char* mask, char* output)
{
    int32_t weekDay = ((dayNumber % 7) + 7) % 7 + 1;
    int32_t century, year, month, day;
    partsFromDayNumber(dayNumber, &century, &year, &month, &day);
    return formatDateParts(century, year, month, day, weekDay, mask, output);
}

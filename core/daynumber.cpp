// daynumber.cpp - day numbers and date masks.
#include "core/daynumber.h"

#include <cstdio>
#include <cstring>

#include "core/basic.h"
#include "core/config.h"
#include "core/errors.h"
#include "core/scanning.h"
#include "core/utils.h"

static const char* const monthNames[12] = {
    "January", "February", "March", "April", "May", "June",
    "July", "August", "September", "October", "November", "December",
};
static const char* const dayNames[7] = {
    "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday",
};
// February counts 29: whether the 29th exists is decided by the leap rule.
static const int8_t daysInMonth[12] = { 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };

// Days from 1970-01-01 to a Gregorian date (proleptic, any year).
static int64_t daysFromCivil(int64_t year, int month, int day)
{
    year -= month <= 2;
    int64_t era = (year >= 0 ? year : year - 399) / 400;
    int64_t yearOfEra = year - era * 400;
    int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

static void civilFromDays(int64_t days, int64_t* year, int* month, int* day)
{
    days += 719468;
    int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    int64_t dayOfEra = days - era * 146097;
    int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    int64_t mp = (5 * dayOfYear + 2) / 153;
    *day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    *month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    *year = yearOfEra + era * 400 + (*month <= 2);
}

time_t (*clockReader)() = nullptr;

time_t clockTime() { return clockReader ? clockReader() : time(nullptr); }

void localTimeOf(time_t t, struct tm* parts) { localtime_r(&t, parts); }

// Days from 1970-01-01 to 31 December 1899, day 0.
#define DAY_ZERO_FROM_1970 (-25568)

void splitCentury(int32_t* century, int32_t* year)
{
    *century += *year / 100;
    *year %= 100;
}

int32_t dayOfWeekOf(int32_t dayNumber)
{
    int32_t r = dayNumber % 7;
    return (r < 0 ? r + 7 : r) + 1;
}

int32_t dayNumberFromParts(int32_t century, int32_t year, int32_t month, int32_t day)
{
    if (year == -1 || month == -1) {
        int32_t todayCentury, todayYear, todayMonth, todayDay;
        partsFromDayNumber(todayDayNumber(), &todayCentury, &todayYear, &todayMonth, &todayDay);
        if (year == -1) {
            century = todayCentury;
            year = todayYear;
        }
        if (month == -1)
            month = todayMonth;
    }
    if (century == -1) {
        // A year of three or four digits names its own century.
        if (year >= 100) {
            century = 0;
            splitCentury(&century, &year);
        } else {
            century = baseCentury + (year < baseYear ? 1 : 0);
        }
    } else {
        splitCentury(&century, &year);
    }
    if (day == -1)
        day = 1;
    if (!BETWEEN(17, 23, century) || !BETWEEN(0, 99, year) || !BETWEEN(1, 12, month))
        return 0;
    if (day < 1 || day > daysInMonth[month - 1])
        return 0;
    bool leap = year != 0 ? year % 4 == 0 : century % 4 == 0;
    if (month == 2 && day == 29 && !leap)
        return 0;
    return static_cast<int32_t>(daysFromCivil(century * 100 + year, month, day) - DAY_ZERO_FROM_1970);
}

int32_t dayNumberAtTime(time_t t)
{
    struct tm parts;
    localTimeOf(t, &parts);
    int32_t y = parts.tm_year;
    return dayNumberFromParts(y < 51 ? 20 : 19, y, parts.tm_mon + 1, parts.tm_mday);
}

int32_t todayDayNumber()
{
    return dayNumberAtTime(clockTime() + dateTimeOffset);
}

void partsFromDayNumber(int32_t dayNumber, int32_t* century, int32_t* year, int32_t* month, int32_t* day)
{
    *century = *year = *month = *day = 0;
    if (!BETWEEN(FIRST_DAY_NUMBER - 1, LAST_DAY_NUMBER, dayNumber))
        return;
    if (dayNumber == 0 && !optionSet[21])
        return;
    int64_t fullYear;
    int m, d;
    civilFromDays(static_cast<int64_t>(dayNumber) + DAY_ZERO_FROM_1970, &fullYear, &m, &d);
    if (fullYear < 1700)    // day -73048, the last day of 1699, is no supported date
        return;
    *century = static_cast<int32_t>(fullYear / 100);
    *year = static_cast<int32_t>(fullYear % 100);
    *month = m;
    *day = d;
}

static bool isMaskLetter(int c)
{
    return c == 'C' || c == 'D' || c == 'M' || c == 'Y';
}

int normalizeDateMask(const char* mask, int length, char* out, int size)
{
    int n = 0;
    int previous = 0;
    for (int i = 0; i < length; i++) {
        int c = asciiUpper(mask[i]);
        if (isMaskLetter(c) && c == previous)
            continue;
        if (n + 1 >= size) {
            if (size > 0)
                out[size - 1] = 0;
            return ERR_DATE_MASK;
        }
        out[n++] = static_cast<char>(c);
        // a literal never counts as the first of a run
        previous = isMaskLetter(c) ? c : 0;
    }
    out[n] = 0;
    return 0;
}

int32_t dayNumberFromValue(int32_t number, const char* mask)
{
    char widened[256];
    for (int pass = 0; pass < 2; pass++) {
        if (number < 0)
            return 0;
        int32_t rest = number;
        int32_t century = -1, year = 0, month = 0, day = 0;
        bool hasYear = false, hasCentury = false;
        for (int i = static_cast<int>(strlen(mask)) - 1; i >= 0; i--) {
            int32_t part = rest % 100;
            switch (mask[i]) {
            case 'C': century = part; hasCentury = true; break;
            case 'Y': year = part; hasYear = true; break;
            case 'M': month = part; break;
            case 'D': day = part; break;
            default: continue;
            }
            rest /= 100;
        }
        if (rest == 0 || optionSet[18])
            return dayNumberFromParts(century, year, month, day);
        if (!hasYear || hasCentury || pass > 0)
            return 0;
        // Digits left over: read them as the century in front of the year.
        size_t n = strlen(mask);
        if (n + 2 > sizeof widened)
            return 0;
        const char* y = strchr(mask, 'Y');
        size_t at = static_cast<size_t>(y - mask);
        memcpy(widened, mask, at);
        widened[at] = 'C';
        memcpy(widened + at + 1, mask + at, n - at + 1);
        mask = widened;
    }
    return 0;
}

// Reads two digits at *position into *part and moves the position past
// them. false when characters stand there that are not two digits; a text
// that has ended there leaves the part out (true, *part unchanged).
static bool parseTwoDigits(const char* text, int length, int* position, int32_t* part)
{
    int p = *position;
    *position += 2;
    if (p < 0 || p >= length)
        return true;
    if (p + 2 > length)
        return false;
    unsigned char a = static_cast<unsigned char>(text[p]), b = static_cast<unsigned char>(text[p + 1]);
    if (!(a >= '0' && a <= '9' && b >= '0' && b <= '9'))
        return false;
    *part = (a - '0') * 10 + (b - '0');
    return true;
}

// The index of the name among count names (cut to width characters when
// width > 0) that the text at *position starts with, ignoring case; the
// position moves past it. -1 when none matches.
static int matchDateName(const char* text, int length, int* position, const char* const* names, int count,
                         int width)
{
    for (int i = 0; i < count; i++) {
        int n = width > 0 ? width : static_cast<int>(strlen(names[i]));
        if (*position + n > length)
            continue;
        bool same = true;
        for (int k = 0; k < n && same; k++)
            same = asciiUpper(text[*position + k]) == asciiUpper(names[i][k]);
        if (same) {
            *position += n;
            return i;
        }
    }
    return -1;
}

// A name part: true when it matched or the text has ended before it.
static bool takeDateName(const char* text, int length, int* position, const char* const* names, int count,
                         int width, int32_t* index)
{
    bool ended = *position >= length;
    int i = matchDateName(text, length, position, names, count, width);
    if (i >= 0)
        *index = i;
    return i >= 0 || ended;
}

int32_t dayNumberFromText(const char* text, int length, const char* mask)
{
    int32_t century = -1, year = -1, month = -1, day = -1, weekday = -1;
    int position = 0;
    // Blanks at the end (a field typed only in part) leave those parts out.
    while (length > 0 && text[length - 1] == ' ')
        length--;
    // A part whose place holds something else ("9," where the mask wants
    // two digits, a misspelt month) makes the text no date, never the 1st
    // of the month or today's year.
    bool read = true;
    for (const char* m = mask; *m && read;) {
        switch (*m) {
        case 'C':
            read = parseTwoDigits(text, length, &position, &century);
            m++;
            break;
        case 'Y':
            read = parseTwoDigits(text, length, &position, &year);
            m++;
            break;
        case 'D':
            if (strncmp(m, "DAY", 3) == 0) {
                read = takeDateName(text, length, &position, dayNames, 7, 0, &weekday);
                m += 3;
            } else if (strncmp(m, "D3", 2) == 0) {
                read = takeDateName(text, length, &position, dayNames, 7, 3, &weekday);
                m += 2;
            } else {
                read = parseTwoDigits(text, length, &position, &day);
                m++;
            }
            break;
        case 'M':
            if (strncmp(m, "MONTH", 5) == 0 || strncmp(m, "M3", 2) == 0) {
                bool full = m[1] == 'O';
                int32_t i = -1;
                read = takeDateName(text, length, &position, monthNames, 12, full ? 0 : 3, &i);
                if (i >= 0)
                    month = i + 1;
                m += full ? 5 : 2;
            } else {
                read = parseTwoDigits(text, length, &position, &month);
                m++;
            }
            break;
        default:
            position++;
            m++;
            break;
        }
    }
    if (!read)
        return 0;
    // Parts the text leaves out are today's, but a text in which the mask
    // finds no part at all is no date, not today's month.
    if (century < 0 && year < 0 && month < 0 && day < 0)
        return 0;
    return dayNumberFromParts(century, year, month, day);
}

// Writes text to the output cursor, keeping room for the closing NUL.
static void appendToCursor(char** cursor, char* end, const char* text, int n)
{
    for (int i = 0; i < n && *cursor < end; i++)
        *(*cursor)++ = text[i];
}

static void emitTwoDigits(char** cursor, char* end, int32_t value, double* number)
{
    int32_t v = value % 100;
    if (v < 0)
        v += 100;
    if (!*cursor) {
        *number = *number * 100 + value;
        return;
    }
    char digits[2] = { static_cast<char>('0' + v / 10), static_cast<char>('0' + v % 10) };
    appendToCursor(cursor, end, digits, 2);
}

static void emitName(char** cursor, char* end, const char* name, int width)
{
    if (!*cursor)
        return;
    int n = static_cast<int>(strlen(name));
    appendToCursor(cursor, end, name, width > 0 && width < n ? width : n);
}

// The mask item at m for a day or month: its whole word (DAY, MONTH) puts
// the name, its letter and 3 the name's first three letters, the letter
// alone two digits. Answers the mask characters it takes.
static int emitNameOrNumber(char** cursor, char* end, const char* m, const char* word, const char* name,
                            int32_t value, double* number)
{
    size_t wordLength = strlen(word);
    if (strncmp(m, word, wordLength) == 0) {
        emitName(cursor, end, name, 0);
        return static_cast<int>(wordLength);
    }
    if (m[1] == '3') {
        emitName(cursor, end, name, 3);
        return 2;
    }
    emitTwoDigits(cursor, end, value, number);
    return 1;
}

double formatDateParts(int32_t century, int32_t year, int32_t month, int32_t day, int32_t dayOfWeek,
                       const char* mask, char* out, int size)
{
    splitCentury(&century, &year);
    double number = 0;
    char* cursor = out && size > 0 ? out : nullptr;
    char* end = cursor ? out + size - 1 : nullptr;
    const char* dayName = BETWEEN(1, 7, dayOfWeek) ? dayNames[dayOfWeek - 1] : "";
    const char* monthName = BETWEEN(1, 12, month) ? monthNames[month - 1] : "";
    for (const char* m = mask; *m;) {
        switch (*m) {
        case 'C':
            emitTwoDigits(&cursor, end, century, &number);
            century = 0;
            m++;
            break;
        case 'Y':
            emitTwoDigits(&cursor, end, year, &number);
            m++;
            break;
        case 'D':
            m += emitNameOrNumber(&cursor, end, m, "DAY", dayName, day, &number);
            break;
        case 'M':
            m += emitNameOrNumber(&cursor, end, m, "MONTH", monthName, month, &number);
            break;
        default:
            if (cursor)
                appendToCursor(&cursor, end, m, 1);
            m++;
            break;
        }
    }
    if (cursor) {
        *cursor = 0;
        return 0;
    }
    return number;
}

double formatDayNumber(int32_t dayNumber, const char* mask, char* out, int size)
{
    int32_t century, year, month, day;
    partsFromDayNumber(dayNumber, &century, &year, &month, &day);
    return formatDateParts(century, year, month, day, dayOfWeekOf(dayNumber), mask, out, size);
}

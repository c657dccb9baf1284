// dates.cpp - the calendar of programs: which day, which mask and which of
// the day-number routines (daynumber.h) DATE, DAYS, DATE$ and TIME$ use.
#include "interp/dates.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/errors.h"
#include "core/utils.h"
#include "core/daynumber.h"
#include "link/fieldsconfig.h"
#include "link/remote.h"

// A date number has at most eight digits; larger DAYS arguments are no date.
#define LARGEST_DATE_NUMBER 99999999.0

// Turns the operands of the date functions into a number or text, and clock times into "hh:mm:ss".
// dateFunction first sorts its operands into a day value and a mask, then settles the mask, and
// last hands both to the day-number routines. The default mask is shared state in
// fieldsconfig.dateFormat, so a mask starting with "*" changes what later calls without a mask
// use.
const char* defaultDateMask()
{
    return fieldsconfig.dateFormat;
}

int setDefaultDateMask(const char* mask)
{
    // Checked before the copy, so a mask that is too long leaves the old default in place.
    if (strlen(mask) > DEFAULT_DATE_MASK_MAX)
        return ERR_DATE_MASK;
    strcpy(fieldsconfig.dateFormat, mask);
    return 0;
}

void timeOfDayText(time_t t, char* out)
{
    struct tm parts;
    localTimeOf(t, &parts);
    snprintf(out, 9, "%02d:%02d:%02d", parts.tm_hour, parts.tm_min, parts.tm_sec);
}

void timeFunction(char* out)
{
    timeOfDayText(clockTime() + dateTimeOffset, out);
}

// A number truncated toward zero to an int32 (saturating: a program can
// pass any value).
static int32_t truncateToInt(double x)
{
    if (std::isnan(x))
        return 0;
    // The limits are tested before the cast because converting an out-of-range double to int32_t
    // is undefined in C++. In range, -2.7 becomes -2.
    if (x >= 2147483647.0)
        return 2147483647;
    if (x <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(x);
}

int dateFunction(int kind, void* result, int size, const DateOperand* first, const DateOperand* second)
{
    const DateOperand* dayValue = nullptr;
    const DateOperand* maskOperand = nullptr;
    bool hasFirst = first && first->kind != DateOperand::ABSENT;
    bool hasSecond = second && second->kind != DateOperand::ABSENT;
    if (hasFirst && hasSecond) {
        dayValue = first;
        maskOperand = second;
    } else if (hasFirst || hasSecond) {
        // A lone string is the mask for DATE and DATE$, but the date itself for DAYS, which
        // therefore takes a mask only beside a day value.
        const DateOperand* only = hasFirst ? first : second;
        if (kind != DAYS_FUNCTION && only->kind == DateOperand::STRING)
            maskOperand = only;
        else
            dayValue = only;
    }

    int32_t day = 0;
    if (dayValue && dayValue->kind == DateOperand::NUMBER) {
        if (kind == DAYS_FUNCTION && dayValue->number > LARGEST_DATE_NUMBER) {
            *static_cast<double*>(result) = 0;
            return 0;
        }
        day = truncateToInt(dayValue->number);
    }

    char mask[DATE_MASK_BUFFER];
    const char* useMask = defaultDateMask();
    if (maskOperand && maskOperand->kind == DateOperand::STRING) {
        int error = normalizeDateMask(maskOperand->bytes, maskOperand->length, mask, sizeof mask);
        if (error)
            return -error;
        useMask = mask;
        if (mask[0] == '*') {
            useMask = mask + 1;
            // The new default is stored before the day is converted, so it stays even when DAYS
            // then answers 0.
            if (setDefaultDateMask(useMask))
                return -ERR_DATE_MASK;
            remoteSetFieldsConfig();
        }
    }

    if (kind == DAYS_FUNCTION) {
        int32_t dayNumber = 0;
        if (dayValue && dayValue->kind == DateOperand::STRING)
            dayNumber = dayNumberFromText(dayValue->bytes, dayValue->length, useMask);
        else if (dayValue)
            dayNumber = dayNumberFromValue(day, useMask);
        *static_cast<double*>(result) = dayNumber;
        return 0;
    }
    // Reached only by DATE and DATE$; DAYS without a day value has already answered 0.
    if (!dayValue)
        day = todayDayNumber();
    if (kind == DATE_FUNCTION) {
        *static_cast<double*>(result) = formatDayNumber(day, useMask, nullptr, 0);
        return 0;
    }
    char* text = static_cast<char*>(result);
    formatDayNumber(day, useMask, text, size);
    return static_cast<int>(strlen(text));
}

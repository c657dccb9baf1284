// numfunc.cpp - the computations of the numeric built-in functions.
#include "interp/numfunc.h"

#include <cmath>

#include "core/basic.h"
#include "core/common.h"
#include "core/config.h"
#include "core/errors.h"
#include "core/utils.h"
#include "files/ufcb.h"
#include "interp/conditions.h"
#include "interp/fieldformat.h"
#include "link/fieldsconfig.h"
#include "link/remote.h"

double randomSeed = 0;

void resetFunctionKey()
{
    lastFunctionKey = -1;
}

int32_t cmdkeyValue()
{
    return lastFunctionKey < 100 ? lastFunctionKey : 0;
}

int32_t roundArgument(double x)
{
    double r = x >= 0 ? x + 0.500000001 : x - 0.500000001;
    if (!(r < 2147483648.0))
        return r != r ? 0 : INT32_MAX;
    if (r <= -2147483649.0)
        return INT32_MIN;
    return static_cast<int32_t>(r);
}

double rndFunction(double x)
{
    if (x < 0)
        return 0;
    double whole;
    randomSeed = modf(sqrt(x) * 100 + 0.131313, &whole);
    return randomSeed;
}

int mathFunction(int code, double* result, double x, double tolerance)
{
    double whole;
    switch (code) {
    case NF_CEIL: *result = ceil(x - tolerance); break;
    case NF_IP: modf(x > 0 ? x + IP_TOLERANCE : x - IP_TOLERANCE, result); break;
    case NF_FP: *result = modf(x, &whole); break;
    case NF_EXP: *result = exp(x); break;
    case NF_LOG:
        if (x <= 0)
            return ERR_LOG_DOMAIN;
        *result = log(x);
        break;
    case NF_COS: *result = cos(x); break;
    case NF_SIN: *result = sin(x); break;
    case NF_ATN: *result = atan(x); break;
    case NF_TAN: *result = tan(x); break;
    case NF_SQR:
        if (x < 0)
            return ERR_SQR_DOMAIN;
        *result = sqrt(x);
        break;
    case NF_RND: *result = rndFunction(x); break;
    default: return ERR_NO_EVALUATION;
    }
    return 0;
}

double roundFunction(double x, int32_t digits)
{
    double f = 1.0;
    for (int32_t i = 0; i < digits; i++)
        f *= 10;
    for (int32_t i = 0; i > digits; i--)
        f /= 10;
    return floor(x * f + (x > 0 ? 0.5000001 : 0.4999999)) / f;
}

double remFunction(double x, double y)
{
    return y == 0 ? 0 : x - y * trunc(x / y);
}

double modFunction(double x, double y)
{
    return y == 0 ? 0 : x - y * floor(x / y);
}

// The last argument is kept first; each earlier one replaces it when less
// (MIN) or not less (MAX).
double minFunction(const double* values, int count)
{
    double kept = values[count - 1];
    for (int i = count - 2; i >= 0; i--)
        if (values[i] < kept)
            kept = values[i];
    return kept;
}

double maxFunction(const double* values, int count)
{
    double kept = values[count - 1];
    for (int i = count - 2; i >= 0; i--)
        if (!(values[i] < kept))
            kept = values[i];
    return kept;
}

int32_t posFunction(const char* a, int32_t aLength, const char* b, int32_t bLength, int32_t start)
{
    if (bLength == 0 || bLength > aLength)
        return 0;
    int32_t last = aLength - bLength;   // the last 0-based position where b fits
    if (start == 0)
        start = 1;
    if (start > 0) {
        for (int32_t p = start - 1; p <= last; p++)
            if (compareBytes(a + p, b, bLength) == 0)
                return p + 1;
        return 0;
    }
    // A match would end at the |start|-th character from the end.
    int64_t from = static_cast<int64_t>(aLength) + start + 1 - bLength;
    for (int64_t p = from > last ? last : from; p >= 0; p--)
        if (compareBytes(a + p, b, bLength) == 0)
            return static_cast<int32_t>(p + 1);
    return 0;
}

int32_t ordFunction(const char* bytes, int32_t length)
{
    if (length == 0)
        return 0;
    uint8_t c = static_cast<uint8_t>(bytes[0]);
    return collateAlternate ? alternateCollatingTable[c] : c;
}

double timerFunction()
{
    return secondsSince1970() + dateTimeOffset;
}

int sleepFunction(double x)
{
    double end = secondsSince1970() + x;
    while (secondsSince1970() < end) {
        waitTenMilliseconds();
        if (remoteKeyboard(9, 0) == 1)
            return ERR_INTERRUPTED;
    }
    return 0;
}

int valFunction(const char* text, int32_t n, double* x)
{
    *x = 0;
    if (n <= 0)
        return 0;
    int read = fieldTextToNumber(FMT_N, reinterpret_cast<const uint8_t*>(text), x, 0, n, nullptr, getFieldsConfig(),
                                 getInputState(), 0);
    return read > 0 ? 0 : ERR_CONVERSION;
}

int fileFunction(int code, int32_t n, int32_t m, double* x)
{
    const ufcb* unit = isInternalUnitNumber(n) ? nullptr : findUfcb(n);
    if (!unit) {
        *x = -1;
        return 0;
    }
    switch (code) {
    case NF_LINES:
        if (unit->uftype > 100)
            *x = unit->ufwinLineCount;
        else
            *x = unit->uffcb ? unit->uffcb->fcbLineCount : 0;
        return 0;
    case NF_LINESPP: *x = unit->uflpp; return 0;
    case NF_RLN:
        if (m != 0)
            return -1;   // changing it is the file system's
        *x = unit->ufreclen;
        return 0;
    default:
        return -1;
    }
}

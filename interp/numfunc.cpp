// numfunc.cpp - the computations of the numeric built-in functions.
#include "interp/numfunc.h"

#include <cmath>

#include "core/basic.h"
#include "core/common.h"
#include "core/config.h"
#include "core/errors.h"
#include "core/utils.h"
#include "files/fileio.h"
#include "files/fileos.h"
#include "files/qkname.h"
#include "files/ufcb.h"
#include "interp/conditions.h"
#include "link/fieldformat.h"
#include "link/fieldsconfig.h"
#include "link/keyrequests.h"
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
    // So many decimals that the scaled value leaves the doubles: x has no
    // digits there to round; so few that the unit is below the smallest
    // double: every finite x rounds to 0.
    if (f == 0)
        return std::isfinite(x) ? 0 : x;
    if (!std::isfinite(x * f))
        return x;
    return floor(x * f + (x > 0 ? 0.5000001 : 0.4999999)) / f;
}

// A quotient too large for a double has lost its fraction: the remainder is
// then the exact one of fmod.
double remFunction(double x, double y)
{
    if (y == 0)
        return 0;
    double q = x / y;
    return std::isfinite(q) ? x - y * trunc(q) : fmod(x, y);
}

double modFunction(double x, double y)
{
    if (y == 0)
        return 0;
    double q = x / y;
    if (std::isfinite(q))
        return x - y * floor(q);
    double r = fmod(x, y);
    return r != 0 && (r < 0) != (y < 0) ? r + y : r;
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
        if (remoteKeyboard(KEYBOARD_POLL, 0) == 1)
            return ERR_INTERRUPTED;
    }
    return 0;
}

int valFunction(const char* text, int32_t length, double* result)
{
    *result = 0;
    if (length <= 0)
        return 0;
    int read = fieldTextToNumber(FMT_N, reinterpret_cast<const uint8_t*>(text), result, 0, length, nullptr,
                                 getFieldsConfig(), getInputState(), 0);
    return read > 0 ? 0 : ERR_CONVERSION;
}

// The file that holds a keyed or linked file number's key parts: the key
// file, or the data file of a linked one; none for other files.
static const fcb* keyFile(const ufcb* unit)
{
    if (unit->uflinked)
        return unit->uffcb;
    return unit->ufaccess == ACCESS_KEYED ? unit->ufkbfcb : nullptr;
}

// KLN and KPS of key part m (0: the whole key for KLN, the first part for KPS).
static double keyPartValue(int code, const ufcb* unit, int32_t m)
{
    const fcb* keys = unit->uftype > 100 ? nullptr : keyFile(unit);
    if (!keys)
        return -1;
    if (code == NF_KLN && m == 0)
        return keys->keyPartsLength;
    if (code == NF_KPS && m == 0)
        m = 1;
    int parts = minOf(static_cast<int>(keys->keyPartCount), MAX_KEY_PARTS);
    if (m < 1 || m > parts || !keys->keyParts)
        return -1;
    const KeyPart& part = keys->keyParts[m - 1];
    return code == NF_KLN ? part.length : part.position;
}

static double linesValue(const ufcb* unit)
{
    if (unit->uftype > 100)
        return unit->ufwinLineCount;
    return unit->uffcb ? unit->uffcb->lineCount : 0;
}

// RLN with a new length: only an external file, and never beyond the
// length the file was opened with.
static int setRecordLength(ufcb* unit, int32_t m)
{
    int32_t limit = unit->uffcb ? unit->uffcb->recordLength : unit->ufreclen;
    if (unit->uftype != UFTYPE_EXTERNAL || m < 1 || m > limit)
        return ERR_WRONG_FILE_KIND;
    unit->ufreclen = static_cast<int16_t>(m);
    unit->ufreclenChanged = 1;
    return 0;
}

static int lrecValue(ufcb* unit, double* x)
{
    if (unit->uftype <= 100)
        if (int error = unit->uffcb ? fileioRefreshSize(unit->uffcb) : 0)
            return error;
    const fcb* file = unit->uffcb;
    double size = file ? static_cast<double>(file->fileSize) : 0;
    if (!file || unit->uftype == UFTYPE_DISPLAY || unit->uftype > 100 || unit->ufreclenChanged ||
        file->recordLength <= 0) {
        *x = size;
        return 0;
    }
    // Internal records are stored after the header with a status byte each.
    bool internal = unit->uftype == UFTYPE_INTERNAL;
    int64_t header = internal ? file->headerLength : 0;
    int64_t bytes = file->recordLength + (internal ? 1 : 0);
    int64_t records = (file->fileSize - header) / bytes;
    *x = static_cast<double>(records < 0 ? 0 : records);
    return 0;
}

// VERSION: internal files without key parts only; a new version needs the
// file open for output.
static int versionValue(ufcb* unit, bool setting, int32_t m, double* x)
{
    fcb* file = unit->uffcb;
    if (unit->uftype != UFTYPE_INTERNAL || !file || unit->ufkbfcb || file->keyPartCount)
        return ERR_WRONG_FILE_KIND;
    if (setting) {
        if (!(unit->ufmode & OPEN_OUTPUT))
            return ERR_WRONG_FILE_KIND;
        file->version = m;
    }
    *x = file->version;
    return 0;
}

static int freeSpaceValue(const ufcb* unit, double* x)
{
    *x = -1;
    if (unit->uftype > 100 || !unit->uffcb || !unit->uffcb->fileName[0])
        return 0;
    return qkFreeSpace(unit->uffcb->fileName, x) == 0 ? 0 : fileOsGetError();
}

int fileFunction(int code, int32_t fileNumber, int32_t second, bool secondGiven, double* result)
{
    ufcb* unit = isInternalUnitNumber(fileNumber) ? nullptr : findUfcb(fileNumber);
    if (!unit) {
        *result = -1;
        return 0;
    }
    switch (code) {
    case NF_FILE: *result = unit->ufstatus; return 0;
    case NF_FREESP: return freeSpaceValue(unit, result);
    case NF_KLN: case NF_KPS: *result = keyPartValue(code, unit, second); return 0;
    case NF_REC: *result = unit->ufcurrent; return 0;
    case NF_RLN:
        if (second != 0)
            if (int error = setRecordLength(unit, second))
                return error;
        *result = unit->ufreclen;
        return 0;
    case NF_LREC: return lrecValue(unit, result);
    case NF_KREC:
        if (unit->uftype > 100)
            *result = -1;
        else if (keyFile(unit))
            *result = unit->ufkrec;
        else
            *result = unit->uftype == UFTYPE_DISPLAY ? linesValue(unit) : -1;
        return 0;
    case NF_LINES: *result = linesValue(unit); return 0;
    case NF_LINESPP: *result = unit->ufrows; return 0;
    case NF_VERSION: return versionValue(unit, secondGiven, second, result);
    default: return ERR_NO_EVALUATION;
    }
}

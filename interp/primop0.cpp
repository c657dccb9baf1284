// primop0.cpp - the primitive-operation executor: the statements of class 0
// (LET, MAT, REM, PAUSE, USE, RANDOMIZE, OPTION, TRACE, DIM, DATA, LIBRARY).
//
// The assignments of LET are operators of the expression; the statement only
// drops the assignment's result. REM, USE, OPTION, DIM and DATA are finished
// by the compiler and the whole-program pass and do nothing here.
//
// MAT operands, in push order (the operation code is the expression's last
// token, which the execution loop hands over in matOperation):
//   code  form                          operands
//   0     MAT T = S (array or scalar)   T, S
//   8/9   MAT T = (s) * S, (s) / S      T, s, S
//   11/12 MAT T = F + S, F - S          T, F, S (either of F, S may be a scalar)
//   48/49 MAT T = AIDX(S), DIDX(S)      T, S
#include <cmath>
#include <cstring>
#include <ctime>

#include "compiler/objcode.h"
#include "compiler/pcb.h"
#include "compiler/stmtcodes.h"
#include "core/countedtext.h"
#include "core/dictentry.h"
#include "core/errors.h"
#include "core/zvalloc.h"
#include "interp/numfunc.h"
#include "interp/run.h"

enum : int { TRACE_ON = 4, TRACE_OFF = 5 };
enum : int { MAT_TIMES = 8, MAT_DIVIDE = 9, MAT_PLUS = 11, MAT_MINUS = 12, MAT_AIDX = 48, MAT_DIDX = 49 };

int matOperation = 0;

static dictEntry* popEntry()
{
    RpnWord word;
    if (!popOperand(&word) || isSmallOperand(word))
        return nullptr;
    return reinterpret_cast<dictEntry*>(word);
}

static bool softOverflowIgnored()
{
    return currentOnTable && currentOnTable[0] == -3;
}

static bool isArrayOperand(const dictEntry* entry)
{
    return entry->isArray();
}

static double element(dictEntry* array, int32_t i)
{
    return operandNumber(array->dataPointer() + 8 * static_cast<size_t>(i));
}

// Copies one counted string into an element of capacity `room`; 0 or 4.
static int storeStringElement(uint8_t* to, int32_t room, const uint8_t* from)
{
    int32_t n = maxOf(countedLength(from), 0);
    if (n > room) {
        if (!softOverflowIgnored())
            return ERR_STRING_TOO_LONG;
        n = room;
    }
    memmove(to + 2, from + 2, static_cast<size_t>(n));
    setCountedLength(to, n);
    return 0;
}

int matAssign(dictEntry* target, dictEntry* source)
{
    int32_t n = target->elementCount();
    uint8_t* to = target->dataPointer();
    if (!to && n > 0)
        return ERR_NO_DATA;
    bool string = target->isString();
    if (string != source->isString())
        return ERR_WRONG_ARGUMENT_KIND;
    if (!isArrayOperand(source)) {
        const uint8_t* from = source->dataPointer();
        for (int32_t i = 0; i < n; i++) {
            if (!string) {
                storeNumber(to + 8 * static_cast<size_t>(i), operandNumber(from));
                continue;
            }
            int error = storeStringElement(to + static_cast<size_t>(i) * target->elementStorageSize(),
                                           target->currentLength, from);
            if (error)
                return error;
        }
        return 0;
    }
    if (source->elementCount() != n)
        return ERR_ELEMENT_COUNTS_DIFFER;
    const uint8_t* from = source->dataPointer();
    if (!string) {
        memmove(to, from, static_cast<size_t>(n) * 8);
        return 0;
    }
    int32_t toSize = target->elementStorageSize(), fromSize = source->elementStorageSize();
    // Overlapping blocks: run from the end when the source lies below the target.
    bool downward = from < to;
    for (int32_t k = 0; k < n; k++) {
        int32_t i = downward ? n - 1 - k : k;
        int error = storeStringElement(to + static_cast<size_t>(i) * toSize, target->currentLength,
                                       from + static_cast<size_t>(i) * fromSize);
        if (error)
            return error;
    }
    return 0;
}

// target(i) = s * source(i) or s / source(i); 6 at a source element near 0.
static int matScale(dictEntry* target, double s, dictEntry* source, bool divide)
{
    int32_t n = target->elementCount();
    if (source->elementCount() != n || !isArrayOperand(source))
        return ERR_ELEMENT_COUNTS_DIFFER;
    for (int32_t i = 0; i < n; i++) {
        double x = element(source, i);
        if (divide && fabs(x) < 1e-10)
            return ERR_NUMERIC_OVERFLOW;
        storeNumber(target->dataPointer() + 8 * static_cast<size_t>(i), divide ? s / x : s * x);
    }
    return 0;
}

int matAddSubtract(dictEntry* target, dictEntry* first, dictEntry* second, bool add)
{
    int32_t n = target->elementCount();
    bool firstArray = isArrayOperand(first), secondArray = isArrayOperand(second);
    if ((firstArray && first->elementCount() != n) || (secondArray && second->elementCount() != n))
        return ERR_ELEMENT_COUNTS_DIFFER;
    for (int32_t i = 0; i < n; i++) {
        double a = firstArray ? element(first, i) : operandNumber(first->dataPointer());
        double b = secondArray ? element(second, i) : operandNumber(second->dataPointer());
        // (s) - B subtracts each element from s, in the order written.
        storeNumber(target->dataPointer() + 8 * static_cast<size_t>(i), add ? a + b : a - b);
    }
    return 0;
}

// ---- AIDX and DIDX ----------------------------------------------------------------

struct IndexSort {
    dictEntry* source;
    bool descending;

    // <0, 0, >0 for the elements at positions a and b.
    int compare(int32_t a, int32_t b) const
    {
        int c;
        if (source->isString()) {
            int32_t size = source->elementStorageSize();
            const uint8_t* base = source->dataPointer();
            c = compareCounted(base + static_cast<size_t>(a) * size, base + static_cast<size_t>(b) * size,
                               programCollatesAlternate());
        } else {
            c = fuzzyCompare(element(source, a), element(source, b));
        }
        return descending ? -c : c;
    }
};

// A stable merge sort of positions: equal values keep storage order.
static void mergeSortPositions(int32_t* keys, int32_t* scratch, int32_t n, const IndexSort& sort)
{
    for (int32_t width = 1; width < n; width *= 2) {
        for (int32_t low = 0; low < n; low += 2 * width) {
            int32_t middle = minOf(low + width, n), high = minOf(low + 2 * width, n);
            int32_t i = low, j = middle, k = low;
            while (i < middle && j < high)
                scratch[k++] = sort.compare(keys[j], keys[i]) < 0 ? keys[j++] : keys[i++];
            while (i < middle)
                scratch[k++] = keys[i++];
            while (j < high)
                scratch[k++] = keys[j++];
        }
        memcpy(keys, scratch, static_cast<size_t>(n) * sizeof(int32_t));
    }
}

// The positions are sorted in a table of their own, so the result may be
// the source array itself: the source is read completely before any result
// element is written.
int arrayIndexSort(int code, dictEntry* source)
{
    dictEntry* target = popEntry();
    if (!target || !source)
        return ERR_SYSTEM;
    int32_t n = source->elementCount();
    if (!target->isArray() || !isArrayOperand(source) || target->isString() || target->elementCount() != n)
        return ERR_ELEMENT_COUNTS_DIFFER;
    if (n == 0)
        return 0;
    int32_t* keys = static_cast<int32_t*>(ZV_MALLOC(2 * static_cast<size_t>(n) * sizeof(int32_t)));
    if (!keys)
        return ERR_OUT_OF_MEMORY;
    for (int32_t i = 0; i < n; i++)
        keys[i] = i;
    mergeSortPositions(keys, keys + n, n, IndexSort{source, code == MAT_DIDX});
    for (int32_t i = 0; i < n; i++)
        storeNumber(target->dataPointer() + 8 * static_cast<size_t>(i), keys[i] + currentBase);
    ZV_FREE(keys);
    return 0;
}

static int matStatement()
{
    int operation = matOperation;
    matOperation = 0;
    dictEntry* top = popEntry();
    if (!top)
        return 0;
    switch (operation) {
    case 0: {
        dictEntry* target = popEntry();
        return target ? matAssign(target, top) : 0;
    }
    case MAT_TIMES: case MAT_DIVIDE: {
        dictEntry* scalar = popEntry();
        dictEntry* target = popEntry();
        if (!scalar || !target)
            return ERR_SYSTEM;
        return matScale(target, operandNumber(scalar->dataPointer()), top, operation == MAT_DIVIDE);
    }
    case MAT_PLUS: case MAT_MINUS: {
        dictEntry* first = popEntry();
        dictEntry* target = popEntry();
        if (!first || !target)
            return ERR_SYSTEM;
        return matAddSubtract(target, first, top, operation == MAT_PLUS);
    }
    case MAT_AIDX: case MAT_DIDX:
        return arrayIndexSort(operation, top);
    default:
        return 0;
    }
}

// The seed of RND from the clock: equal within one second.
double randomizeSeed(long seconds)
{
    double whole;
    return modf(sqrt(static_cast<double>(seconds) / 131713) * 100 + 0.131313, &whole);
}

int executePrimitive(const uint8_t* statement, int token)
{
    switch (token & 0x3F) {
    case ST_LET: {
        RpnWord result;
        popOperand(&result);
        return 0;
    }
    case ST_MAT: {
        int error = matStatement();
        rpnStack.next = rpnStack.base;
        return error;
    }
    case ST_PAUSE:
        return -1;
    case ST_RANDOMIZE:
        randomSeed = randomizeSeed(time(nullptr));
        return 0;
    case ST_TRACE: {
        int clause = (token & 0xC0) == 0x40 ? 0 : statement[1] & 0x3F;
        if (clause == TRACE_OFF)
            runFlags &= static_cast<uint8_t>(~(RUN_TRACE | RUN_TO_PRINTER));
        else if (clause == TRACE_ON)
            runFlags |= RUN_TRACE;
        else
            runFlags |= RUN_TO_PRINTER;
        return 0;
    }
    case ST_LIBRARY:
        return executeLibrary(statement, token);
    default:
        return 0;
    }
}

// runa.cpp - the execution loop: interpreter stacks, operators and the walk
// over the lines and clauses of the current program.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "compiler/objcode.h"
#include "compiler/pcb.h"
#include "compiler/runstatus.h"
#include "compiler/statement.h"
#include "compiler/stmtcodes.h"
#include "core/countedtext.h"
#include "core/dictentry.h"
#include "core/errors.h"
#include "core/process.h"
#include "core/threads.h"
#include "core/zvalloc.h"
#include "files/ufcb.h"
#include "interp/decoded.h"
#include "interp/loop.h"
#include "interp/profiler.h"
#include "interp/run.h"
#include "link/debuglink.h"
#include "link/fieldformat.h"
#include "link/fieldsconfig.h"
#include "link/keyrequests.h"
#include "link/remote.h"

StackArea flowStack, rpnStack, workStack, forStack;

uint8_t runFlags = 0;
int32_t stepMode = 0, stepDepth = 0;
int32_t currentError = 0;
const uint8_t* errorPosition = nullptr;
uint8_t currentBase = 1;
int16_t* currentOnTable = nullptr;
double fuzzEpsilon = 5e-7;
uint8_t justStopped = 0;
StopPosition justStoppedAt = {nullptr, -1, -1};
int32_t endCloseMode = 1;
int32_t breakInterval = 8;
int64_t clauseLimit = -1;
uint32_t codeSerial = 0;
int32_t currentFileNumber = -1;
ufcb* lastIoUnit = nullptr;
char lastIoFileName[512];
char lockedFileName[512];
uint8_t procLevel = 0;

// AND and OR test truth against fixed bounds, whatever RD says.
// (Binary codes 3 and 4; 61 and 62 are their short-circuit forms.)
enum : int { OP_AND = 3, OP_OR = 4, OP_LIST_MATCH = 23, OP_NOTHING = 26 };
static const double TRUTH_BOUND = 5e-7;

// ---- stacks ------------------------------------------------------------------------

void fillStackPattern(StackArea& area)
{
    memset(area.start, 0xCC, static_cast<size_t>(area.end - area.start));
}

void freeInterpreterStacks()
{
    // A run stopped inside a function call still has parameters pointing into
    // the stacks: they are given back before the stacks go.
    if (flowStack.start)
        unwindCallLevels();
    for (StackArea* area : {&flowStack, &rpnStack, &workStack, &forStack}) {
        ZV_FREE(area->start);
        *area = StackArea();
    }
}

static void resetTargetLists();

void resetInterpreterStacks()
{
    if (flowStack.start)
        unwindCallLevels();
    for (StackArea* area : {&flowStack, &rpnStack, &workStack, &forStack})
        area->base = area->next = area->start;
    resetTargetLists();
}


// The entry a word names; null for a small integer or an empty level.
static dictEntry* popEntry()
{
    RpnWord word;
    if (!popOperand(&word) || isSmallOperand(word))
        return nullptr;
    return reinterpret_cast<dictEntry*>(word);
}

static dictEntry* topEntry()
{
    if (rpnStack.next <= rpnStack.base)
        return nullptr;
    RpnWord word;
    memcpy(&word, rpnStack.next - sizeof(RpnWord), sizeof(word));
    return isSmallOperand(word) ? nullptr : reinterpret_cast<dictEntry*>(word);
}

// Descriptors hold a pointer and a double: keep them pointer-aligned.
dictEntry* allocateWorkEntry(int32_t bytes)
{
    uintptr_t at = (reinterpret_cast<uintptr_t>(workStack.next) + alignof(dictEntry) - 1) & ~(alignof(dictEntry) - 1);
    uint8_t* place = reinterpret_cast<uint8_t*>(at);
    if (place + bytes > workStack.end)
        return nullptr;
    workStack.next = place + bytes;
    memset(place, 0, static_cast<size_t>(bytes));
    return reinterpret_cast<dictEntry*>(place);
}

static int pushNumberResult(dictEntry** entry)
{
    dictEntry* result = allocateWorkEntry(DICT_ENTRY_HEADER);
    if (!result)
        return ERR_WORK_STACK_FULL;
    result->setNumericLiteral(0);
    result->flag |= DE_TEMPORARY;
    int error = pushOperand(reinterpret_cast<RpnWord>(result));
    if (error)
        return error;
    *entry = result;
    return 0;
}

int fetchOperands(int count, int mode, int* kind, uint8_t** right, uint8_t** left, uint8_t** result,
                  dictEntry** resultEntry)
{
    dictEntry* r = popEntry();
    dictEntry* l = count == 2 ? popEntry() : nullptr;
    if (!r || (count == 2 && !l))
        return ERR_SYSTEM;
    *kind = r->isString() ? 0 : 8;
    *right = r->dataPointer();
    *left = l ? l->dataPointer() : nullptr;
    // Only damaged object code reads a function's own entry as a value:
    // outside a call of the function it holds none.
    if (!*right || (l && !*left))
        return ERR_NO_DATA;
    if (mode == FETCH_IN_PLACE) {
        dictEntry* target = l ? l : r;
        *result = target->dataPointer();
        *resultEntry = target;
        return pushOperand(reinterpret_cast<RpnWord>(target));
    }
    int error = pushNumberResult(resultEntry);
    if (error)
        return error;
    *result = (*resultEntry)->dataPointer();
    return 0;
}

// ---- small routines ------------------------------------------------------------------

void clearStepMode()
{
    stepMode = 0;
    stepDepth = 0;
}

int fuzzyCompare(double a, double b)
{
    double d = a - b;
    if (d > fuzzEpsilon)
        return 1;
    if (d < -fuzzEpsilon)
        return -1;
    return 0;
}

int32_t lineNumberOf(const linetbl* line)
{
    return line ? line->lineNumber() : 0;
}

double operandNumber(const uint8_t* data)
{
    double value;
    memcpy(&value, data, sizeof(value));
    return value;
}

void storeNumber(uint8_t* data, double value)
{
    memcpy(data, &value, sizeof(value));
}

static bool isTrue(double value)
{
    return value <= -TRUTH_BOUND || value >= TRUTH_BOUND;
}

// ---- operators -------------------------------------------------------------------------

// The arithmetic of the binary and compound codes; 0 or error 6.
static int arithmetic(int code, double left, double right, double* out)
{
    switch (code) {
    case OP_AND: *out = (isTrue(left) && isTrue(right)) ? 1 : 0; return 0;
    case OP_OR: *out = (isTrue(left) || isTrue(right)) ? 1 : 0; return 0;
    case TOK_POWER: *out = pow(left, right); return 0;
    case TOK_MULTIPLY: case TOK_MUL_ASSIGN:
        if (left > 1e150 || left < -1e150 || right > 1e150 || right < -1e150)
            return ERR_NUMERIC_OVERFLOW;
        *out = left * right;
        return 0;
    case TOK_DIVIDE: case TOK_DIV_ASSIGN:
        if (right > -1e-10 && right < 1e-10)
            return ERR_NUMERIC_OVERFLOW;
        *out = left / right;
        return 0;
    case TOK_MODULO:
        if (right > -1e-10 && right < 1e-10)
            return ERR_NUMERIC_OVERFLOW;
        *out = fmod(left, right);
        return 0;
    case TOK_SHIFT_LEFT: case TOK_SHIFT_RIGHT: {
        // Shifts of the value as a 32-bit integer; a count outside 0..31
        // shifts every bit out.
        uint32_t bits = static_cast<uint32_t>(roundToInt32(left));
        int32_t n = roundToInt32(right);
        bool negative = static_cast<int32_t>(bits) < 0;
        if (code == TOK_SHIFT_LEFT)
            *out = BETWEEN(0, 31, n) ? static_cast<int32_t>(bits << n) : 0;
        else
            *out = BETWEEN(0, 31, n) ? (static_cast<int32_t>(bits) >> n) : (negative ? -1 : 0);
        return 0;
    }
    case TOK_ADD: case TOK_ADD_ASSIGN: *out = left + right; return 0;
    case TOK_SUBTRACT: case TOK_SUB_ASSIGN: *out = left - right; return 0;
    default: *out = 0; return 0;
    }
}

static bool softOverflowIgnored()
{
    return currentOnTable && currentOnTable[0] == -3;
}

// Copies a string value into a string target whose capacity is its current length.
static int assignString(dictEntry* target, uint8_t* to, const uint8_t* from)
{
    int32_t n = countedLength(from);
    if (n < 0)
        n = 0;
    if (target->currentLength < n) {
        if (!softOverflowIgnored())
            return ERR_STRING_TOO_LONG;
        n = target->currentLength;
    }
    memmove(to + 2, from + 2, static_cast<size_t>(n));
    setCountedLength(to, n);
    return 0;
}

static int assignOperator()
{
    dictEntry* right = popEntry();
    dictEntry* left = topEntry();
    if (!right || !left)
        return ERR_SYSTEM;
    uint8_t* to = left->dataPointer();
    if (!to)
        return ERR_NO_DATA;
    if (right->isString())
        return assignString(left, to, right->dataPointer());
    // Only damaged object code gives a string target a number: its 8 bytes
    // would run past a short element and leave a length that is none.
    if (left->isString())
        return ERR_SYSTEM;
    storeNumber(to, operandNumber(right->dataPointer()));
    return 0;
}

// T(B:E) = S: the source replaces, inserts before or appends to the text.
static int substringAssign()
{
    dictEntry* source = popEntry();
    dictEntry* endEntry = popEntry();
    dictEntry* startEntry = popEntry();
    dictEntry* target = popEntry();
    if (!source || !endEntry || !startEntry || !target)
        return ERR_SYSTEM;
    int error = pushOperand(reinterpret_cast<RpnWord>(source));
    if (error)
        return error;
    return replaceSubstring(target, toShortInt(operandNumber(startEntry->dataPointer())),
                            toShortInt(operandNumber(endEntry->dataPointer())), source->dataPointer());
}

int replaceSubstring(dictEntry* target, int32_t b, int32_t e, const uint8_t* from)
{
    uint8_t* to = target->dataPointer();
    if (!to)
        return ERR_NO_DATA;
    b = maxOf(b, 1);
    int32_t t = maxOf(countedLength(to), 0);
    int32_t c = target->currentLength;
    int32_t s = maxOf(countedLength(from), 0);
    uint8_t* text = to + 2;
    int32_t newLength, tail = 0, tailFrom = 0;
    if (t < b) {
        b = t + 1;
        newLength = t + s;
    } else if (t < e) {
        newLength = b + s - 1;
    } else {
        if (e < b)
            e = b - 1;
        newLength = t + s - (e - b + 1);
        tail = t - e;
        tailFrom = e;
    }
    int32_t sourceCount = s;
    if (newLength > c) {
        if (!softOverflowIgnored())
            return ERR_STRING_TOO_LONG;
        if (b + s - 1 < c) {
            tail = minOf(tail, c - (b + s - 1));
        } else {
            sourceCount = maxOf(c - b + 1, 0);
            tail = 0;
        }
        newLength = c;
    }
    // A source that lies inside the target's text is copied to the work
    // stack before the tail moves; the copy is given back at once.
    const uint8_t* chars = from + 2;
    if (tail > 0 && sourceCount > 0 && chars < text + c && chars + sourceCount > text) {
        if (workStack.next + sourceCount > workStack.end)
            return ERR_WORK_STACK_FULL;
        memcpy(workStack.next, chars, static_cast<size_t>(sourceCount));
        chars = workStack.next;
    }
    if (tail > 0)
        memmove(text + b - 1 + sourceCount, text + tailFrom, static_cast<size_t>(tail));
    memmove(text + b - 1, chars, static_cast<size_t>(sourceCount));
    setCountedLength(to, newLength);
    return 0;
}

// ---- substrings as targets -------------------------------------------------------

// A target list (INPUT, READ ...) receives a substring's value into a
// temporary; its statement then writes the value back through the
// substring's origin. Only the target lists being evaluated note where their
// substrings came from: a clause whose statement receives values opens one
// when its walk starts, and its statement closes it when done. A function
// called from a list's subscripts runs its own clauses on a deeper call
// level, which may open lists of their own above the caller's. A list is
// its clause's for as long as that clause is the one being run on its
// level: one left open by an error, or by a level that has ended, is
// dropped when found.
struct TargetList {
    const uint8_t* clause;   // its clause's count byte
    const uint8_t* level;    // rpnStack.base of the call level running the clause
    size_t firstOrigin;      // its substrings in substringOrigins, from here to the next list's
};
static std::vector<TargetList> targetLists;
// The substrings of the open lists, in the order made. Within a list, a
// later value at an address at or below an earlier one's shows that the
// earlier one's work stack was given back.
static std::vector<SubstringOrigin> substringOrigins;

static void dropTopTargetList()
{
    substringOrigins.resize(targetLists.back().firstOrigin);
    targetLists.pop_back();
}

// Opens the target list of the clause being run (at errorPosition) on the
// current call level. Lists on this level or deeper have ended.
static void openTargetList()
{
    while (!targetLists.empty() && targetLists.back().level >= rpnStack.base)
        dropTopTargetList();
    targetLists.push_back({errorPosition, rpnStack.base, substringOrigins.size()});
}

// The target list of the clause being run; null when it has none. Lists of
// deeper levels, and one of this level left by another clause, have ended
// and are dropped.
static TargetList* currentTargetList()
{
    while (!targetLists.empty()) {
        TargetList& list = targetLists.back();
        if (list.level < rpnStack.base)
            return nullptr;   // a caller's, still being evaluated
        if (list.level == rpnStack.base && list.clause == errorPosition)
            return &list;
        dropTopTargetList();
    }
    return nullptr;
}

void closeTargetList()
{
    if (currentTargetList())
        dropTopTargetList();
}

static void resetTargetLists()
{
    targetLists.clear();
    substringOrigins.clear();
}

static void noteSubstringOrigin(const TargetList& list, const SubstringOrigin& origin)
{
    while (substringOrigins.size() > list.firstOrigin && substringOrigins.back().value >= origin.value)
        substringOrigins.pop_back();
    substringOrigins.push_back(origin);
}

bool findSubstringOrigin(const dictEntry* value, SubstringOrigin* origin)
{
    const TargetList* list = currentTargetList();
    if (!list)
        return false;
    for (size_t k = list->firstOrigin; k < substringOrigins.size(); k++) {
        if (substringOrigins[k].value == value) {
            *origin = substringOrigins[k];
            return true;
        }
    }
    return false;
}

// T$(B:E) as a value (the string function 100 with its three operands on the
// stack), noted with its origin when the clause being run has a target list.
static int substringValue()
{
    if (rpnDepth() < 3)
        return ERR_SYSTEM;
    RpnWord words[3];
    memcpy(words, rpnStack.next - sizeof words, sizeof words);
    int error = stringFunction(SUBSTRING_FUNCTION, 3);
    if (error || targetLists.empty())
        return error;
    const TargetList* list = currentTargetList();
    if (!list || isSmallOperand(words[0]) || isSmallOperand(words[1]) || isSmallOperand(words[2]))
        return 0;
    auto* target = reinterpret_cast<dictEntry*>(words[0]);
    if (!target->isString())
        return 0;
    SubstringOrigin origin{topEntry(), target,
                           toShortInt(operandNumber(reinterpret_cast<dictEntry*>(words[1])->dataPointer())),
                           toShortInt(operandNumber(reinterpret_cast<dictEntry*>(words[2])->dataPointer()))};
    noteSubstringOrigin(*list, origin);
    return 0;
}

// Pops a binary operator's two operands; ERR_SYSTEM when the stack lacks them.
static inline int popOperands(dictEntry** left, dictEntry** right)
{
    *right = popEntry();
    *left = popEntry();
    return *right && *left ? 0 : ERR_SYSTEM;
}

static int concatenate(int words, const uint8_t** pc)
{
    dictEntry *left, *right;
    if (int error = popOperands(&left, &right))
        return error;
    const uint8_t* r = right->dataPointer();
    const uint8_t* l = left->dataPointer();
    int32_t ln = maxOf(countedLength(l), 0), rn = maxOf(countedLength(r), 0);
    // S$ = S$ & X with room in S$: X is appended in place, which is what the
    // assignment of the joined text would store.
    if (words == 0 && **pc == TOK_ASSIGN && topEntry() == left && left->isString() && l
        && ln + rn <= left->currentLength) {
        ++*pc;
        uint8_t* to = left->dataPointer();
        memmove(to + 2 + ln, r + 2, static_cast<size_t>(rn));
        setCountedLength(to, ln + rn);
        return 0;
    }
    dictEntry* result = allocateWorkEntry(inPlaceDataDictSize(ln + rn));
    if (!result)
        return ERR_WORK_STACK_FULL;
    result->flag = DE_LITERAL | DE_STRING | DE_TEMPORARY;
    result->declaredLength = result->currentLength = static_cast<int16_t>(ln + rn);
    uint8_t* to = result->inPlaceValue();
    setCountedLength(to, ln + rn);
    memcpy(to + 2, l + 2, static_cast<size_t>(ln));
    memcpy(to + 2 + ln, r + 2, static_cast<size_t>(rn));
    return pushOperand(reinterpret_cast<RpnWord>(result));
}

static int binaryOperator(int code, int words, const uint8_t** pc)
{
    if (code == TOK_ASSIGN)
        return assignOperator();
    if (code == TOK_ASSIGN_SUBSTRING)
        return substringAssign();
    if (code == TOK_CONCAT)
        return concatenate(words, pc);
    dictEntry *left, *right;
    if (int error = popOperands(&left, &right))
        return error;
    const uint8_t* leftData = left->dataPointer();
    const uint8_t* rightData = right->dataPointer();
    if (!leftData || !rightData)
        return ERR_NO_DATA;   // a function's own entry, outside a call of it
    double a = operandNumber(leftData), b = operandNumber(rightData);
    uint8_t* to;
    if (words == 0 && **pc == TOK_ASSIGN) {
        // An operator followed directly by an assignment writes into the target.
        ++*pc;
        dictEntry* target = topEntry();
        if (!target)
            return ERR_SYSTEM;
        to = target->dataPointer();
        if (!to)
            return ERR_NO_DATA;
    } else {
        dictEntry* result;
        int error = pushNumberResult(&result);
        if (error)
            return error;
        to = result->dataPointer();
    }
    double value;
    int error = arithmetic(code, a, b, &value);
    if (!error)
        storeNumber(to, value);
    return error;
}

// The list-match operator consumes its own words; true when it did.
static int comparisonOperator(int code, int words, const uint8_t** pc, bool* consumedWords)
{
    int kind;
    uint8_t *right, *left, *result;
    dictEntry* resultEntry;
    int mode = code < TOK_MUL_ASSIGN ? FETCH_NEW_RESULT : FETCH_IN_PLACE;
    int error = fetchOperands(2, mode, &kind, &right, &left, &result, &resultEntry);
    if (error)
        return error;
    if (code >= TOK_MUL_ASSIGN) {
        double value;
        if (code == OP_NOTHING)
            return 0;
        error = arithmetic(code, operandNumber(left), operandNumber(right), &value);
        if (!error)
            storeNumber(result, value);
        return error;
    }
    auto compare = [&](const uint8_t* r, bool string) {
        return string ? compareCounted(left, r, programCollatesAlternate()) : fuzzyCompare(operandNumber(left), operandNumber(r));
    };
    bool string = kind == 0;
    int c = compare(right, string);
    double value = 0;
    switch (code) {
    case TOK_GT: value = c > 0; break;
    case TOK_LT: value = c < 0; break;
    case TOK_GE: value = c >= 0; break;
    case TOK_LE: value = c <= 0; break;
    case TOK_NE: value = c != 0; break;
    case TOK_EQ: value = c == 0; break;
    case OP_LIST_MATCH: {
        int position = 1;
        int used = 0;
        while (c != 0 && used < words) {
            int z = static_cast<uint16_t>(fetchShort(*pc + 2 * used));
            ZV_ASSERT(z >= 256);
            used++;
            position++;
            c = compare(t.curpcb->dictEntryAt(z)->dataPointer(), string);
        }
        value = c == 0 ? position : 0;
        *pc += 2 * words;
        if (**pc == 0)
            ++*pc;
        *consumedWords = true;
        break;
    }
    default: break;
    }
    storeNumber(result, value);
    return 0;
}

// A descriptor of an element (count 1) or of a slice (count n) of an array.
static int pushElement(dictEntry* array, int32_t index, int16_t count, bool slice)
{
    // An array whose dimensioning failed has no elements to reach.
    if (!array->data)
        return ERR_SUBSCRIPT_RANGE;
    dictEntry* element = allocateWorkEntry(DICT_ENTRY_HEADER);
    if (!element)
        return ERR_WORK_STACK_FULL;
    element->flag = static_cast<uint8_t>((array->flag & DE_STRING) | DE_TEMPORARY | DE_ARRAY);
    element->currentLength = element->declaredLength = array->currentLength;
    if (slice) {
        element->setDimCount(1);
        element->currentDims[0] = count;
    }
    element->data = static_cast<uint8_t*>(array->data) + static_cast<int64_t>(index) * array->elementStorageSize();
    return pushOperand(reinterpret_cast<RpnWord>(element));
}

static int pushWord(int word)
{
    if (word >= DICT_BASE) {
        if (word - DICT_BASE >= t.curpcb->dict_lim)
            return ERR_SYSTEM;
        return pushOperand(reinterpret_cast<RpnWord>(t.curpcb->dictEntryAt(word)));
    }
    return pushOperand(smallOperand(word));
}

static int pushWords(const uint8_t** pc, int count)
{
    for (int i = 0; i < count; i++) {
        int error = pushWord(static_cast<uint16_t>(fetchShort(*pc)));
        *pc += 2;
        if (error)
            return error;
    }
    return 0;
}

static int operandWithDescriptor(int code, const uint8_t** pc)
{
    if (code == TOK_ARRAY_SHORT) {
        dictEntry* array = popEntry();
        if (!array)
            return ERR_SYSTEM;
        if (!array->isArray() || array->dimCount() != 1)
            return ERR_SUBSCRIPT_COUNT;
        int subscript = codeByteValue(**pc) - currentBase;
        int words = nextPointerCount(pc);
        if (subscript < 0 || subscript >= array->currentDims[0])
            return ERR_SUBSCRIPT_RANGE;
        int error = pushElement(array, subscript, 1, false);
        return error ? error : pushWords(pc, maxOf(words, 0));
    }
    int a = codeByteValue(**pc);
    int m = nextPointerCount(pc);
    if (m - 1 < 0)
        return ERR_BAD_OPERAND_CODE;
    int f = static_cast<uint16_t>(fetchShort(*pc));
    *pc += 2;
    int error = 0;
    switch (code) {
    case TOK_STRING_FUNCTION:
        // The substring form in front of a substring assignment names the
        // target: its three operands stay for the assignment.
        if (f == SUBSTRING_FUNCTION && codeByteValue((*pc)[2 * (m - 1)]) == TOK_ASSIGN_SUBSTRING)
            break;
        error = f == SUBSTRING_FUNCTION && a == 3 ? substringValue() : stringFunction(f, a);
        break;
    case TOK_NUMERIC_FUNCTION: error = numericFunction(f, a); break;
    case TOK_ARRAY_ELEMENT: {
        dictEntry* array = t.curpcb->dictEntryAt(f);
        if (!array->isArray() || array->dimCount() != a)
            return ERR_SUBSCRIPT_COUNT;
        if (rpnDepth() < a)
            return ERR_SYSTEM;
        rpnStack.next -= a * sizeof(RpnWord);
        int64_t linear = 0;
        for (int i = 0; i < a; i++) {
            RpnWord word;
            memcpy(&word, rpnStack.next + i * sizeof(RpnWord), sizeof(word));
            if (isSmallOperand(word))
                return ERR_SYSTEM;
            int index = toShortInt(operandNumber(reinterpret_cast<dictEntry*>(word)->dataPointer())) - currentBase;
            if (index < 0 || index >= array->currentDims[i])
                return ERR_SUBSCRIPT_RANGE;
            linear = index + array->currentDims[i] * linear;
        }
        error = pushElement(array, static_cast<int32_t>(linear), 1, false);
        break;
    }
    case TOK_ARRAY_REDIM: error = dimArray(f, a, t.curpcb->dictEntryPointer); break;
    case TOK_ARRAY_RANGE: {
        dictEntry* array = t.curpcb->dictEntryAt(f);
        if (a != 2 || !array->isArray() || array->dimCount() != 1)
            return ERR_SUBSCRIPT_COUNT;
        dictEntry* second = popEntry();
        dictEntry* first = popEntry();
        if (!first || !second)
            return ERR_SYSTEM;
        int i = toShortInt(operandNumber(first->dataPointer())) - currentBase;
        int j = toShortInt(operandNumber(second->dataPointer())) - currentBase;
        if (!(0 <= i && i <= j && j < array->currentDims[0]))
            return ERR_SUBSCRIPT_RANGE;
        error = pushElement(array, i, static_cast<int16_t>(j - i + 1), true);
        break;
    }
    case TOK_LIBRARY_FUNCTION: error = pushOperand(smallOperand(f)); break;
    default: break;
    }
    return error ? error : pushWords(pc, m - 1);
}

// Skips the rest of a conditional AND/OR's right-hand side; pc is left at the
// token where evaluation goes on.
static void skipShortCircuit(int code, const uint8_t** pc)
{
    int level = 0;
    for (;;) {
        const uint8_t* at = *pc;
        int c = codeByteValue(*at);
        if (*at == 0)
            return;
        if (c == TOK_CHAIN_END && level == 0) {
            bool oldForm = t.curpcb->formatNumber <= 30;
            const uint8_t* after = at + 1;
            if (!(oldForm && codeByteValue(after[0]) == TOK_ASSIGN && codeByteValue(after[3]) == ST_IF))
                return;
            int k = nextPointerCount(pc);
            *pc += 2 * maxOf(k, 0);
            k = nextPointerCount(pc);   // the token after it is passed unexamined
            *pc += 2 * maxOf(k, 0);
            continue;
        }
        if (c == TOK_OR && code == TOK_AND && level == 0)
            return;
        if (c == TOK_CHAIN_START)
            level++;
        else if (c == TOK_CHAIN_END)
            level--;
        int k = nextPointerCount(pc);
        *pc += 2 * maxOf(k, 0);
    }
}

// A short-circuit skips the token's own words (the right-hand side's first
// operands) too; consumedWords tells the loop not to push them.
static int unaryOperator(int code, int words, const uint8_t** pc, bool* consumedWords)
{
    if (code == TOK_AND || code == TOK_OR) {
        dictEntry* value = popEntry();
        if (!value)
            return ERR_SYSTEM;
        bool truth = fuzzyCompare(operandNumber(value->dataPointer()), 0) != 0;
        if ((code == TOK_AND) == truth)
            return 0;
        int error = pushOperand(reinterpret_cast<RpnWord>(value));
        if (!error) {
            *pc += 2 * words;
            *consumedWords = true;
            skipShortCircuit(code, pc);
        }
        return error;
    }
    if (code >= TOK_CHAIN_START)
        return 0;
    int kind;
    uint8_t *right, *left, *result;
    dictEntry* resultEntry;
    int error = fetchOperands(1, FETCH_NEW_RESULT, &kind, &right, &left, &result, &resultEntry);
    if (error)
        return error;
    double x = operandNumber(right), value = 0;
    switch (code) {
    case TOK_NOT: case TOK_COMPLEMENT: value = (x > -fuzzEpsilon && x < fuzzEpsilon) ? 1 : 0; break;
    case TOK_NEGATE: value = 0 - x; break;
    case TOK_ABS: value = x >= 0 ? x : 0 - x; break;
    case TOK_INT: value = floor(x + fuzzEpsilon); break;
    case TOK_SGN: value = fuzzyCompare(x, 0); break;
    default: break;
    }
    storeNumber(result, value);
    return 0;
}

// ---- the loop ---------------------------------------------------------------------------


// Reloads what the loop keeps of the current program.
static void takeProgramSettings(pcb* program)
{
    currentBase = program->optionBytes[0] ? 1 : 0;
    char group = program->optionBytes[3] ? '.' : ',';
    char point = program->optionBytes[3] ? ',' : '.';
    if (group != fieldsconfig.thousandsSeparator || point != fieldsconfig.decimalPoint
        || currentBase != fieldsconfig.arrayBase) {
        fieldsconfig.thousandsSeparator = group;
        fieldsconfig.decimalPoint = point;
        fieldsconfig.arrayBase = currentBase;
        remoteSetFieldsConfig();
    }
    currentOnTable = program->onTable;
}

static void checkDataPosition(pcb* program)
{
    if (program->dataOffset == 0)
        return;
    int16_t line = program->dataLine, offset = program->dataOffset;
    program->dataOffset = 0;
    if (findNextDataLine()) {
        if (program->dataLine == line)
            program->dataOffset = offset;
    } else {
        program->dataLine = line;
        program->dataOffset = 0;
    }
}

static FlowResult runStatement(RunState& s);

// What FILE(n), FILENUM and the error texts report after an I/O statement
// failed on a unit: 10 for an end of file, 20 for any other error, one more
// for the statements that write.
static void noteFailedIo(ufcb* unit, int statement, int error)
{
    currentFileNumber = unit->ufnbr;
    const char* name = unit->uffcb ? unit->uffcb->fileName : "";
    snprintf(lastIoFileName, sizeof lastIoFileName, "%s", name);
    if (error == ERR_RECORD_LOCKED || error == ERR_FILE_IN_USE)
        snprintf(lockedFileName, sizeof lockedFileName, "%s", name);
    bool writes = statement == ST_WRITE || statement == ST_REWRITE || statement == ST_PRINT || statement == ST_DELETE;
    unit->ufstatus = static_cast<uint8_t>((error == ERR_END_OF_FILE || error == ERR_DATA_EXHAUSTED ? 10 : 20) + (writes ? 1 : 0));
}

// Every clause starts with the RPN stack empty. A clause that left words
// behind (object code from a damaged file whose words its statement does not
// take) stops the run with a system error.
static bool rpnStackEmpty()
{
    if (rpnStack.next == rpnStack.base)
        return true;
    rpnStack.next = rpnStack.base;
    currentError = ERR_SYSTEM;
    return false;
}

// Whether the checks made before each clause and at each line start have
// nothing to do for program: no stepping by clause, no profile, no stop
// just taken, no break points, watches or DISPLAY requests, no listing of
// the lines run, no stop at the first line and no clause limit. Only what
// runs outside the decoded clauses (statements, the error path, the
// keyboard poll, the trace) can change that, so the loop asks again after
// each of them.
static bool runIsQuiet(const pcb* program)
{
    return !(stepMode & (STEP_CLAUSE | STEP_CLAUSE_TOP)) && !profilerMode && !justStopped && !program->lineStops
           && !program->variableStops && !program->displayVariables && !(runFlags & RUN_LIST_LABELS)
           && !program->stopAtLine && clauseLimit < 0;
}

static FlowResult walkClause(RunState& s, decoded::DecodedClause& d);

// Where a quiet stretch of the run hands back to the loop.
enum QuietEnd {
    QUIET_AT_LINE,   // a line start the loop's own checks must take: s.nextLine
    QUIET_WALK,      // the clause at s.pc is not decoded: the walk runs it
    QUIET_POLLED,    // a line start taken up to its keyboard poll, which found
                     // a key or left the run no longer quiet
};

// The run flags a line start acts on.
const uint8_t LINE_START_FLAGS = RUN_ATTENTION | RUN_TRACE | RUN_TO_PRINTER | RUN_HOOK;

// The keyboard poll of a quiet line start of program. True when the run
// must leave the stretch: the poll found a key (*polledKey), set a run flag
// a line start acts on, or left the run no longer quiet.
[[gnu::noinline]] static bool pollQuietLine(const pcb* program, int* polledKey)
{
    *polledKey = remoteKeyboard(KEYBOARD_POLL_CONDITIONS, 0);
    return *polledKey > 0 || (runFlags & LINE_START_FLAGS) || !runIsQuiet(program);
}

// Takes the line start at s.nextLine as the loop takes it when the run is
// quiet, passing over a line flagged 0x80, polling the keyboard when the
// count comes to it: QUIET_AT_LINE, with nothing of the line start done,
// when the loop's own checks must take it (a line at or beyond lineLimit,
// which is 0 while the run flags a line start acts on are set);
// QUIET_POLLED with *polledKey when the poll found a key, set such a run
// flag or left the run no longer quiet; QUIET_WALK (the run goes on
// quietly) otherwise (serial then the current codeSerial).
[[gnu::always_inline]] static inline QuietEnd startQuietLine(RunState& s, int& counter, uint32_t lineLimit,
                                                              uint32_t& serial, int* polledKey)
{
    int32_t numberAndFlags;
    do {
        int16_t next = s.nextLine;
        // A negative line (the end of the chain) compares as beyond the limit.
        if (static_cast<uint32_t>(static_cast<int32_t>(next)) >= lineLimit)
            return QUIET_AT_LINE;
        enterLine(s, next);
        s.pc = s.code;
        numberAndFlags = s.program->lineptr[next].numberAndFlags;
    } while (numberAndFlags < 0);
    if (int32_t number = numberAndFlags & 0xFFFFFF)
        profileSampleLine = number;
    if (counter != 0) {
        counter--;
        return QUIET_WALK;
    }
    counter = breakInterval;
    bool leave = pollQuietLine(s.program, polledKey);
    serial = codeSerial;
    return leave ? QUIET_POLLED : QUIET_WALK;
}

// How a chain of decoded clauses ends.
enum ChainEnd {
    CHAIN_AT,          // on with the clause or line start at s.pc
    CHAIN_WALK,        // the clause at s.pc is the walk's, nothing of it done
    CHAIN_NEXT_LINE,   // on with the line start at s.nextLine
    CHAIN_POLLED,      // a line start taken up to its keyboard poll, which
                       // found a key or left the run no longer quiet
};

// Runs decoded clauses from previous, the clause at s.pc in line s.line, and
// on from each to the next along the way kept for it (Successor), while each
// is a numeric assignment, a NEXT or a string clause the decoded form runs:
// the run position is the clause and its line alone, s is made up when the
// chain ends. The line starts on a way count down to the keyboard poll,
// which is taken when its turn comes at a way's last line start. A clause of
// another kind ends the chain and runs as runDecoded runs it. CHAIN_AT: s is
// where the last clause run left the run (its way found for the next time
// when there was none), or at a clause after the poll; CHAIN_POLLED: s is
// at the line start that polled. previous is the last clause taken,
// errorPosition the last clause run.
template <bool ROOMY>
[[gnu::always_inline]] static inline ChainEnd runChain(RunState& s, decoded::DecodedClause*& previous, int& pollCount,
                                                       uint32_t& serial, int* polledKey)
{
    using namespace decoded;
    DecodedClause* d = previous;
    pcb* program = s.program;
    int counter = pollCount;
    int16_t line = s.line;
    ChainEnd end;
    for (;;) {
        const Successor* way;
        const uint8_t* resume = nullptr;
        if (d->kind == DECODED_KIND_LET) {
            if (!runLet<ROOMY>(*d, program)) {
                end = CHAIN_WALK;
                break;
            }
            way = &d->after;
        } else if (d->kind == DECODED_KIND_NEXT) {
            NextStep step = stepNext<ROOMY>(*d, program, &resume);
            if (step == NEXT_WALK) {
                end = CHAIN_WALK;
                break;
            }
            way = step == NEXT_FINISHED ? &d->after : &d->back;
        } else {
            bool done;
            switch (d->kind) {
            case DECODED_KIND_SUBSTRING_LET: done = runSubstringLet(*d, program); break;
            case DECODED_KIND_SUBSTRING_ASSIGN: done = runSubstringAssign(*d, program); break;
            case DECODED_KIND_APPEND: done = runAppend(*d, program); break;
            default: {
                // Any other clause runs as the loop runs it, from its position.
                enterLine(s, line);
                s.pc = d->at;
                previous = d;
                pollCount = counter;
                RunState other = s;
                DecodedRun r = runDecoded(d, other);
                s = other;
                return r == DECODED_AT ? CHAIN_AT : r == DECODED_WALK ? CHAIN_WALK : CHAIN_NEXT_LINE;
            }
            }
            if (!done) {
                end = CHAIN_WALK;
                break;
            }
            way = &d->after;
        }
        DecodedClause* next = way->clause;
        int starts = way->lineStarts;
        if (next->stamp != way->stamp || starts > counter + 1) {
            // The loop takes the line starts from where d left the run.
            bool back = way == &d->back;
            int16_t leftIn = back ? d->forLine : line;
            const uint8_t* pc = back ? resume : d->end;
            if (next->stamp != way->stamp)
                findSuccessor(d, back ? &DecodedClause::back : &DecodedClause::after, program, leftIn, pc);
            enterLine(s, leftIn);
            s.pc = pc;
            previous = d;
            pollCount = counter;
            return CHAIN_AT;
        }
        if (way->sample)
            profileSampleLine = way->sample;
        line = way->line;
        counter -= starts;
        if (counter < 0) {
            // The poll's turn: at the way's last line start, the start of
            // the next clause's line.
            counter = breakInterval;
            bool leave = pollQuietLine(program, polledKey);
            serial = codeSerial;
            if (leave || next->serial != serial) {
                enterLine(s, line);
                s.pc = next->at;
                previous = d;
                pollCount = counter;
                return leave ? CHAIN_POLLED : CHAIN_AT;
            }
        }
        errorPosition = next->at;
        d = next;
    }
    enterLine(s, line);
    s.pc = d->at;
    previous = d;
    pollCount = counter;
    return end;
}

// Runs decoded clauses and the line starts between them while the run is
// quiet (runIsQuiet) and a line start has nothing to do but note its number,
// count down to the next keyboard poll and poll: the same steps the loop
// takes, with the position kept in registers. Returns as soon as anything
// else is due: a key the poll found, a run no longer quiet after the poll,
// a line start under a trace or the attention flag, the end of the line
// chain or a line beyond the program (nothing of that line start done), a
// clause the walk must run (nothing of it done).
template <bool ROOMY>
static QuietEnd runQuietlyWith(RunState& state, decoded::DecodedClause*& previousClause, int& pollCount,
                               int* polledKey)
{
    RunState s = state;
    decoded::DecodedClause* previous = previousClause;
    int counter = pollCount;
    // Only statements and the poll change these.
    uint32_t serial = codeSerial;
    const uint32_t lineLimit = (runFlags & LINE_START_FLAGS) ? 0 : static_cast<uint32_t>(maxOf(s.program->lineCount, 0));
    QuietEnd end;
    for (;;) {
        if (s.pc < s.end && *s.pc < 0x40) {
            errorPosition = s.pc;
            decoded::DecodedClause* d = decoded::findFollowing(previous, s.pc, serial);
            previous = d;
            // The ways between clauses take line starts: not while a line
            // start must go back to the loop's own checks.
            if (lineLimit != 0 && (d->kind == decoded::DECODED_KIND_LET || d->kind == decoded::DECODED_KIND_NEXT)) {
                ChainEnd c = runChain<ROOMY>(s, previous, counter, serial, polledKey);
                if (c == CHAIN_AT)
                    continue;
                if (c == CHAIN_POLLED) {
                    end = QUIET_POLLED;
                    break;
                }
                if (c == CHAIN_WALK) {
                    matOperation = 0;
                    end = QUIET_WALK;
                    break;
                }
            } else {
                RunState other = s;
                decoded::DecodedRun r = decoded::runDecoded(d, other);
                s = other;
                if (r == decoded::DECODED_AT)
                    continue;
                if (r == decoded::DECODED_WALK) {
                    matOperation = 0;
                    end = QUIET_WALK;
                    break;
                }
            }
        }
        end = startQuietLine(s, counter, lineLimit, serial, polledKey);
        if (end != QUIET_WALK)
            break;
    }
    state = s;
    previousClause = previous;
    pollCount = counter;
    return end;
}

[[gnu::noinline]] static QuietEnd runQuietly(RunState& state, decoded::DecodedClause*& previousClause,
                                             int& pollCount, int* polledKey)
{
    // Only the walk takes temporaries: the work stack stays empty until the
    // stretch ends.
    workStack.next = workStack.base;
    if (decoded::stacksRoomy())
        return runQuietlyWith<true>(state, previousClause, pollCount, polledKey);
    return runQuietlyWith<false>(state, previousClause, pollCount, polledKey);
}

// Runs the clause at s.pc (its count byte): operands, operators, statement.
static FlowResult runClause(RunState& s)
{
    if (!rpnStackEmpty())
        return FLOW_SYSTEM_ERROR;
    // Below 0 the step has returned out of the level it was given at: the
    // caller's next clause is the one the step stops at.
    if ((stepMode & STEP_CLAUSE) || ((stepMode & STEP_CLAUSE_TOP) && stepDepth <= 0)) {
        if (stepMode & STEP_ARMED) {
            runFlags |= RUN_ATTENTION;
            setRunStatus(RUNSTAT_STEP);
            clearStepMode();
            return FLOW_LEAVE;
        }
        stepMode |= STEP_ARMED;
    }
    linetbl* entry = &s.program->lineptr[s.line];
    // Without a profile, a stop just taken, break points, watches or a
    // listing of the lines run, the break check only notes the line.
    if (!profilerMode && !justStopped && !s.program->lineStops && !s.program->variableStops
        && !s.program->displayVariables && !(runFlags & RUN_LIST_LABELS)) {
        if (int32_t number = entry->lineNumber())
            profileSampleLine = number;
    } else if (checkBreakPoints(entry, static_cast<int>(s.pc - s.code))) {
        runFlags |= RUN_ATTENTION;
        setRunStatus(RUNSTAT_STEP);
        return FLOW_LEAVE;
    }
    workStack.next = workStack.base;
    errorPosition = s.pc;
    matOperation = 0;
    decoded::DecodedClause* d = decoded::findDecoded(s.pc);
    switch (decoded::runDecoded(d, s)) {
    case decoded::DECODED_AT: return FLOW_AT;
    case decoded::DECODED_NEXT_LINE: return FLOW_NEXT_LINE;
    default: break;
    }
    return walkClause(s, *d);
}

// Whether the clause at clause has a target list: an expression (where a
// substring can stand) and a statement that receives values, within its
// line (before end).
static bool hasTargetList(const uint8_t* clause, const uint8_t* end)
{
    const uint8_t* pc = clause;
    bool expression;
    int count = readClauseCount(&pc, &expression);
    if (!expression)
        return false;
    pc += 2 * count;
    while (pc < end && *pc != 0) {
        int k = nextPointerCount(&pc);
        if (k < 0)
            return false;
        pc += 2 * k;
    }
    pc++;
    return pc < end && statementReceivesValues(codeByteValue(*pc));
}

// Opens the target list of the clause at s.pc when it has one; d, its
// decoded form, keeps whether it has for the walks that follow.
[[gnu::noinline]] static void takeTargetList(const RunState& s, decoded::DecodedClause& d)
{
    ZV_ASSERT(d.at == s.pc);
    if (d.targets == decoded::TARGETS_UNREAD)
        d.targets = hasTargetList(s.pc, s.end) ? decoded::TARGETS_LIST : decoded::TARGETS_NONE;
    if (d.targets == decoded::TARGETS_LIST)
        openTargetList();
}

// Runs the clause at s.pc through the token walk; d is its decoded form. A
// clause whose statement receives values opens its target list first.
static FlowResult walkClause(RunState& s, decoded::DecodedClause& d)
{
    if (d.targets != decoded::TARGETS_NONE)
        takeTargetList(s, d);
    const uint8_t* pc = s.pc;
    bool expression;
    int count = readClauseCount(&pc, &expression);
    int error = pushWords(&pc, count);
    if (error) {
        currentError = error;
        return error == ERR_SYSTEM ? FLOW_SYSTEM_ERROR : FLOW_ERROR;
    }
    if (!expression) {
        s.pc = pc;
        return runStatement(s);
    }
    s.pc = pc;
    return continueExpression(s);
}

FlowResult continueExpression(RunState& s)
{
    const uint8_t* pc = s.pc;
    int error = 0;
    for (;;) {
        if (*pc == 0) {
            pc++;
            break;
        }
        int code = codeByteValue(*pc);
        const uint8_t* tokenAt = pc;
        int k = nextPointerCount(&pc);
        if (k < 0) {
            currentError = ERR_BAD_OPERATOR;
            return FLOW_SYSTEM_ERROR;
        }
        // MAT's operation code is the expression's last token: the statement
        // applies it to whole arrays.
        if (k == 0 && *pc == 0 && codeByteValue(pc[1]) == ST_MAT && codeBytePointerBits(*tokenAt) == 0) {
            matOperation = code;
            continue;
        }
        if (code == TOK_USER_FUNCTION && k == 0) {
            s.pc = pc;
            return callFunction(s);
        }
        bool consumed = false;
        if (code < 16)
            error = binaryOperator(code, k, &pc);
        else if (code < 32)
            error = comparisonOperator(code, k, &pc, &consumed);
        else if (code < 48)
            error = code == TOK_ARRAY_SHORT || k == 0 ? operandWithDescriptor(code, &pc) : ERR_BAD_OPERAND_CODE;
        else
            error = unaryOperator(code, k, &pc, &consumed);
        bool listMatch = consumed && code == OP_LIST_MATCH;
        if (!error && !consumed)
            error = pushWords(&pc, k);
        if (error) {
            currentError = error;
            bool system = error == ERR_SYSTEM || error == ERR_BAD_OPERATOR || error == ERR_BAD_OPERAND_CODE;
            return system ? FLOW_SYSTEM_ERROR : FLOW_ERROR;
        }
        if (listMatch)
            break;
    }
    s.pc = pc;
    return runStatement(s);
}

// The statement of the clause, at s.pc.
static FlowResult runStatement(RunState& s)
{
    const uint8_t* pc = s.pc;
    int token = *pc;
    int code = codeByteValue(token);
    if (code < 16) {
        int result = executePrimitive(pc, token);
        if (result == -1) {
            currentError = 0;
            setRunStatus(RUNSTAT_PAUSE);
            s.pc = skipToClauseEnd(pc);
            return FLOW_LEAVE;
        }
        if (result) {
            currentError = result;
            return FLOW_ERROR;
        }
        return FLOW_DONE;
    }
    if (code < 32) {
        // A statement that fails before it takes its unit leaves no status
        // in the unit of an earlier statement.
        lastIoUnit = nullptr;
        int result = executeIoStatement(pc, token);
        currentIoUnit = nullptr;
        if (result) {
            if (lastIoUnit)
                noteFailedIo(lastIoUnit, code, result);
            currentError = result;
            return FLOW_ERROR;
        }
        return FLOW_DONE;
    }
    return executeFlowStatement(s, pc);
}

// Saves the run position in the program and hands back to the action loop.
static int leaveInterpreter(RunState& s)
{
    pcb* program = t.curpcb ? t.curpcb : s.program;
    // The trace of this run reaches its output before command mode (or the
    // next run) writes there.
    endTraceLine();
    bool ended = mainActionCode == MAIN_GO_END;
    program->currentClause = ended || !s.code ? 0 : static_cast<int16_t>(s.pc - s.code);
    program->nextLineIndex = s.nextLine;
    program->currentLine = ended ? 0 : s.line;
    // A stop just taken is noted where the run stands; an immediate statement
    // run at the prompt afterwards leaves the note as it is.
    if (justStopped && !justStoppedAt.program)
        justStoppedAt = StopPosition{program, program->currentLine, program->currentClause};
    rpnStack.next = rpnStack.base;
    workStack.next = workStack.base;
    mainActionCode = MAIN_COMMAND;
    return 0;
}

// The line chain has run out: -1 is a jump to no line, -2 the end of the program.
static FlowResult endOfChain(RunState& s)
{
    if (s.nextLine == -1) {
        currentError = ERR_NO_SUCH_LINE;
        return FLOW_ERROR;
    }
    if (s.nextLine == -2) {
        int error = endProgramRun(endCloseMode, errorPosition);
        endCloseMode = 1;
        if (error)
            return runSystemErrorPath(s, error);
    }
    setRunStatus(RUNSTAT_READY);
    return FLOW_LEAVE;
}

int executeProgram()
{
    pcb* program = t.curpcb;
    if (!program || !program->lineptr) {
        setRunStatus(RUNSTAT_READY);
        mainActionCode = MAIN_COMMAND;
        return 0;
    }
    codeSerial++;
    RunState s = {program, 0, -2, nullptr, nullptr, nullptr};
    takeProgramSettings(program);
    checkDataPosition(program);
    int pollCounter = 0;
    bool quiet = false;
    // The decoded clause run last (at first one that stands for none).
    decoded::DecodedClause none;
    decoded::DecodedClause* previous = &none;
    int polledKey = 0;
    enum { AT_LINE, LINE_POLLED, AT_CLAUSE, IN_EXPRESSION, AFTER_CLAUSE, SKIP_CLAUSE, ERROR_PATH, SYSTEM_ERROR, ERROR_EXIT, LEAVE } phase;

    if (mainActionCode == MAIN_GO_END) {
        s.nextLine = -2;
        phase = AT_LINE;
    } else if (mainActionCode == MAIN_RUN) {
        s.nextLine = program->currentLine;
        phase = AT_LINE;
    } else if (program->currentLine < 0 || program->currentLine >= program->lineCount) {
        s.nextLine = -2;
        phase = AT_LINE;
    } else {
        enterLine(s, program->currentLine);
        s.pc = s.code + program->currentClause;
        if (program->executeMark < 0) {
            errorPosition = s.code + (-program->executeMark - 1);
            program->executeMark = 0;
            currentError = program->onTable[ON_ERR_SLOT];
            s.pc = errorPosition;
            phase = ERROR_PATH;
        } else {
            phase = s.code ? AT_CLAUSE : AT_LINE;
        }
    }

    for (;;) {
        FlowResult r = FLOW_DONE;
        switch (phase) {
        case AT_LINE: {
            if (s.nextLine < 0) {
                r = endOfChain(s);
                break;
            }
            if (s.nextLine >= program->lineCount) {
                currentError = ERR_NO_SUCH_LINE;
                phase = ERROR_PATH;
                continue;
            }
            enterLine(s, s.nextLine);
            s.pc = s.code;
            linetbl* entry = &program->lineptr[s.line];
            if (entry->lineFlags() & 0x80)
                continue;
            if (quiet) {
                if (int32_t number = entry->lineNumber())
                    profileSampleLine = number;
            } else if (program->stopAtLine && s.line == program->firstLine) {
                sendBeginBreak();
                runFlags |= RUN_ATTENTION;
                setRunStatus(RUNSTAT_STEP);
                r = FLOW_LEAVE;
                break;
            }
            if (pollCounter == 0) {
                pollCounter = breakInterval;
                quiet = false;
                polledKey = remoteKeyboard(KEYBOARD_POLL_CONDITIONS, 0);
            } else {
                pollCounter--;
                polledKey = 0;
            }
            [[fallthrough]];
        }
        case LINE_POLLED: {
            // The line start is taken up to the keyboard poll, which found
            // polledKey.
            if (polledKey > 0) {
                const uint8_t* position = s.pc;
                int16_t next = s.nextLine;
                OnConditionAction answer = handleOnCondition(&position, polledKey, &next, s.line);
                if (answer == ONCOND_LEAVE) {
                    r = FLOW_LEAVE;
                    break;
                }
                if (answer == ONCOND_ERROR_EXIT) {
                    errorPosition = position;
                    phase = ERROR_PATH;
                    continue;
                }
                if (answer == ONCOND_ERROR_PATH) {
                    phase = ERROR_PATH;
                    continue;
                }
                if (answer == ONCOND_NEXT_LINE) {
                    s.nextLine = next;
                    phase = AT_LINE;
                    continue;
                }
            }
            int32_t number = program->lineptr[s.line].lineNumber();
            if ((runFlags & LINE_START_FLAGS) && number != 0) {
                quiet = false;
                if (traceLine(number, s.line)) {
                    r = FLOW_LEAVE;
                    break;
                }
            }
            phase = AT_CLAUSE;
            continue;
        }
        case AT_CLAUSE:
            if (s.pc >= s.end || *s.pc >= 0x40) {
                phase = AT_LINE;
                continue;
            }
            if (quiet || (quiet = runIsQuiet(program))) {
                // The per-clause checks have nothing to do: decoded clauses
                // run straight on; any other clause takes the walk.
                QuietEnd end = runQuietly(s, previous, pollCounter, &polledKey);
                if (end == QUIET_AT_LINE) {
                    phase = AT_LINE;
                    continue;
                }
                quiet = false;
                if (end == QUIET_POLLED) {
                    phase = LINE_POLLED;
                    continue;
                }
                r = rpnStackEmpty() ? walkClause(s, *previous) : FLOW_SYSTEM_ERROR;
                break;
            }
            if (clauseLimit >= 0 && clauseLimit-- == 0) {
                setRunStatus(RUNSTAT_ATTN);
                r = FLOW_LEAVE;
                break;
            }
            r = runClause(s);
            break;
        case ERROR_PATH:
            quiet = false;
            r = runErrorPath(s);
            break;
        case IN_EXPRESSION:
            quiet = false;
            r = continueExpression(s);
            break;
        default:
            break;
        }
        program = t.curpcb;
        s.program = program;
        switch (r) {
        case FLOW_DONE: s.pc = skipToClauseEnd(s.pc); phase = AT_CLAUSE; break;
        case FLOW_AT: phase = AT_CLAUSE; break;
        case FLOW_EXPRESSION: phase = IN_EXPRESSION; break;
        case FLOW_SKIP_AT: s.pc = skipToClauseEnd(statementTokenOf(s.pc)); phase = AT_CLAUSE; break;
        case FLOW_SKIP_REST: s.pc = skipToClauseEnd(s.pc); phase = AT_CLAUSE; break;
        case FLOW_NEXT_LINE: phase = AT_LINE; break;
        case FLOW_ERROR: phase = ERROR_PATH; break;
        case FLOW_SYSTEM_ERROR:
            if (runSystemErrorPath(s, currentError) == FLOW_LEAVE)
                return leaveInterpreter(s);
            break;
        case FLOW_LEAVE: return leaveInterpreter(s);
        }
    }
}

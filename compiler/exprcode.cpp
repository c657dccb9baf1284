// exprcode.cpp - what both expression compilers share: writing words and
// tokens, the operator stack, names and built-in function signatures.
#include <cstring>

#include "compiler/builtins.h"
#include "compiler/expression.h"
#include "compiler/keywords.h"
#include "compiler/objcode.h"
#include "compiler/runstatus.h"
#include "compiler/work.h"
#include "core/basic.h"
#include "core/config.h"
#include "core/dictentry.h"
#include "core/errors.h"

static uint8_t* codeLimit()
{
    CommandWork* work = commandWork;
    return work->codeLimit ? work->codeLimit : work->clause + CLAUSE_BUFFER_SIZE;
}

int emitWord(uint8_t** writeCursor, int word)
{
    if (*writeCursor + 2 > codeLimit())
        return -ERR_EXPRESSION_TOO_COMPLEX;
    storeShort(*writeCursor, word);
    *writeCursor += 2;
    return 0;
}

int emitToken(uint8_t** writeCursor, uint8_t** tokenCursor, int code)
{
    // Closing the previous token may insert a count byte.
    if (*writeCursor + 2 > codeLimit())
        return -ERR_EXPRESSION_TOO_COMPLEX;
    int result = packPointerCount(tokenCursor, writeCursor);
    if (result < 0)
        return result;
    **writeCursor = static_cast<uint8_t>(code);
    (*writeCursor)++;
    return 0;
}

int emitReference(uint8_t** writeCursor, uint8_t** tokenCursor, int token, int count, int word)
{
    int result = emitToken(writeCursor, tokenCursor, token);
    if (result == 0)
        result = emitToken(writeCursor, tokenCursor, count);
    if (result == 0)
        result = emitWord(writeCursor, word);
    return result;
}

int pushOperatorByte(uint8_t*& top, int value)
{
    if (top >= commandWork->opr + OPERATOR_STACK_SIZE)
        return -ERR_EXPRESSION_TOO_COMPLEX;
    *top++ = static_cast<uint8_t>(value);
    return 0;
}

int popOperatorByte(uint8_t*& top)
{
    uint8_t* opx = top - 1;
    CommandWork* wk = commandWork;
    ZV_ASSERT(opx >= wk->opr);
    top = opx;
    return *opx;
}

static int precedence(int op)
{
    return operatorPrecedenceTable[op & 0x3F];
}

int pushOperator(uint8_t*& top, uint8_t** writeCursor, uint8_t** tokenCursor, int op)
{
    int strength = precedence(op);
    while (precedence(top[-1]) >= strength && !(strength == 13 && precedence(top[-1]) == 13)) {
        int result = emitToken(writeCursor, tokenCursor, popOperatorByte(top));
        if (result < 0)
            return result;
    }
    if (strength == 4)
        return emitToken(writeCursor, tokenCursor, op);
    return pushOperatorByte(top, op);
}

int identifierLength(const char* s)
{
    if (!isIdentifierStart(static_cast<unsigned char>(*s)))
        return 0;
    int n = 1;
    while (isIdentifierChar(static_cast<unsigned char>(s[n])))
        n++;
    return n;
}

bool takeMatPrefix(const ExpressionModes& modes, const char*& s)
{
    if (strncmp(s, "MAT ", 4) != 0 || !(modes.arrayArgument || modes.ioList))
        return false;
    s += 4;
    return true;
}

void takeName(const char*& s, int length, char* name)
{
    memcpy(name, s, static_cast<size_t>(length));
    name[length] = 0;
    s += length;
}

bool arrayExists(const char* name, int length)
{
    uint8_t dictName[MAT_PREFIX_LENGTH + MAX_NAME_LENGTH + 2];
    if (length > MAX_NAME_LENGTH + 1)
        return false;
    memcpy(dictName, "MAT ", MAT_PREFIX_LENGTH);
    memcpy(dictName + MAT_PREFIX_LENGTH, name, length);
    int index;
    dictEntry* entry;
    return findDictEntry(true, dictName, MAT_PREFIX_LENGTH + length, 0, 0, nullptr, 0, &index, &entry);
}

int functionReference(const char* name, int length, bool userFunction, bool string, int code, bool library,
                      int* token, int* word)
{
    *token = string ? TOK_STRING_FUNCTION : TOK_NUMERIC_FUNCTION;
    *word = code;
    if (!userFunction)
        return 0;
    int index = resolveVariable(name, length, false, string, true);
    if (index < 0)
        return index;
    *token = library ? TOK_LIBRARY_FUNCTION : TOK_USER_FUNCTION;
    *word = index;
    return 0;
}

int resolveVariable(const char* name, int length, bool array, bool string, bool function)
{
    CommandWork* work = commandWork;
    uint8_t dictName[MAT_PREFIX_LENGTH + MAX_NAME_LENGTH + 2];
    int n = 0;
    if (array && !function) {
        memcpy(dictName, "MAT ", MAT_PREFIX_LENGTH);
        n = MAT_PREFIX_LENGTH;
    }
    if (length > MAX_NAME_LENGTH + 1)
        return -ERR_SYNTAX;
    memcpy(dictName + n, name, length);
    n += length;
    int index;
    dictEntry* entry;
    if (findDictEntry(true, dictName, n, 0, 0, nullptr, 0, &index, &entry))
        return index;
    if (dimOnly && work->lineNumber != 0)
        return -ERR_DIMONLY_NEW_NAME;
    bool implicitArray = array && !function;
    if (implicitArray && getCommandState() == COMMAND_INTERRUPTED)
        return -ERR_SYNTAX;   // an interrupted run keeps its arrays as they are
    bool stringScalar = string && !array && !function;
    entry = newPendingEntry(dictEntry::sizeFor(stringScalar, DEFAULT_STRING_LENGTH), dictName, n, &index);
    if (!entry)
        return -ERR_OUT_OF_MEMORY;
    if (string) {
        entry->setString(true);
        entry->declaredLength = entry->currentLength = DEFAULT_STRING_LENGTH;
        entry->roomLength = stringScalar ? DEFAULT_STRING_LENGTH : 0;
    }
    if (function) {
        entry->setFunction(true);
        entry->setDeclaredArray(true);
        markFunctionUse(t.curpcb, work);
    } else if (implicitArray) {
        entry->setImplicitArray();
        t.curpcb->stateFlags |= STATE_DIMS_CHANGED;
    }
    return index;
}

int hasArgumentList(const char* text, int open)
{
    int depth = 0;
    char quote = 0;
    for (const char* p = text + open; *p; p++) {
        if (quotedCharacter(quote, *p))
            continue;
        if (*p == '(') {
            depth++;
        } else if (*p == ')') {
            if (--depth == 0)
                return p[1] == '(' ? 1 : 0;
        } else if (*p == ',' && depth == 1) {
            return 1;
        }
    }
    return 0;
}

// ---- built-in function signatures --------------------------------------

int numericFunctionSignature(int count, int code, const int* kinds)
{
    const BuiltinFunction* row = builtinFunction(FUNCTION_NUMBER, code);
    return row && row->result == FUNCTION_NUMBER ? builtinArgumentsFit(*row, count, kinds) : -1;
}

int stringFunctionSignature(int count, int code, const int* kinds)
{
    const BuiltinFunction* row = builtinFunction(FUNCTION_STRING, code);
    return row && row->result == FUNCTION_STRING && row->form != FORM_INTERNAL ? builtinArgumentsFit(*row, count, kinds)
                                                                              : -1;
}

static const char* skipExpressionBlanks(const char* s)
{
    while (*s == ' ')
        s++;
    return s;
}

// Each argument is tried as a string expression first and taken as numeric
// when that does not end at "," or ")", or holds a comparison (whose value
// is a number).
static int compileArgumentList(const char* s, uint8_t*& top, uint8_t** wc, uint8_t** tc, int* count, int* kinds,
                               const ExpressionModes& modes)
{
    const char* p = s;
    *count = 0;
    for (;;) {
        p = skipExpressionBlanks(p);
        if (*count >= MAX_FUNCTION_ARGUMENTS)
            return -ERR_ARGUMENT_LIST;
        int kind = ARG_STRING;
        const ExpressionSnapshot before(wc, tc);
        bool compared = false;
        int used = compileStringPart(p - 2, top, wc, tc, nullptr, true, modes, &compared);
        // A string function whose arguments do not fit it fails the same way
        // when read as a number: compiling it again would double the work
        // with every level of nesting.
        if (used == -ERR_STRING_SYNTAX || used == -ERR_OUT_OF_MEMORY || used == -ERR_EXPRESSION_TOO_COMPLEX
            || used == -ERR_ARGUMENT_LIST)
            return used;
        const char* after = p + (used > 0 ? used : 0);
        after = skipExpressionBlanks(after);
        if (used <= 0 || compared || (*after != ',' && *after != ')')) {
            // Not a whole string argument ("S$ <> T$" is a number): what the
            // string reading wrote is taken back before the numeric one.
            before.restore();
            kind = ARG_NUMERIC;
            used = compileNumericPart(p - 2, top, wc, tc, nullptr, true, modes);
            if (used < 0)
                return used;
            after = skipExpressionBlanks(p + used);
        }
        kinds[(*count)++] = kind;
        p = after;
        if (*p == ',') {
            p++;
            continue;
        }
        if (*p == ')')
            return static_cast<int>(p + 1 - s);
        return -ERR_SYNTAX;
    }
}

// Argument lists that failed, remembered while the outermost list of an
// expression is compiled: the string reading of an argument and the numeric
// one that follows it both reach the lists nested inside it, so without this
// every level of nesting would double the work. A list fails the same way
// again when it starts at the same place under the same modes; running out
// of room or memory depends on what was written before, so is not kept.
namespace {

struct FailedList {
    const char* at;
    ExpressionModes modes;
    uint8_t workFlags;
    int error;
};

constexpr int MAX_FAILED_LISTS = 256;
FailedList failedLists[MAX_FAILED_LISTS];
int failedListCount = 0;
int argumentListDepth = 0;

}  // namespace

int compileFunctionArguments(const char* s, uint8_t*& top, uint8_t** wc, uint8_t** tc, int* count, int* kinds,
                             const ExpressionModes& modes)
{
    uint8_t workFlags = commandWork->workFlags;
    if (argumentListDepth == 0)
        failedListCount = 0;
    for (int i = 0; i < failedListCount; i++)
        if (failedLists[i].at == s && failedLists[i].modes == modes && failedLists[i].workFlags == workFlags)
            return failedLists[i].error;
    argumentListDepth++;
    int used = compileArgumentList(s, top, wc, tc, count, kinds, modes);
    argumentListDepth--;
    if (used < 0 && used != -ERR_EXPRESSION_TOO_COMPLEX && used != -ERR_OUT_OF_MEMORY
        && failedListCount < MAX_FAILED_LISTS)
        failedLists[failedListCount++] = FailedList{s, modes, workFlags, used};
    return used;
}

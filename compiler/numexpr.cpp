// numexpr.cpp - the numeric-expression compiler: literals, variables, array
// elements, functions, prefix and infix operators by precedence, AND/OR
// chains, one comparison per parenthesis level and assignments.
#include <cstdlib>
#include <cstring>

#include "compiler/expression.h"
#include "compiler/keywords.h"
#include "compiler/objcode.h"
#include "compiler/work.h"
#include "core/basic.h"
#include "core/dictentry.h"
#include "core/errors.h"

// Flags of one parenthesis level, saved under its group marker.
enum : uint8_t { LEVEL_CHAIN = 0x01, LEVEL_COMPARISON = 0x02, LEVEL_ASSIGNMENT = 0x04 };

#define MAX_INTEGER_DIGITS 15
#define MAX_FRACTION_DIGITS 9
#define MAX_EXPONENT 307

// The modes a failed attempt must give back to its caller.
struct SavedModes {
    int16_t comparisonSeen, operandSeen, arrayArgumentMode, ioListMode, stringOperandMode;

    explicit SavedModes(const CommandWork* w)
        : comparisonSeen(w->comparisonSeen), operandSeen(w->operandSeen), arrayArgumentMode(w->arrayArgumentMode),
          ioListMode(w->ioListMode), stringOperandMode(w->stringOperandMode) {}
    void restore(CommandWork* w) const
    {
        w->comparisonSeen = comparisonSeen;
        w->operandSeen = operandSeen;
        w->arrayArgumentMode = arrayArgumentMode;
        w->ioListMode = ioListMode;
        w->stringOperandMode = stringOperandMode;
    }
};

static const char* skipBlanksIn(const char* s)
{
    while (*s == ' ')
        s++;
    return s;
}

static bool isDigit(int c)
{
    return c >= '0' && c <= '9';
}

// Reads a numeric literal at s (an optional leading "-"); its length, or
// minus an error number.
static int parseNumericLiteral(const char* s, double* value)
{
    const char* p = s;
    if (*p == '-')
        p++;
    int digits = 0;
    while (isDigit(p[digits]))
        digits++;
    if (digits > MAX_INTEGER_DIGITS)
        return -ERR_SYNTAX;
    p += digits;
    int fraction = 0;
    if (*p == '.') {
        p++;
        while (isDigit(p[fraction]))
            fraction++;
        if (fraction > MAX_FRACTION_DIGITS)
            return -ERR_SYNTAX;
        p += fraction;
    }
    if (digits == 0 && fraction == 0)
        return -ERR_SYNTAX;
    if (*p == 'E') {
        const char* e = p + 1;
        if (*e == '+' || *e == '-')
            e++;
        if (isDigit(*e)) {
            int exponent = 0;
            while (isDigit(*e)) {
                exponent = minOf(exponent * 10 + (*e - '0'), 100000);
                e++;
            }
            if (exponent > MAX_EXPONENT)
                return -ERR_SYNTAX;
            p = e;
        }
    }
    char text[64];
    int length = static_cast<int>(p - s);
    if (length >= static_cast<int>(sizeof(text)))
        return -ERR_SYNTAX;
    memcpy(text, s, length);
    text[length] = 0;
    *value = strtod(text, nullptr);
    return length;
}

// The value of an expression that is one integer literal below 64, else -1.
static int constantSubscriptAt(const char* s, int* length)
{
    const char* p = skipBlanksIn(s);
    int value = 0;
    int digits = 0;
    while (isDigit(*p) && digits < 3) {
        value = value * 10 + (*p - '0');
        p++;
        digits++;
    }
    if (digits == 0 || value >= 64)
        return -1;
    p = skipBlanksIn(p);
    if (*p != ')' && *p != ',' && *p != 0)
        return -1;
    *length = static_cast<int>(p - s);
    return value;
}

// Writes the operators of the current level down to its marker (63 or an
// assignment marker 31, whose assignment follows), then the chain end.
static int closeLevel(uint8_t*& top, uint8_t** wc, uint8_t** tc, uint8_t* levelFlags)
{
    for (;;) {
        int op = top[-1];
        if (op == TOK_BOTTOM)
            break;
        popOperatorByte(top);
        if (op == TOK_GROUP_MARK) {
            if (*levelFlags & LEVEL_CHAIN) {
                int result = emitToken(wc, tc, TOK_CHAIN_END);
                if (result < 0)
                    return result;
                *levelFlags &= static_cast<uint8_t>(~LEVEL_CHAIN);
            }
            continue;
        }
        int result = emitToken(wc, tc, op);
        if (result < 0)
            return result;
    }
    if (*levelFlags & LEVEL_CHAIN) {
        *levelFlags &= static_cast<uint8_t>(~LEVEL_CHAIN);
        return emitToken(wc, tc, TOK_CHAIN_END);
    }
    return 0;
}


// Compiles the subscripts of an array after its "(" at s and writes the
// element reference to the array at index.
static int compileSubscripts(const char* s, uint8_t*& top, uint8_t** wc, uint8_t** tc, int index, bool single)
{
    CommandWork* work = commandWork;
    const char* p = s;
    int count = 0;
    bool range = false;
    for (;;) {
        if (count >= MAX_DIMENSIONS)
            return -ERR_SYNTAX;
        int constant = -1;
        int used;
        if (single && count == 0 && !work->declarationMode && !work->redimensionMode
            && (constant = constantSubscriptAt(p, &used)) >= 0) {
            // One small constant subscript: the short form carries it in a byte.
        } else {
            used = compileNumericPart(p - 2, top, wc, tc, nullptr, true);
            if (used < 0)
                return used;
        }
        count++;
        p = skipBlanksIn(p + used);
        if (*p == ':' && count == 1 && (work->arrayArgumentMode || work->ioListMode)) {
            range = true;
            p++;
            continue;
        }
        if (*p == ',') {
            p++;
            continue;
        }
        if (*p != ')')
            return -ERR_SYNTAX;
        int result;
        if (constant >= 0) {
            result = emitWord(wc, index);
            if (result == 0)
                result = emitToken(wc, tc, TOK_ARRAY_SHORT);
            if (result == 0)
                result = emitToken(wc, tc, constant);
        } else {
            result = emitReference(wc, tc, range ? TOK_ARRAY_RANGE : TOK_ARRAY_ELEMENT, count, index);
        }
        return result < 0 ? result : static_cast<int>(p + 1 - s);
    }
}

int compileNumericPart(const char* text, uint8_t*& top, uint8_t** wc, uint8_t** tc, int* constantSubscript, bool argument)
{
    CommandWork* work = commandWork;
    const char* start = text + 2;
    if (constantSubscript) {
        int length;
        *constantSubscript = constantSubscriptAt(start, &length);
        if (*constantSubscript >= 0)
            return length;
    }
    uint8_t* wc0 = *wc;
    uint8_t* tc0 = *tc;
    uint8_t* top0 = top;
    SavedModes modes(work);
    const char* s = start;
    uint8_t levelFlags = 0;
    int depth = 0;
    int elements = 0;
    int result = 0;

#define FAIL(n) do { result = (n); goto failed; } while (0)
#define CHECK(expr) do { int r_ = (expr); if (r_ < 0) FAIL(r_); } while (0)

    CHECK(pushOperatorByte(top, 0));
    CHECK(pushOperatorByte(top, TOK_BOTTOM));
    for (;;) {
        // ---- element ----
        bool assignable = false;
        s = skipBlanksIn(s);
        if (strncmp(s, "NOT ", 4) == 0 && elements == 0) {
            // Pushed without the precedence rule: a prefix operator has no
            // operand yet, so nothing before it may be written out.
            CHECK(pushOperatorByte(top, TOK_NOT));
            s += 4;
            continue;
        }
        if ((strncmp(s, "ABS(", 4) == 0 || strncmp(s, "INT(", 4) == 0 || strncmp(s, "SGN(", 4) == 0)) {
            CHECK(pushOperatorByte(top, s[0] == 'A' ? TOK_ABS : s[0] == 'I' ? TOK_INT : TOK_SGN));
            s += 3;
            continue;
        }
        if (work->declarationMode || work->defMode || work->libraryMode) {
            if (!isIdentifierStart(static_cast<unsigned char>(*s)))
                FAIL(-ERR_SYNTAX);
        }
        if (*s == '(') {
            CHECK(pushOperatorByte(top, levelFlags));
            CHECK(pushOperatorByte(top, TOK_BOTTOM));
            levelFlags = 0;
            elements = 0;
            depth++;
            s++;
            continue;
        }
        if (*s == '-' && !isDigit(s[1]) && s[1] != '.') {
            CHECK(pushOperatorByte(top, TOK_NEGATE));
            s++;
            continue;
        }
        if (*s == '~' && s[1] != '=') {
            CHECK(pushOperatorByte(top, TOK_COMPLEMENT));
            s++;
            continue;
        }
        if (*s == '+') {
            s++;
            continue;
        }
        elements++;
        if (isDigit(*s) || *s == '.' || *s == '-') {
            double value;
            int length = parseNumericLiteral(s, &value);
            if (length < 0)
                FAIL(length);
            int index = numericLiteralIndex(value);
            if (index < 0)
                FAIL(index);
            CHECK(emitWord(wc, index));
            s += length;
        } else if (*s == '"' || *s == '\'' || (identifierLength(s) > 0 && s[identifierLength(s)] == '$')) {
            // A string operand: the string compiler compiles it with its comparison.
            int16_t savedMode = work->stringOperandMode;
            work->stringOperandMode = 1;
            work->comparisonSeen = 0;
            int used = compileStringPart(s - 2, top, wc, tc, nullptr, true);
            bool compared = work->comparisonSeen;
            work->stringOperandMode = savedMode;
            if (used == -ERR_OUT_OF_MEMORY || used == -ERR_EXPRESSION_TOO_COMPLEX || used == -ERR_STRING_SYNTAX
                || used == -ERR_ARGUMENT_LIST || used == -ERR_STRING_TOO_LONG || used == -ERR_DIMONLY_NEW_NAME)
                FAIL(used);
            if (used < 0 || !compared || (levelFlags & LEVEL_COMPARISON))
                FAIL(-ERR_SYNTAX);
            levelFlags |= LEVEL_COMPARISON;
            s += used;
        } else if (identifierLength(s) > 0) {
            bool mat = false;
            if (strncmp(s, "MAT ", 4) == 0 && (work->arrayArgumentMode || work->ioListMode)) {
                mat = true;
                s += 4;
            }
            int length = identifierLength(s);
            if (length == 0 || length > MAX_NAME_LENGTH)
                FAIL(-ERR_SYNTAX);
            char name[MAX_NAME_LENGTH + 1];
            memcpy(name, s, length);
            name[length] = 0;
            s += length;
            bool userFunction = strncmp(name, "FN", 2) == 0;
            int code = -1;
            if (!userFunction) {
                if (work->libraryMode)
                    FAIL(-ERR_SYNTAX);
                int number = lookupKeyword(name, numericFunctionTable, numericFunctionTableLetters, nullptr);
                if (number)
                    code = numericFunctionTableCodes[number];
            }
            if ((userFunction || code >= 0) && mat)
                FAIL(-ERR_MAT_FUNCTION);
            if (userFunction || code >= 0) {
                int index = 0;
                if (userFunction) {
                    index = resolveVariable(name, length, false, false, true);
                    if (index < 0)
                        FAIL(index);
                }
                int token = userFunction ? (work->libraryMode ? TOK_LIBRARY_FUNCTION : TOK_USER_FUNCTION) : TOK_NUMERIC_FUNCTION;
                int word = userFunction ? index : code;
                const char* after = skipBlanksIn(s);
                if (userFunction && *s != '(' && *after == '=' && after[1] != '=' && !work->comparisonMode) {
                    // The function's own result, assigned inside its definition.
                    CHECK(emitWord(wc, index));
                    assignable = true;
                } else if (*s != '(') {
                    if (code == 14 || code == 15) {
                        // BELL and NEWPAGE stand alone, as in a PRINT list.
                        if (top[-1] != TOK_BOTTOM || top - top0 != 2 || *wc != wc0)
                            FAIL(-ERR_SYNTAX);
                        token = TOK_STRING_FUNCTION;
                    } else if (!userFunction && numericFunctionSignature(0, code, nullptr) != 0) {
                        FAIL(-ERR_ARGUMENT_LIST);
                    }
                    CHECK(emitReference(wc, tc, token, 0, word));
                } else {
                    int16_t savedArray = work->arrayArgumentMode, savedIo = work->ioListMode;
                    if (BETWEEN(112, 115, code))
                        work->arrayArgumentMode = 1;
                    if (code == 128 || code == 129)
                        work->ioListMode = 1;
                    int count, kinds[MAX_FUNCTION_ARGUMENTS];
                    int used = compileFunctionArguments(s + 1, top, wc, tc, &count, kinds);
                    work->arrayArgumentMode = savedArray;
                    work->ioListMode = savedIo;
                    if (used < 0)
                        FAIL(used);
                    if (!userFunction && numericFunctionSignature(count, code, kinds) != 0)
                        FAIL(-ERR_ARGUMENT_LIST);
                    CHECK(emitReference(wc, tc, token, count, word));
                    s += 1 + used;
                }
            } else if (*s == '(') {
                int index = resolveVariable(name, length, true, false, false);
                if (index < 0)
                    FAIL(index);
                int used = compileSubscripts(s + 1, top, wc, tc, index, !hasArgumentList(s, 0));
                if (used < 0)
                    FAIL(used);
                s += 1 + used;
                assignable = true;
            } else {
                int index = resolveVariable(name, length, mat, false, false);
                if (index < 0)
                    FAIL(index);
                CHECK(emitWord(wc, index));
                assignable = !mat;
            }
        } else {
            FAIL(-ERR_SYNTAX);
        }

        // ---- operator ----
        for (;;) {
            s = skipBlanksIn(s);
            int op = 0;
            int length = 2;
            bool compound = false;
            if (strncmp(s, "**", 2) == 0) op = TOK_POWER;
            else if (strncmp(s, "*=", 2) == 0) op = TOK_MUL_ASSIGN, compound = true;
            else if (strncmp(s, "/=", 2) == 0) op = TOK_DIV_ASSIGN, compound = true;
            else if (strncmp(s, "+=", 2) == 0) op = TOK_ADD_ASSIGN, compound = true;
            else if (strncmp(s, "-=", 2) == 0) op = TOK_SUB_ASSIGN, compound = true;
            else if (strncmp(s, "<<", 2) == 0) op = TOK_SHIFT_LEFT;
            else if (strncmp(s, ">>", 2) == 0) op = TOK_SHIFT_RIGHT;
            else if (strncmp(s, ">=", 2) == 0 || strncmp(s, "=>", 2) == 0) op = TOK_GE;
            else if (strncmp(s, "<=", 2) == 0 || strncmp(s, "=<", 2) == 0) op = TOK_LE;
            else if (strncmp(s, "<>", 2) == 0 || strncmp(s, "><", 2) == 0 || strncmp(s, "~=", 2) == 0) op = TOK_NE;
            else if (strncmp(s, "==", 2) == 0) op = TOK_EQ;
            else if (strncmp(s, "&&", 2) == 0) op = TOK_AND;
            else if (strncmp(s, "||", 2) == 0) op = TOK_OR;
            else if (strncmp(s, ":=", 2) == 0) op = TOK_ASSIGN;
            else if (strncmp(s, "AND ", 4) == 0) op = TOK_AND, length = 3;
            else if (strncmp(s, "OR ", 3) == 0) op = TOK_OR;
            else {
                length = 1;
                switch (*s) {
                case '*': op = TOK_MULTIPLY; break;
                case '/': op = TOK_DIVIDE; break;
                case '%': op = TOK_MODULO; break;
                case '+': op = TOK_ADD; break;
                case '-': op = TOK_SUBTRACT; break;
                case '>': op = TOK_GT; break;
                case '<': op = TOK_LT; break;
                case '=': op = work->comparisonMode ? TOK_EQ : TOK_ASSIGN; break;
                default: break;
                }
            }
            if (op == 0 && *s == ')') {
                if (depth == 0) {
                    if (argument)
                        goto finished;
                    FAIL(-ERR_UNMATCHED_PARENTHESIS);
                }
                CHECK(closeLevel(top, wc, tc, &levelFlags));
                popOperatorByte(top);   // the group marker
                levelFlags = static_cast<uint8_t>(popOperatorByte(top));
                depth--;
                s++;
                assignable = false;
                continue;   // a closed group is an element: an operator follows
            }
            if (op == 0)
                goto finished;
            s += length;
            if (op == TOK_ASSIGN) {
                if (!assignable || work->declarationMode || work->operandSeen)
                    FAIL(-ERR_SYNTAX);
                CHECK(pushOperatorByte(top, TOK_ASSIGN));
                CHECK(pushOperatorByte(top, TOK_GROUP_MARK));
                levelFlags |= LEVEL_ASSIGNMENT;
            } else if (compound) {
                if (!assignable || work->declarationMode)
                    FAIL(-ERR_SYNTAX);
                CHECK(pushOperatorByte(top, op));
            } else if (op == TOK_AND || op == TOK_OR) {
                if (!(levelFlags & LEVEL_CHAIN)) {
                    CHECK(pushOperator(top, wc, tc, TOK_CHAIN_START));
                    levelFlags |= LEVEL_CHAIN;
                }
                CHECK(pushOperator(top, wc, tc, op));
                // Each operand of a chain may hold its own comparison and open with NOT.
                levelFlags &= static_cast<uint8_t>(~LEVEL_COMPARISON);
                elements = 0;
            } else {
                if (BETWEEN(TOK_GT, TOK_EQ, op)) {
                    if (levelFlags & LEVEL_COMPARISON)
                        FAIL(-ERR_SYNTAX);
                    levelFlags |= LEVEL_COMPARISON;
                }
                work->operandSeen = 1;
                CHECK(pushOperator(top, wc, tc, op));
            }
            break;
        }
    }

finished:
    CHECK(closeLevel(top, wc, tc, &levelFlags));
    if (depth > 0)
        FAIL(-ERR_UNMATCHED_PARENTHESIS);
    popOperatorByte(top);   // bottom marker
    popOperatorByte(top);   // the 0 below it
    work->operandSeen = modes.operandSeen;
    return static_cast<int>(s - start);

failed:
    *wc = wc0;
    *tc = tc0;
    top = top0;
    modes.restore(work);
    return result;
#undef FAIL
#undef CHECK
}

int compileNumericExpression(const char* text, uint8_t* operatorTop, uint8_t** writeCursor, uint8_t** tokenCursor,
                             int* constantSubscript)
{
    uint8_t* top = operatorTop;
    return compileNumericPart(text, top, writeCursor, tokenCursor, constantSubscript, false);
}

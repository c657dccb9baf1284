// strexpr.cpp - the string-expression compiler: literals, string variables
// and array elements, substrings, string functions, concatenation,
// assignment to a string or a substring, and one comparison in a condition.
#include <cstring>

#include "compiler/expression.h"
#include "compiler/keywords.h"
#include "compiler/objcode.h"
#include "compiler/work.h"
#include "core/basic.h"
#include "core/dictentry.h"
#include "core/errors.h"


static const char* skipBlanksIn(const char* s)
{
    while (*s == ' ')
        s++;
    return s;
}

// Reads a quoted literal at s into bytes (a doubled quote stands for one);
// its source length, or minus an error number.
static int parseStringLiteral(const char* s, uint8_t* bytes, int* length)
{
    char quote = *s;
    const char* p = s + 1;
    int n = 0;
    for (;;) {
        if (*p == 0)
            return -ERR_OPEN_QUOTE;
        if (*p == quote) {
            if (p[1] != quote)
                break;
            p++;
        }
        if (n >= MAX_STRING_LITERAL)
            return -ERR_STRING_TOO_LONG;
        bytes[n++] = static_cast<uint8_t>(*p++);
    }
    *length = n;
    return static_cast<int>(p + 1 - s);
}

// Where the first argument of the parentheses at s (after the "(") ends:
// the character that ends it (",", ":", ")" or NUL).
static char firstArgumentEnd(const char* s)
{
    int depth = 0;
    char quote = 0;
    for (; *s; s++) {
        if (quote) {
            if (*s == quote)
                quote = 0;
        } else if (*s == '"' || *s == '\'') {
            quote = *s;
        } else if (*s == '(') {
            depth++;
        } else if (*s == ')') {
            if (depth-- == 0)
                return ')';
        } else if (depth == 0 && (*s == ',' || *s == ':')) {
            return *s;
        }
    }
    return 0;
}

// Writes pending operators down to the nearest marker 63.
static int writePending(uint8_t*& top, uint8_t** wc, uint8_t** tc)
{
    while (top[-1] != TOK_BOTTOM) {
        int result = emitToken(wc, tc, popOperatorByte(top));
        if (result < 0)
            return result;
    }
    return 0;
}


int compileStringPart(const char* text, uint8_t*& top, uint8_t** wc, uint8_t** tc, int* constantSubscript, bool argument)
{
    CommandWork* work = commandWork;
    const char* start = text + 2;
    uint8_t* wc0 = *wc;
    uint8_t* tc0 = *tc;
    uint8_t* top0 = top;
    int16_t comparisonSeen0 = work->comparisonSeen;
    const char* s = start;
    int groups = 0;
    bool compiled = false;       // an element was compiled: errors are 1034 from here
    bool operatorSeen = false;   // "=" can no longer start an assignment
    bool compared = false;
    int result = 0;
    if (constantSubscript)
        *constantSubscript = -1;

#define FAIL(n) do { result = (n); goto failed; } while (0)
#define CHECK(expr) do { int r_ = (expr); if (r_ < 0) FAIL(r_); } while (0)
#define NOT_STRING() FAIL(compiled ? -ERR_STRING_SYNTAX : work->stringOperandMode ? -ERR_NOT_STRING_OPERAND : -ERR_NOT_STRING_EXPRESSION)

    CHECK(pushOperatorByte(top, TOK_BOTTOM));
    for (;;) {
        // ---- element ----
        s = skipBlanksIn(s);
        while (*s == '(') {
            CHECK(pushOperatorByte(top, TOK_BOTTOM));
            groups++;
            s = skipBlanksIn(s + 1);
        }
        if (*s == '"' || *s == '\'') {
            if (work->declarationMode || work->defMode || work->libraryMode)
                NOT_STRING();
            uint8_t bytes[MAX_STRING_LITERAL];
            int length;
            int used = parseStringLiteral(s, bytes, &length);
            if (used < 0)
                FAIL(used);
            int index = stringLiteralIndex(bytes, length);
            if (index < 0)
                FAIL(index);
            CHECK(emitWord(wc, index));
            s += used;
        } else {
            bool mat = false;
            if (strncmp(s, "MAT ", 4) == 0 && (work->arrayArgumentMode || work->ioListMode)) {
                mat = true;
                s += 4;
            }
            int length = identifierLength(s);
            if (length == 0 || length > MAX_NAME_LENGTH || s[length] != '$')
                NOT_STRING();
            length++;   // the "$" belongs to the name
            char name[MAX_NAME_LENGTH + 2];
            memcpy(name, s, length);
            name[length] = 0;
            s += length;
            bool userFunction = strncmp(name, "FN", 2) == 0;
            int code = -1;
            if (!userFunction) {
                if (work->libraryMode)
                    NOT_STRING();
                int number = lookupKeyword(name, stringFunctionTable, stringFunctionTableLetters, nullptr);
                if (number)
                    code = stringFunctionTableCodes[number];
            }
            if (code >= 0 && mat)
                FAIL(-ERR_MAT_FUNCTION);
            if (userFunction || code >= 0) {
                int index = 0;
                if (userFunction) {
                    index = resolveVariable(name, length, false, true, true);
                    if (index < 0)
                        FAIL(index);
                }
                int token = userFunction ? (work->libraryMode ? TOK_LIBRARY_FUNCTION : TOK_USER_FUNCTION) : TOK_STRING_FUNCTION;
                int word = userFunction ? index : code;
                int count = 0, kinds[MAX_FUNCTION_ARGUMENTS];
                const char* after = skipBlanksIn(s);
                bool resultAssignment = (after[0] == '=' && !strchr("=<>", after[1])) || strncmp(after, ":=", 2) == 0;
                if (userFunction && *s != '(' && resultAssignment && !work->comparisonMode) {
                    // The function's own result, assigned inside its definition.
                    CHECK(emitWord(wc, index));
                } else {
                    if (*s == '(') {
                        int used = compileFunctionArguments(s + 1, top, wc, tc, &count, kinds);
                        if (used < 0)
                            FAIL(used);
                        s += 1 + used;
                    }
                    if (!userFunction && stringFunctionSignature(count, code, kinds) != 0)
                        FAIL(-ERR_ARGUMENT_LIST);
                    CHECK(emitReference(wc, tc, token, count, word));
                }
            } else if (*s == '(' && firstArgumentEnd(s + 1) == ':'
                       && (!(work->arrayArgumentMode || work->ioListMode) || !arrayExists(name, length))) {
                // Substring NAME$(M:N): the variable, then both positions. In
                // a list that takes whole arrays the form is a range of the
                // array of that name, but only when there is one: PRINT X$(2:4)
                // of a plain string is its substring.
                int index = resolveVariable(name, length, false, true, false);
                if (index < 0)
                    FAIL(index);
                CHECK(emitWord(wc, index));
                int used = compileNumericPart(s - 1, top, wc, tc, nullptr, true);
                if (used < 0)
                    FAIL(used);
                s = skipBlanksIn(s + 1 + used);
                if (*s != ':')
                    FAIL(-ERR_STRING_SYNTAX);
                used = compileNumericPart(s - 1, top, wc, tc, nullptr, true);
                if (used < 0)
                    FAIL(used);
                s = skipBlanksIn(s + 1 + used);
                if (*s != ')')
                    FAIL(-ERR_STRING_SYNTAX);
                s++;
                const char* after = skipBlanksIn(s);
                bool assign = (after[0] == '=' && !strchr("=<>", after[1])) || strncmp(after, ":=", 2) == 0;
                if (assign && !work->comparisonMode && !compiled && !work->declarationMode) {
                    // An assignment to the substring: the target, its positions
                    // and the value stay on the stack for token 14, so the
                    // substring token stands directly in front of it, behind
                    // the whole right side, where the run passes over it.
                    after += after[0] == ':' ? 2 : 1;
                    int16_t savedOperand = work->operandSeen;
                    int right = compileStringPart(after - 2, top, wc, tc, nullptr, argument);
                    work->operandSeen = savedOperand;
                    if (right < 0)
                        FAIL(right == -ERR_NOT_STRING_EXPRESSION ? -ERR_STRING_SYNTAX : right);
                    CHECK(emitReference(wc, tc, TOK_STRING_FUNCTION, 3, SUBSTRING_FUNCTION));
                    CHECK(emitToken(wc, tc, TOK_ASSIGN_SUBSTRING));
                    s = after + right;
                } else {
                    CHECK(emitReference(wc, tc, TOK_STRING_FUNCTION, 3, SUBSTRING_FUNCTION));
                }
            } else if (*s == '(') {
                int index = resolveVariable(name, length, true, true, false);
                if (index < 0)
                    FAIL(index);
                int subscripts = 0;
                int constant = -1;
                bool single = !hasArgumentList(s, 0) && !commandWork->redimensionMode;
                bool range = false;
                s++;
                for (;;) {
                    if (subscripts >= MAX_DIMENSIONS)
                        FAIL(-ERR_STRING_SYNTAX);
                    int used = compileNumericPart(s - 2, top, wc, tc, single && subscripts == 0 ? &constant : nullptr, true);
                    if (used < 0)
                        FAIL(used);
                    subscripts++;
                    s = skipBlanksIn(s + used);
                    if (*s == ':' && subscripts == 1) {
                        range = true;
                        constant = -1;
                        s++;
                        continue;
                    }
                    if (*s == ',') {
                        s++;
                        continue;
                    }
                    if (*s != ')')
                        FAIL(-ERR_STRING_SYNTAX);
                    s++;
                    break;
                }
                if (constant >= 0 && subscripts == 1) {
                    CHECK(emitWord(wc, index));
                    CHECK(emitToken(wc, tc, TOK_ARRAY_SHORT));
                    CHECK(emitToken(wc, tc, constant));
                } else {
                    CHECK(emitReference(wc, tc, range ? TOK_ARRAY_RANGE : TOK_ARRAY_ELEMENT, subscripts, index));
                }
            } else {
                int index = resolveVariable(name, length, mat, true, false);
                if (index < 0)
                    FAIL(index);
                CHECK(emitWord(wc, index));
            }
        }
        compiled = true;

        // ---- operator ----
        for (;;) {
            s = skipBlanksIn(s);
            bool comparing = work->comparisonMode || work->stringOperandMode;
            int op = 0;
            int length = 1;
            if (*s == '&' && s[1] != '&') {
                op = TOK_CONCAT;
            } else if (strncmp(s, ":=", 2) == 0 || (*s == '=' && !comparing && !strchr("=<>", s[1]))) {
                op = TOK_ASSIGN;
                length = s[0] == ':' ? 2 : 1;
            } else if (comparing) {
                static const struct { const char* text; int op; } comparisons[] = {
                    {">=", TOK_GE}, {"=>", TOK_GE}, {"<=", TOK_LE}, {"=<", TOK_LE}, {"<>", TOK_NE}, {"><", TOK_NE},
                    {"~=", TOK_NE}, {"==", TOK_EQ}, {">", TOK_GT}, {"<", TOK_LT}, {"=", TOK_EQ},
                };
                for (const auto& c : comparisons) {
                    size_t n = strlen(c.text);
                    if (strncmp(s, c.text, n) == 0) {
                        op = c.op;
                        length = static_cast<int>(n);
                        break;
                    }
                }
            }
            if (op == 0 && *s == ')') {
                if (groups == 0) {
                    if (work->stringOperandMode || argument)
                        goto finished;
                    FAIL(-ERR_UNMATCHED_PARENTHESIS);
                }
                CHECK(writePending(top, wc, tc));
                popOperatorByte(top);
                groups--;
                s++;
                continue;
            }
            if (op == 0)
                goto finished;
            if (op == TOK_CONCAT) {
                operatorSeen = true;
                CHECK(pushOperatorByte(top, TOK_CONCAT));
            } else if (op == TOK_ASSIGN) {
                if (operatorSeen || work->declarationMode || compared)
                    FAIL(-ERR_STRING_SYNTAX);
                CHECK(pushOperatorByte(top, TOK_ASSIGN));
            } else {
                if (compared)
                    goto finished;   // a second comparison belongs to the caller
                CHECK(writePending(top, wc, tc));
                CHECK(pushOperatorByte(top, op));
                compared = true;
                operatorSeen = true;
                work->comparisonSeen = 1;
            }
            s += length;
            break;
        }
    }

finished:
    CHECK(writePending(top, wc, tc));
    if (groups > 0)
        FAIL(-ERR_UNMATCHED_PARENTHESIS);
    popOperatorByte(top);
    return static_cast<int>(s - start);

failed:
    *wc = wc0;
    *tc = tc0;
    top = top0;
    work->comparisonSeen = comparisonSeen0;
    return result;
#undef FAIL
#undef CHECK
#undef NOT_STRING
}

int compileStringExpression(const char* text, uint8_t* operatorTop, uint8_t** writeCursor, uint8_t** tokenCursor,
                            int* constantSubscript)
{
    uint8_t* top = operatorTop;
    return compileStringPart(text, top, writeCursor, tokenCursor, constantSubscript, false);
}

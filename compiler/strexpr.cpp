// strexpr.cpp - the string-expression compiler: literals, string variables
// and array elements, substrings, string functions, concatenation,
// assignment to a string or a substring, and one comparison in a condition.
#include <cstring>

#include "compiler/builtins.h"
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
        if (quotedCharacter(quote, *s))
            continue;
        if (*s == '(') {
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


// The state of one string expression being compiled.
struct StringParse {
    const ExpressionModes& modes;
    const char* s;
    uint8_t*& top;
    uint8_t** wc;
    uint8_t** tc;
    int groups = 0;              // parentheses open
    bool compiled = false;       // an element was compiled: errors are 1034 from here
    bool operatorSeen = false;   // "=" can no longer start an assignment
    bool compared = false;       // a comparison of this expression (not of one nested in it)
};

#define CHECK(expr) do { int r_ = (expr); if (r_ < 0) return r_; } while (0)

// The error for text that is no string here: a syntax error once an element
// was compiled, else the one the caller's mode asks for.
static int notString(const StringParse& p)
{
    return p.compiled ? -ERR_STRING_SYNTAX : p.modes.stringOperand ? -ERR_NOT_STRING_OPERAND : -ERR_NOT_STRING_EXPRESSION;
}

// A string literal: its word in the literal pool.
static int compileStringLiteralElement(StringParse& p)
{
    if (p.modes.library)
        return notString(p);
    uint8_t bytes[MAX_STRING_LITERAL];
    int length;
    int used = parseStringLiteral(p.s, bytes, &length);
    if (used < 0)
        return used;
    int index = stringLiteralIndex(bytes, length);
    if (index < 0)
        return index;
    CHECK(emitWord(p.wc, index));
    p.s += used;
    return 0;
}

// A string function or user function (s is past the name): its reference
// with the arguments, or a user function's own result assigned inside its
// definition.
static int compileStringFunctionElement(StringParse& p, const char* name, int length, bool userFunction, int code)
{
    const char*& s = p.s;
    int token, word;
    if (int error = functionReference(name, length, userFunction, true, code, p.modes.library, &token, &word))
        return error;
    int count = 0, kinds[MAX_FUNCTION_ARGUMENTS];
    const char* after = skipBlanksIn(s);
    bool resultAssignment = (after[0] == '=' && !strchr("=<>", after[1])) || strncmp(after, ":=", 2) == 0;
    if (userFunction && *s != '(' && resultAssignment && !p.modes.comparison) {
        // The function's own result, assigned inside its definition.
        CHECK(emitWord(p.wc, word));
        return 0;
    }
    if (*s == '(') {
        // A user function's MAT parameters take whole arrays, MAT name.
        ExpressionModes arguments = p.modes;
        if (userFunction)
            arguments.arrayArgument = true;
        int used = compileFunctionArguments(s + 1, p.top, p.wc, p.tc, &count, kinds, arguments);
        if (used < 0)
            return used;
        s += 1 + used;
    }
    if (!userFunction && stringFunctionSignature(count, code, kinds) != 0)
        return -ERR_ARGUMENT_LIST;
    CHECK(emitReference(p.wc, p.tc, token, count, word));
    return 0;
}

// Substring NAME$(M:N) (s at the parenthesis): the variable, then both
// positions; followed by "=", an assignment to the substring.
static int compileSubstringElement(StringParse& p, const char* name, int length, bool argument)
{
    const char*& s = p.s;
    int index = resolveVariable(name, length, false, true, false);
    if (index < 0)
        return index;
    CHECK(emitWord(p.wc, index));
    int used = compileNumericPart(s - 1, p.top, p.wc, p.tc, nullptr, true, p.modes);
    if (used < 0)
        return used;
    s = skipBlanksIn(s + 1 + used);
    if (*s != ':')
        return -ERR_STRING_SYNTAX;
    used = compileNumericPart(s - 1, p.top, p.wc, p.tc, nullptr, true, p.modes);
    if (used < 0)
        return used;
    s = skipBlanksIn(s + 1 + used);
    if (*s != ')')
        return -ERR_STRING_SYNTAX;
    s++;
    const char* after = skipBlanksIn(s);
    bool assign = (after[0] == '=' && !strchr("=<>", after[1])) || strncmp(after, ":=", 2) == 0;
    if (assign && !p.modes.comparison && !p.compiled) {
        // An assignment to the substring: the target, its positions
        // and the value stay on the stack for token 14, so the
        // substring token stands directly in front of it, behind
        // the whole right side, where the run passes over it.
        after += after[0] == ':' ? 2 : 1;
        int right = compileStringPart(after - 2, p.top, p.wc, p.tc, nullptr, argument, p.modes, nullptr);
        if (right < 0)
            return right == -ERR_NOT_STRING_EXPRESSION ? -ERR_STRING_SYNTAX : right;
        CHECK(emitReference(p.wc, p.tc, TOK_STRING_FUNCTION, 3, SUBSTRING_FUNCTION));
        CHECK(emitToken(p.wc, p.tc, TOK_ASSIGN_SUBSTRING));
        s = after + right;
        return 0;
    }
    CHECK(emitReference(p.wc, p.tc, TOK_STRING_FUNCTION, 3, SUBSTRING_FUNCTION));
    return 0;
}

// An array element or range (s at the parenthesis); a single constant
// subscript takes the short form.
static int compileStringArrayElement(StringParse& p, const char* name, int length)
{
    const char*& s = p.s;
    int index = resolveVariable(name, length, true, true, false);
    if (index < 0)
        return index;
    int subscripts = 0;
    int constant = -1;
    bool single = !hasArgumentList(s, 0) && !p.modes.redimension;
    bool range = false;
    s++;
    for (;;) {
        if (subscripts >= MAX_DIMENSIONS)
            return -ERR_STRING_SYNTAX;
        int used = compileNumericPart(s - 2, p.top, p.wc, p.tc, single && subscripts == 0 ? &constant : nullptr, true,
                                      p.modes);
        if (used < 0)
            return used;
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
            return -ERR_STRING_SYNTAX;
        s++;
        break;
    }
    if (constant >= 0 && subscripts == 1) {
        CHECK(emitWord(p.wc, index));
        CHECK(emitToken(p.wc, p.tc, TOK_ARRAY_SHORT));
        CHECK(emitToken(p.wc, p.tc, constant));
    } else {
        CHECK(emitReference(p.wc, p.tc, range ? TOK_ARRAY_RANGE : TOK_ARRAY_ELEMENT, subscripts, index));
    }
    return 0;
}

// A name ending in "$": a function, a substring, an array element or a
// variable; MAT in front (in argument and I/O lists) names a whole array.
static int compileStringNameElement(StringParse& p, bool argument)
{
    const char*& s = p.s;
    bool mat = takeMatPrefix(p.modes, s);
    int length = identifierLength(s);
    if (length == 0 || length > MAX_NAME_LENGTH || s[length] != '$')
        return notString(p);
    length++;   // the "$" belongs to the name
    char name[MAX_NAME_LENGTH + 2];
    takeName(s, length, name);
    bool userFunction = strncmp(name, "FN", 2) == 0;
    int code = -1;
    if (!userFunction) {
        if (p.modes.library)
            return notString(p);
        if (const BuiltinFunction* row = findBuiltinFunction(name, FUNCTION_STRING))
            code = row->code;
    }
    if (code >= 0 && mat)
        return -ERR_MAT_FUNCTION;
    if (userFunction || code >= 0)
        return compileStringFunctionElement(p, name, length, userFunction, code);
    // In a list that takes whole arrays NAME$(M:N) is a range of the array
    // of that name, but only when there is one: PRINT X$(2:4) of a plain
    // string is its substring.
    if (*s == '(' && firstArgumentEnd(s + 1) == ':'
        && (!(p.modes.arrayArgument || p.modes.ioList) || !arrayExists(name, length)))
        return compileSubstringElement(p, name, length, argument);
    if (*s == '(')
        return compileStringArrayElement(p, name, length);
    int index = resolveVariable(name, length, mat, true, false);
    if (index < 0)
        return index;
    CHECK(emitWord(p.wc, index));
    return 0;
}

// The operator at s: concatenation, an assignment, or (when comparing) a
// comparison; its token (0 for none) and length.
static int readStringOperator(const char* s, bool comparing, int* length)
{
    *length = 1;
    if (*s == '&' && s[1] != '&')
        return TOK_CONCAT;
    if (strncmp(s, ":=", 2) == 0 || (*s == '=' && !comparing && !strchr("=<>", s[1]))) {
        *length = s[0] == ':' ? 2 : 1;
        return TOK_ASSIGN;
    }
    if (comparing) {
        static const struct { const char* text; int op; } comparisons[] = {
            {">=", TOK_GE}, {"=>", TOK_GE}, {"<=", TOK_LE}, {"=<", TOK_LE}, {"<>", TOK_NE}, {"><", TOK_NE},
            {"~=", TOK_NE}, {"==", TOK_EQ}, {">", TOK_GT}, {"<", TOK_LT}, {"=", TOK_EQ},
        };
        for (const auto& c : comparisons) {
            size_t n = strlen(c.text);
            if (strncmp(s, c.text, n) == 0) {
                *length = static_cast<int>(n);
                return c.op;
            }
        }
    }
    return 0;
}

// What follows an element: closing parentheses, then an operator. 0 when
// an operator was taken (an element follows), 1 at the expression's end
// (a second comparison belongs to the caller), or minus an error number.
static int compileStringOperator(StringParse& p, bool argument)
{
    for (;;) {
        p.s = skipBlanksIn(p.s);
        bool comparing = p.modes.comparison || p.modes.stringOperand;
        int length;
        int op = readStringOperator(p.s, comparing, &length);
        if (op == 0 && *p.s == ')') {
            if (p.groups == 0) {
                if (p.modes.stringOperand || argument)
                    return 1;
                return -ERR_UNMATCHED_PARENTHESIS;
            }
            CHECK(writePending(p.top, p.wc, p.tc));
            popOperatorByte(p.top);
            p.groups--;
            p.s++;
            continue;
        }
        if (op == 0)
            return 1;
        if (op == TOK_CONCAT) {
            p.operatorSeen = true;
            CHECK(pushOperatorByte(p.top, TOK_CONCAT));
        } else if (op == TOK_ASSIGN) {
            if (p.operatorSeen || p.compared)
                return -ERR_STRING_SYNTAX;
            CHECK(pushOperatorByte(p.top, TOK_ASSIGN));
        } else {
            if (p.compared)
                return 1;
            CHECK(writePending(p.top, p.wc, p.tc));
            CHECK(pushOperatorByte(p.top, op));
            p.compared = true;
            p.operatorSeen = true;
        }
        p.s += length;
        return 0;
    }
}

// Elements and operators up to the expression's end; 0, or minus an error number.
static int compileStringElements(StringParse& p, bool argument)
{
    CHECK(pushOperatorByte(p.top, TOK_BOTTOM));
    for (;;) {
        p.s = skipBlanksIn(p.s);
        while (*p.s == '(') {
            CHECK(pushOperatorByte(p.top, TOK_BOTTOM));
            p.groups++;
            p.s = skipBlanksIn(p.s + 1);
        }
        if (*p.s == '"' || *p.s == '\'')
            CHECK(compileStringLiteralElement(p));
        else
            CHECK(compileStringNameElement(p, argument));
        p.compiled = true;
        int end = compileStringOperator(p, argument);
        if (end < 0)
            return end;
        if (end > 0)
            break;
    }
    CHECK(writePending(p.top, p.wc, p.tc));
    if (p.groups > 0)
        return -ERR_UNMATCHED_PARENTHESIS;
    popOperatorByte(p.top);
    return 0;
}

#undef CHECK

int compileStringPart(const char* text, uint8_t*& top, uint8_t** wc, uint8_t** tc, int* constantSubscript, bool argument,
                      const ExpressionModes& modes, bool* compared)
{
    const char* start = text + 2;
    uint8_t* wc0 = *wc;
    uint8_t* tc0 = *tc;
    uint8_t* top0 = top;
    if (constantSubscript)
        *constantSubscript = -1;
    StringParse p{modes, start, top, wc, tc};
    int result = compileStringElements(p, argument);
    if (result < 0) {
        *wc = wc0;
        *tc = tc0;
        top = top0;
        return result;
    }
    if (compared)
        *compared = p.compared;
    return static_cast<int>(p.s - start);
}

int compileStringExpression(const char* text, uint8_t* operatorTop, uint8_t** writeCursor, uint8_t** tokenCursor,
                            int* constantSubscript, ExpressionModes modes)
{
    uint8_t* top = operatorTop;
    return compileStringPart(text, top, writeCursor, tokenCursor, constantSubscript, false, modes, nullptr);
}

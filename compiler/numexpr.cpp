// numexpr.cpp - the numeric-expression compiler: literals, variables, array
// elements, functions, prefix and infix operators by precedence, AND/OR
// chains, one comparison per parenthesis level and assignments.
#include <cstdlib>
#include <cstring>

#include "compiler/builtins.h"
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
static int compileSubscripts(const char* s, uint8_t*& top, uint8_t** wc, uint8_t** tc, int index, bool single,
                             const ExpressionModes& modes)
{
    const char* p = s;
    int count = 0;
    bool range = false;
    for (;;) {
        if (count >= MAX_DIMENSIONS)
            return -ERR_SYNTAX;
        int constant = -1;
        int used;
        if (single && count == 0 && !modes.redimension && (constant = constantSubscriptAt(p, &used)) >= 0) {
            // One small constant subscript: the short form carries it in a byte.
        } else {
            used = compileNumericPart(p - 2, top, wc, tc, nullptr, true, modes);
            if (used < 0)
                return used;
        }
        count++;
        p = skipBlanksIn(p + used);
        if (*p == ':' && count == 1 && (modes.arrayArgument || modes.ioList)) {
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

// The state of one numeric expression being compiled: its modes, the text
// still to read, the cursors, and the open parenthesis level.
struct NumericParse {
    ExpressionModes modes;
    const char* s;
    uint8_t*& top;
    uint8_t** wc;
    uint8_t** tc;
    uint8_t* wc0;           // the cursors as the expression found them
    uint8_t* top0;
    uint8_t levelFlags = 0;
    int depth = 0;          // parentheses open
    int elements = 0;       // elements of the level (or chain operand) so far
    bool assignable = false;   // the element just compiled can receive a value
};

#define CHECK(expr) do { int r_ = (expr); if (r_ < 0) return r_; } while (0)

// A prefix in front of an element: NOT, ABS(, INT(, SGN(, an opening
// parenthesis, a negation, a complement or a plus sign. 1 when one was
// taken, 0 when an element starts here, or minus an error number.
static int compileNumericPrefix(NumericParse& n)
{
    const char*& s = n.s;
    if (strncmp(s, "NOT ", 4) == 0 && n.elements == 0) {
        // Pushed without the precedence rule: a prefix operator has no
        // operand yet, so nothing before it may be written out.
        CHECK(pushOperatorByte(n.top, TOK_NOT));
        s += 4;
        return 1;
    }
    if ((strncmp(s, "ABS(", 4) == 0 || strncmp(s, "INT(", 4) == 0 || strncmp(s, "SGN(", 4) == 0)) {
        CHECK(pushOperatorByte(n.top, s[0] == 'A' ? TOK_ABS : s[0] == 'I' ? TOK_INT : TOK_SGN));
        s += 3;
        return 1;
    }
    if (n.modes.library && !isIdentifierStart(static_cast<unsigned char>(*s)))
        return -ERR_SYNTAX;
    if (*s == '(') {
        CHECK(pushOperatorByte(n.top, n.levelFlags));
        CHECK(pushOperatorByte(n.top, TOK_BOTTOM));
        n.levelFlags = 0;
        n.elements = 0;
        n.depth++;
        s++;
        return 1;
    }
    if (*s == '-' && !isDigit(s[1]) && s[1] != '.') {
        CHECK(pushOperatorByte(n.top, TOK_NEGATE));
        s++;
        return 1;
    }
    if (*s == '~' && s[1] != '=') {
        CHECK(pushOperatorByte(n.top, TOK_COMPLEMENT));
        s++;
        return 1;
    }
    if (*s == '+') {
        s++;
        return 1;
    }
    return 0;
}

// A numeric literal: its word in the literal pool.
static int compileNumericLiteralElement(NumericParse& n)
{
    double value;
    int length = parseNumericLiteral(n.s, &value);
    if (length < 0)
        return length;
    int index = numericLiteralIndex(value);
    if (index < 0)
        return index;
    CHECK(emitWord(n.wc, index));
    n.s += length;
    return 0;
}

// A string operand: the string compiler compiles it with its comparison,
// which it must hold itself (one inside a subscript, a position or an
// argument of the operand is that expression's own); one comparison per
// level.
static int compileStringComparison(NumericParse& n)
{
    ExpressionModes operand = n.modes;
    operand.stringOperand = true;
    bool compared = false;
    int used = compileStringPart(n.s - 2, n.top, n.wc, n.tc, nullptr, true, operand, &compared);
    if (used == -ERR_OUT_OF_MEMORY || used == -ERR_EXPRESSION_TOO_COMPLEX || used == -ERR_STRING_SYNTAX
        || used == -ERR_ARGUMENT_LIST || used == -ERR_STRING_TOO_LONG || used == -ERR_DIMONLY_NEW_NAME)
        return used;
    if (used < 0 || !compared || (n.levelFlags & LEVEL_COMPARISON))
        return -ERR_SYNTAX;
    n.levelFlags |= LEVEL_COMPARISON;
    n.s += used;
    return 0;
}

// A numeric function or user function named name (s is past the name):
// its reference with the arguments, or a user function's own result
// assigned inside its definition.
static int compileFunctionElement(NumericParse& n, const char* name, int length, bool userFunction, int code)
{
    const char*& s = n.s;
    int token, word;
    if (int error = functionReference(name, length, userFunction, false, code, n.modes.library, &token, &word))
        return error;
    const BuiltinFunction* row = userFunction ? nullptr : builtinFunction(FUNCTION_NUMBER, code);
    FunctionForm form = row ? row->form : FORM_PLAIN;
    const char* after = skipBlanksIn(s);
    if (userFunction && *s != '(' && *after == '=' && after[1] != '=' && !n.modes.comparison) {
        // The function's own result, assigned inside its definition.
        CHECK(emitWord(n.wc, word));
        n.assignable = true;
    } else if (*s != '(') {
        if (form == FORM_STANDS_ALONE) {
            // BELL and NEWPAGE stand alone, as in a PRINT list.
            if (n.top[-1] != TOK_BOTTOM || n.top - n.top0 != 2 || *n.wc != n.wc0)
                return -ERR_SYNTAX;
            token = TOK_STRING_FUNCTION;
        } else if (!userFunction && numericFunctionSignature(0, code, nullptr) != 0) {
            return -ERR_ARGUMENT_LIST;
        }
        CHECK(emitReference(n.wc, n.tc, token, 0, word));
    } else {
        ExpressionModes arguments = n.modes;
        // A user function's MAT parameters take whole arrays, MAT name.
        if (form == FORM_ARRAYS || userFunction)
            arguments.arrayArgument = true;
        if (form == FORM_WHOLE_ARRAYS)
            arguments.ioList = true;
        int count, kinds[MAX_FUNCTION_ARGUMENTS];
        int used = compileFunctionArguments(s + 1, n.top, n.wc, n.tc, &count, kinds, arguments);
        if (used < 0)
            return used;
        if (!userFunction && numericFunctionSignature(count, code, kinds) != 0)
            return -ERR_ARGUMENT_LIST;
        CHECK(emitReference(n.wc, n.tc, token, count, word));
        s += 1 + used;
    }
    return 0;
}

// A name: a function, an array element (or range), or a variable; MAT in
// front (in argument and I/O lists) names a whole array.
static int compileNameElement(NumericParse& n)
{
    const char*& s = n.s;
    bool mat = takeMatPrefix(n.modes, s);
    int length = identifierLength(s);
    if (length == 0 || length > MAX_NAME_LENGTH)
        return -ERR_SYNTAX;
    char name[MAX_NAME_LENGTH + 1];
    takeName(s, length, name);
    bool userFunction = strncmp(name, "FN", 2) == 0;
    int code = -1;
    if (!userFunction) {
        if (n.modes.library)
            return -ERR_SYNTAX;
        if (const BuiltinFunction* row = findBuiltinFunction(name, FUNCTION_NUMBER))
            code = row->code;
    }
    if ((userFunction || code >= 0) && mat)
        return -ERR_MAT_FUNCTION;
    if (userFunction || code >= 0)
        return compileFunctionElement(n, name, length, userFunction, code);
    if (*s == '(') {
        int index = resolveVariable(name, length, true, false, false);
        if (index < 0)
            return index;
        int used = compileSubscripts(s + 1, n.top, n.wc, n.tc, index, !hasArgumentList(s, 0), n.modes);
        if (used < 0)
            return used;
        s += 1 + used;
        n.assignable = true;
        return 0;
    }
    int index = resolveVariable(name, length, mat, false, false);
    if (index < 0)
        return index;
    CHECK(emitWord(n.wc, index));
    n.assignable = !mat;
    return 0;
}

// The operator at s: its token (0 for none), its length, and whether it is
// a compound assignment.
static int readNumericOperator(const char* s, bool comparison, int* length, bool* compound)
{
    *length = 2;
    *compound = false;
    if (strncmp(s, "**", 2) == 0) return TOK_POWER;
    if (strncmp(s, "*=", 2) == 0) return *compound = true, TOK_MUL_ASSIGN;
    if (strncmp(s, "/=", 2) == 0) return *compound = true, TOK_DIV_ASSIGN;
    if (strncmp(s, "+=", 2) == 0) return *compound = true, TOK_ADD_ASSIGN;
    if (strncmp(s, "-=", 2) == 0) return *compound = true, TOK_SUB_ASSIGN;
    if (strncmp(s, "<<", 2) == 0) return TOK_SHIFT_LEFT;
    if (strncmp(s, ">>", 2) == 0) return TOK_SHIFT_RIGHT;
    if (strncmp(s, ">=", 2) == 0 || strncmp(s, "=>", 2) == 0) return TOK_GE;
    if (strncmp(s, "<=", 2) == 0 || strncmp(s, "=<", 2) == 0) return TOK_LE;
    if (strncmp(s, "<>", 2) == 0 || strncmp(s, "><", 2) == 0 || strncmp(s, "~=", 2) == 0) return TOK_NE;
    if (strncmp(s, "==", 2) == 0) return TOK_EQ;
    if (strncmp(s, "&&", 2) == 0) return TOK_AND;
    if (strncmp(s, "||", 2) == 0) return TOK_OR;
    if (strncmp(s, ":=", 2) == 0) return TOK_ASSIGN;
    if (strncmp(s, "AND ", 4) == 0) return *length = 3, TOK_AND;
    if (strncmp(s, "OR ", 3) == 0) return TOK_OR;
    *length = 1;
    switch (*s) {
    case '*': return TOK_MULTIPLY;
    case '/': return TOK_DIVIDE;
    case '%': return TOK_MODULO;
    case '+': return TOK_ADD;
    case '-': return TOK_SUBTRACT;
    case '>': return TOK_GT;
    case '<': return TOK_LT;
    case '=': return comparison ? TOK_EQ : TOK_ASSIGN;
    default: return 0;
    }
}

// Pushes the operator op: an assignment opens a group of its own; AND and
// OR join a chain, each operand of which may hold its own comparison and
// open with NOT; a level holds one comparison.
static int applyNumericOperator(NumericParse& n, int op, bool compound)
{
    if (op == TOK_ASSIGN) {
        if (!n.assignable || n.modes.operandSeen)
            return -ERR_SYNTAX;
        CHECK(pushOperatorByte(n.top, TOK_ASSIGN));
        CHECK(pushOperatorByte(n.top, TOK_GROUP_MARK));
        n.levelFlags |= LEVEL_ASSIGNMENT;
    } else if (compound) {
        if (!n.assignable)
            return -ERR_SYNTAX;
        CHECK(pushOperatorByte(n.top, op));
    } else if (op == TOK_AND || op == TOK_OR) {
        if (!(n.levelFlags & LEVEL_CHAIN)) {
            CHECK(pushOperator(n.top, n.wc, n.tc, TOK_CHAIN_START));
            n.levelFlags |= LEVEL_CHAIN;
        }
        CHECK(pushOperator(n.top, n.wc, n.tc, op));
        n.levelFlags &= static_cast<uint8_t>(~LEVEL_COMPARISON);
        n.elements = 0;
    } else {
        if (BETWEEN(TOK_GT, TOK_EQ, op)) {
            if (n.levelFlags & LEVEL_COMPARISON)
                return -ERR_SYNTAX;
            n.levelFlags |= LEVEL_COMPARISON;
        }
        n.modes.operandSeen = true;
        CHECK(pushOperator(n.top, n.wc, n.tc, op));
    }
    return 0;
}

// What follows an element: closing parentheses, then an operator. 0 when
// an operator was taken (an element follows), 1 at the expression's end,
// or minus an error number.
static int compileNumericOperator(NumericParse& n, bool argument)
{
    for (;;) {
        n.s = skipBlanksIn(n.s);
        int length;
        bool compound;
        int op = readNumericOperator(n.s, n.modes.comparison, &length, &compound);
        if (op == 0 && *n.s == ')') {
            if (n.depth == 0) {
                if (argument)
                    return 1;
                return -ERR_UNMATCHED_PARENTHESIS;
            }
            CHECK(closeLevel(n.top, n.wc, n.tc, &n.levelFlags));
            popOperatorByte(n.top);   // the group marker
            n.levelFlags = static_cast<uint8_t>(popOperatorByte(n.top));
            n.depth--;
            n.s++;
            n.assignable = false;
            continue;   // a closed group is an element: an operator follows
        }
        if (op == 0)
            return 1;
        n.s += length;
        CHECK(applyNumericOperator(n, op, compound));
        return 0;
    }
}

// Elements and operators up to the expression's end; 0, or minus an error number.
static int compileNumericElements(NumericParse& n, bool argument)
{
    CHECK(pushOperatorByte(n.top, 0));
    CHECK(pushOperatorByte(n.top, TOK_BOTTOM));
    for (;;) {
        n.assignable = false;
        n.s = skipBlanksIn(n.s);
        int prefix = compileNumericPrefix(n);
        if (prefix < 0)
            return prefix;
        if (prefix > 0)
            continue;
        n.elements++;
        const char* s = n.s;
        if (isDigit(*s) || *s == '.' || *s == '-')
            CHECK(compileNumericLiteralElement(n));
        else if (*s == '"' || *s == '\'' || (identifierLength(s) > 0 && s[identifierLength(s)] == '$'))
            CHECK(compileStringComparison(n));
        else if (identifierLength(s) > 0)
            CHECK(compileNameElement(n));
        else
            return -ERR_SYNTAX;
        int end = compileNumericOperator(n, argument);
        if (end < 0)
            return end;
        if (end > 0)
            break;
    }
    CHECK(closeLevel(n.top, n.wc, n.tc, &n.levelFlags));
    if (n.depth > 0)
        return -ERR_UNMATCHED_PARENTHESIS;
    popOperatorByte(n.top);   // bottom marker
    popOperatorByte(n.top);   // the 0 below it
    return 0;
}

#undef CHECK

int compileNumericPart(const char* text, uint8_t*& top, uint8_t** wc, uint8_t** tc, int* constantSubscript, bool argument,
                       const ExpressionModes& modes)
{
    const char* start = text + 2;
    if (constantSubscript) {
        int length;
        *constantSubscript = constantSubscriptAt(start, &length);
        if (*constantSubscript >= 0)
            return length;
    }
    uint8_t* tc0 = *tc;
    NumericParse n{modes, start, top, wc, tc, *wc, top};
    int result = compileNumericElements(n, argument);
    if (result < 0) {
        *wc = n.wc0;
        *tc = tc0;
        top = n.top0;
        return result;
    }
    return static_cast<int>(n.s - start);
}

int compileNumericExpression(const char* text, uint8_t* operatorTop, uint8_t** writeCursor, uint8_t** tokenCursor,
                             int* constantSubscript, ExpressionModes modes)
{
    uint8_t* top = operatorTop;
    return compileNumericPart(text, top, writeCursor, tokenCursor, constantSubscript, false, modes);
}

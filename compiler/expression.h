// expression.h - the numeric- and string-expression compilers.
//
// Both write reverse-Polish object code behind the token at *tokenCursor
// (the clause's count byte at first) and leave the last token open, so the
// caller's next token gives it its pointer bits. The expression text starts
// two bytes after the text pointer; the text is the scanner's normalised
// form. Both return the characters compiled or minus an error number; on
// failure the cursors are as they were on entry. The statement being
// compiled hands them its modes; a nested expression gets its own copy.
#pragma once

#include <cstdint>
#include <cstring>

#include "compiler/work.h"
#include "core/basic.h"

enum : int { ARG_STRING = 1, ARG_NUMERIC = 2 };

// The modes an expression compiles under. The statement compiler sets them
// per statement; an expression hands a copy to each expression nested in
// it, changed where the nested one is read otherwise (a function's
// arguments that take whole arrays, a string operand of a comparison), so
// no callee changes the modes of its caller.
struct ExpressionModes {
    bool comparison = false;      // the expression is a condition: "=" compares
    bool stringOperand = false;   // the string compiler compiles a comparison's left operand
    bool operandSeen = false;     // an operator was compiled: "=" can no longer start an assignment
    bool arrayArgument = false;   // MAT NAME is an array reference
    bool ioList = false;          // an I/O list: MAT NAME is an array reference
    bool arrayItems = false;      // a list of whole arrays one by one (READ's, WRITE's): no "(MAT A, MAT B)" group
    bool redimension = false;     // MAT target: subscripts are new dimensions, never the short form
    bool library = false;         // LIBRARY: the names listed are user functions

    bool operator==(const ExpressionModes&) const = default;
};

int compileNumericExpression(const char* text, uint8_t* operatorTop, uint8_t** writeCursor, uint8_t** tokenCursor,
                             int* constantSubscript, ExpressionModes modes);
int compileStringExpression(const char* text, uint8_t* operatorTop, uint8_t** writeCursor, uint8_t** tokenCursor,
                            int* constantSubscript, ExpressionModes modes);

// 0 when a built-in function takes the argument kinds (ARG_STRING or
// ARG_NUMERIC each), -1 otherwise.
int numericFunctionSignature(int count, int code, const int* kinds);
int stringFunctionSignature(int count, int code, const int* kinds);

// 1 when a "," follows at the top level of the parentheses opened at
// text[open], or when their ")" is followed by "(".
int hasArgumentList(const char* text, int open);

// Internal forms shared by the two compilers: argument marks that a ")"
// with no level open ends the expression instead of being an error.
#define MAX_FUNCTION_ARGUMENTS 63
// Compiles the arguments of a function after its "(" at s: their count and
// kinds come back; the result is the characters used through ")", or minus
// an error number.
// The expression area as it was before an attempt to compile an operand:
// an attempt that is given up may already have closed the open token (its
// pointer bits set, a count byte inserted behind it), so the bytes from that
// token up to the write cursor are put back with the cursors.
struct ExpressionSnapshot {
    uint8_t** writeCursor;
    uint8_t** tokenCursor;
    uint8_t* write0;
    uint8_t* token0;
    int length;
    uint8_t bytes[CLAUSE_BUFFER_SIZE];

    ExpressionSnapshot(uint8_t** wc, uint8_t** tc)
        : writeCursor(wc), tokenCursor(tc), write0(*wc), token0(*tc), length(static_cast<int>(*wc - *tc))
    {
        ZV_ASSERT(length >= 0 && length <= CLAUSE_BUFFER_SIZE);
        memcpy(bytes, token0, static_cast<size_t>(length));
    }
    void restore() const
    {
        memcpy(token0, bytes, static_cast<size_t>(length));
        *writeCursor = write0;
        *tokenCursor = token0;
    }
};

// The parts below compile the expressions nested in another one (an
// argument, a subscript, a position, a string operand): each is an
// expression of its own, and a comparison in it counts for it alone.
// compileStringPart reports through compared (when not null) whether the
// string expression itself, outside the expressions nested in it, holds a
// comparison: a string operand of the numeric compiler must, and a
// function argument that does is a number.
int compileFunctionArguments(const char* s, uint8_t*& top, uint8_t** writeCursor, uint8_t** tokenCursor, int* count,
                             int* kinds, const ExpressionModes& modes);
int compileNumericPart(const char* text, uint8_t*& top, uint8_t** writeCursor, uint8_t** tokenCursor,
                       int* constantSubscript, bool argument, const ExpressionModes& modes);
int compileStringPart(const char* text, uint8_t*& top, uint8_t** writeCursor, uint8_t** tokenCursor,
                      int* constantSubscript, bool argument, const ExpressionModes& modes, bool* compared);

// Writing code and operators (exprcode.cpp).
int emitWord(uint8_t** writeCursor, int word);
int emitToken(uint8_t** writeCursor, uint8_t** tokenCursor, int code);
// A reference token: the token, a byte with the argument count, the word.
int emitReference(uint8_t** writeCursor, uint8_t** tokenCursor, int token, int count, int word);
int pushOperatorByte(uint8_t*& top, int value);
int popOperatorByte(uint8_t*& top);
// Writes stronger or equal operators from the stack, then writes or pushes
// the new one; see operatorPrecedenceTable.
int pushOperator(uint8_t*& top, uint8_t** writeCursor, uint8_t** tokenCursor, int op);

// Finds or creates the entry of a variable, array or user function named
// by name[0..length) (arrays under "MAT "); its index or minus an error.
int resolveVariable(const char* name, int length, bool array, bool string, bool function);
// The token and word that name a function: a built-in one by its code, a
// user function (string or numeric) by its entry, resolved here. 0 or minus
// an error.
int functionReference(const char* name, int length, bool userFunction, bool string, int code, bool library,
                      int* token, int* word);
// True when the program (or the line being compiled) has an array of that name.
bool arrayExists(const char* name, int length);
// Reads an identifier of at most limit characters; its length, 0 when none.
int identifierLength(const char* s);
// Steps over "MAT " before a name where the list takes whole arrays (an
// argument or I/O list); true when it was there.
bool takeMatPrefix(const ExpressionModes& modes, const char*& s);
// Copies the length characters of the name at s into name, ended by a NUL,
// and steps s past them.
void takeName(const char*& s, int length, char* name);

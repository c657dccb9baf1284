// objcode.h - the object code of a program line: clauses, token bytes and
// their operand words.
//
// Clause, in order:
//   count byte n (0..63)           operand words pushed before any token
//   n words                        16-bit, little-endian, unaligned
//   expression tokens, then 0x00   only when n > 0 (reverse Polish order)
//   statement token and its words
//   clause tokens and their words
//   the last token carries the end-of-clause bits 01 (no words)
// A byte of 64 or more where a count byte is expected ends the line. A FORM
// clause (statement code 30) runs to the end of the line.
//
// Token byte: code in bits 0-5; bits 6-7 what follows it:
//   00 nothing   01 end of clause   10 one word   11 a count byte (2..63) and that many words
// A word of 256 or more is a dictionary index; below 256 a small number.
#pragma once

#include <cstdint>

#include "core/basic.h"

enum : uint8_t {
    PTR_NONE = 0x00, PTR_END = 0x40, PTR_ONE = 0x80, PTR_COUNT = 0xC0,
};

// Expression token codes.
enum : uint8_t {
    TOK_SHIFT_LEFT = 1, TOK_SHIFT_RIGHT = 2, TOK_POWER = 7, TOK_MULTIPLY = 8, TOK_DIVIDE = 9,
    TOK_MODULO = 10, TOK_ADD = 11, TOK_SUBTRACT = 12, TOK_ASSIGN = 13, TOK_ASSIGN_SUBSTRING = 14,
    TOK_CONCAT = 15, TOK_GT = 17, TOK_LT = 18, TOK_GE = 19, TOK_LE = 20, TOK_NE = 21, TOK_EQ = 22,
    TOK_MUL_ASSIGN = 24, TOK_DIV_ASSIGN = 25, TOK_ADD_ASSIGN = 27, TOK_SUB_ASSIGN = 28,
    TOK_GROUP_MARK = 31,
    TOK_USER_FUNCTION = 32, TOK_STRING_FUNCTION = 33, TOK_NUMERIC_FUNCTION = 34, TOK_ARRAY_ELEMENT = 35,
    TOK_ARRAY_REDIM = 36, TOK_ARRAY_SHORT = 37, TOK_ARRAY_RANGE = 38, TOK_LIBRARY_FUNCTION = 39,
    TOK_CLOSE = 47,
    TOK_NOT = 48, TOK_COMPLEMENT = 49, TOK_NEGATE = 50, TOK_ABS = 51, TOK_INT = 52, TOK_SGN = 53,
    TOK_CHAIN_START = 58, TOK_CHAIN_END = 59, TOK_AND = 61, TOK_OR = 62, TOK_BOTTOM = 63,
};

// The token behind ON ... GOTO's or GOSUB's list that carries its NONE target.
#define ON_NONE_TOKEN 46

// The internal string-function code of a substring NAME$(M:N).
#define SUBSTRING_FUNCTION 100
#define MAX_OPERAND_WORDS 63

// Closes the token at *tokenCursor: gives it the pointer bits for the words
// written behind it up to *writeCursor (a count byte is inserted for two or
// more) and leaves *tokenCursor at *writeCursor, where the next token byte
// goes. 1, or -1080 when more than 63 words follow the token.
int packPointerCount(uint8_t** tokenCursor, uint8_t** writeCursor);

// Reads the pointer bits of the token at *cursor and moves past it: 0, -1
// for the end of a clause, 1, or the count byte's value (moving past it too).
inline int nextPointerCount(const uint8_t** cursor)
{
    uint8_t b = **cursor;
    (*cursor)++;
    switch (codeBytePointerBits(b)) {
    case PTR_NONE:
        return 0;
    case PTR_END:
        return -1;
    case PTR_ONE:
        return 1;
    default: {
        int n = **cursor;
        (*cursor)++;
        return n;
    }
    }
}

// Reads a clause's count byte and moves *cursor to its operand words: the
// number of words, with *hasExpression saying whether expression tokens and
// their 0 end byte follow them. An expression that starts with a token (a
// built-in or user function called without arguments) has no words to count;
// its count byte 0 is followed by a 0 byte, which no statement token is, so
// that such a clause is not read as one without an expression.
inline int readClauseCount(const uint8_t** cursor, bool* hasExpression)
{
    const uint8_t* p = *cursor;
    int n = *p++;
    *hasExpression = n > 0;
    if (n == 0 && *p == 0) {
        p++;
        *hasExpression = true;
    }
    *cursor = p;
    return n;
}

// A definition line starts with the GOTO clause that takes the run past the
// body (count 0, token, line word, end): 5 bytes. The clause behind it holds
// the function's words: its result entry, then the parameter groups.
constexpr int DEF_PREFIX_BYTES = 5;

// The start of the clause after the one at clause; end is one past the
// line's last byte. Null when the clause is not valid object code.
const uint8_t* skipClause(const uint8_t* clause, const uint8_t* end);
// Past the end mark at p and the end marks that follow it: the next clause,
// or null when the code ends before the mark.
template <typename Byte>
Byte* pastClauseEnd(Byte* p, const uint8_t* end)
{
    if (p >= end)
        return nullptr;
    p++;
    while (p < end && codeBytePointerBits(*p) == PTR_END)
        p++;
    return p;
}

inline void storeShort(uint8_t* place, int value)
{
    place[0] = static_cast<uint8_t>(value);
    place[1] = static_cast<uint8_t>(value >> 8);
}

inline int16_t fetchShort(const uint8_t* place)
{
    return static_cast<int16_t>(place[0] | (place[1] << 8));
}

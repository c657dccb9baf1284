// clausewalk.h - the one walk over a clause's count byte, operand words and
// tokens, shared by the skip over a clause and the turn of its words.
#pragma once

#include <cstdint>

#include "compiler/objcode.h"
#include "compiler/stmtcodes.h"

// The words behind a token byte at *p (advanced past the token and its
// count byte); -1 when the token is an end mark or runs past the end.
template <typename Byte>
int tokenWordsIn(Byte** p, const uint8_t* end)
{
    if (*p >= end)
        return -1;
    if (codeBytePointerBits(**p) == PTR_COUNT && *p + 1 >= end)
        return -1;
    const uint8_t* token = *p;
    int words = nextPointerCount(&token);
    *p += token - *p;
    return words;
}

// Walks the clause at p: words(&p, n) moves p past n operand words and is
// false when n is negative (an end mark inside an expression) or the words do
// not hold together; form(p) answers the next clause after a FORM statement
// at p, whose format codes are not tokens. The next clause, or null when the
// clause does not hold together. Both walks inline their steps, so the skip
// stays a loop over bytes.
template <typename Byte, typename Words, typename Form>
Byte* walkClause(Byte* p, const uint8_t* end, Words words, Form form)
{
    if (p + 1 >= end || *p >= 64)
        return nullptr;   // no statement token can follow
    const uint8_t* counted = p;
    bool expression;
    int n = readClauseCount(&counted, &expression);
    p += counted - p;
    if (expression) {
        if (!words(&p, n))
            return nullptr;
        while (p < end && *p != 0)
            if (!words(&p, tokenWordsIn(&p, end)))
                return nullptr;
        if (p >= end)
            return nullptr;
        p++;
    }
    if (p >= end)
        return nullptr;
    if (codeByteValue(*p) == ST_FORM)
        return form(p);
    while (p < end && codeBytePointerBits(*p) != PTR_END)
        if (!words(&p, tokenWordsIn(&p, end)))
            return nullptr;
    return pastClauseEnd(p, end);
}

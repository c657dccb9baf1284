// objcode.cpp - packing and walking token bytes.
#include "compiler/objcode.h"

#include <cstring>

#include "compiler/stmtcodes.h"
#include "core/basic.h"
#include "core/errors.h"

int packPointerCount(uint8_t** tokenCursor, uint8_t** writeCursor)
{
    uint8_t* token = *tokenCursor;
    int words = static_cast<int>((*writeCursor - token) / 2);
    if (words > MAX_OPERAND_WORDS)
        return -ERR_TOO_MANY_OPERANDS;
    *token &= 0x3F;
    if (words == 1) {
        *token |= PTR_ONE;
    } else if (words >= 2) {
        *token |= PTR_COUNT;
        memmove(token + 2, token + 1, static_cast<size_t>(words) * 2);
        token[1] = static_cast<uint8_t>(words);
        (*writeCursor)++;
    }
    *tokenCursor = *writeCursor;
    return 1;
}

const uint8_t* skipClause(const uint8_t* p, const uint8_t* end)
{
    if (p + 1 >= end || *p >= 64)
        return nullptr;   // no statement token can follow
    bool expression;
    int n = readClauseCount(&p, &expression);
    if (expression) {
        p += 2 * n;
        while (p < end && *p != 0) {
            int words = nextPointerCount(&p);
            if (words < 0)
                return nullptr;   // an end mark inside an expression
            p += 2 * words;
        }
        if (p >= end)
            return nullptr;
        p++;
    }
    if (p >= end)
        return nullptr;
    if (codeByteValue(*p) == ST_FORM)
        return end;   // FORM: format codes, not tokens, up to the end of the line
    while (p < end && codeBytePointerBits(*p) != PTR_END) {
        int words = nextPointerCount(&p);
        p += 2 * words;
    }
    return pastClauseEnd(p, end);
}

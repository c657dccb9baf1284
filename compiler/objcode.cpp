// objcode.cpp - packing and walking token bytes.
#include "compiler/objcode.h"

#include <cstring>

#include "compiler/clausewalk.h"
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
    // Words that run past the end stop the walk at its next look at the end.
    auto skipWords = [](const uint8_t** at, int words) {
        if (words < 0)
            return false;
        *at += 2 * words;
        return true;
    };
    // FORM: format codes, not tokens, up to the end of the line.
    return walkClause(p, end, skipWords, [end](const uint8_t*) { return end; });
}

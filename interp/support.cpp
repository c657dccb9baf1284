// support.cpp - small routines the interpreter and its neighbours share:
// walking the clauses of a line, number conversions of operands, the DATA
// search, procedure-file input, byte translation and border specifications.
#include <cstring>

#include "compiler/objcode.h"
#include "compiler/pcb.h"
#include "compiler/statement.h"
#include "compiler/stmtcodes.h"
#include "core/countedtext.h"
#include "core/errors.h"
#include "interp/run.h"

// ---- clause walking --------------------------------------------------------------------

const uint8_t* lineCodeEnd(const linetbl* line)
{
    // The byte just before the code holds its length, so the result points one past the last code
    // byte. A line without code gives null.
    return line->code ? line->code + line->code[-1] : nullptr;
}

void skipToNextClause(const uint8_t** position)
{
    for (;;) {
        int k = nextPointerCount(position);
        if (k < 0)
            return;
        *position += 2 * k;
    }
}

// Works on a copy and stores it only at the end, leaving the position on the statement token,
// behind the clause's operand words and any expression.
void skipToStatement(const uint8_t** position)
{
    const uint8_t* p = *position;
    bool expression;
    int count = readClauseCount(&p, &expression);
    p += 2 * count;
    if (expression) {
        while (*p != 0) {
            int k = nextPointerCount(&p);
            ZV_ASSERT(k >= 0);
            p += 2 * k;
        }
        // The zero byte that ends the expression is stepped over too, as the statement token comes
        // after it.
        p++;
    }
    *position = p;
}

const uint8_t* statementTokenOf(const uint8_t* clause)
{
    skipToStatement(&clause);
    return clause;
}

void nextClause(const uint8_t** position, const uint8_t* lineEnd)
{
    // The operands come before the statement token, so they must be skipped before the token can
    // be tested for ST_FORM, which ends the walk of its line.
    skipToStatement(position);
    if (codeByteValue(**position) == ST_FORM) {
        *position = lineEnd;
        return;
    }
    skipToNextClause(position);
    while (*position < lineEnd && codeBytePointerBits(**position) == PTR_END)
        ++*position;
    // Callers loop while the position is below the line's end and compare it with offsets, so it
    // must not pass that end.
    if (*position > lineEnd)
        *position = lineEnd;
}

// Turns a code offset into a clause number counted from 1. With clauses at 0, 7 and 12 and the end
// at 20, offset 9 gives 2, offset 7 also gives 2, and offset 20 gives 4, one past the last clause.
int lineClauseNumber(const linetbl* line, int offset)
{
    if (offset == 0)
        return 1;
    const uint8_t* end = lineCodeEnd(line);
    const uint8_t* desired = line->code + offset;
    ZV_ASSERT(desired <= end);
    const uint8_t* p = line->code;
    int number = 0;
    while (p < end) {
        number++;
        nextClause(&p, end);
        if (p > desired)
            return number;
        if (p == desired)
            return number + 1;
    }
    return number;
}

int clauseOffset(const linetbl* line, int clause, int* offset)
{
    const uint8_t* end = lineCodeEnd(line);
    const uint8_t* p = line->code;
    for (int n = 1; n < clause; n++) {
        if (p >= end || *p >= 0x40)
            return ERR_NO_SUCH_CLAUSE;
        nextClause(&p, end);
    }
    // The loop checks a clause only before stepping over it, so the one it lands on is checked
    // here: asking for clause 4 of three ends exactly at the line's end. Clause 1 is accepted
    // unchecked, with offset 0.
    if (clause > 1 && (p >= end || *p >= 0x40))
        return ERR_NO_SUCH_CLAUSE;
    *offset = static_cast<int>(p - line->code);
    return 0;
}

// ---- DATA -----------------------------------------------------------------------------

// A DATA line's source stays with its code: rows byte, five digits, then
// items, the statement's first ([1] and its code) behind a label and an
// indentation.
const uint8_t* findNextDataLine()
{
    pcb* program = t.curpcb;
    int16_t line = program->dataLine;
    // A nonzero offset means this line was already delivered, so the search resumes behind it;
    // with offset 0 the line itself is still a candidate. Lines follow their next links, not their
    // index order.
    if (program->dataOffset != 0 && line >= 0)
        line = program->lineptr[line].next;
    for (; line >= 0 && line < program->lineCount; line = program->lineptr[line].next) {
        linetbl* entry = &program->lineptr[line];
        if (!(entry->lineFlags() & LF_INLINE_SOURCE) || !entry->source)
            continue;
        const uint8_t* record = entry->source;
        const uint8_t* p = record + 6;
        while (*p != SRC_END && *p != SRC_STATEMENT)
            p += sourceItemLength(p);
        // Only the first statement of a line is tested. When nothing is found, the program's
        // position stays as it was.
        if (*p == SRC_STATEMENT && p[1] == ST_DATA) {
            program->dataLine = line;
            program->dataOffset = static_cast<int16_t>(p + 2 - record);
            return p + 2;
        }
    }
    return nullptr;
}

// ---- procedure input ---------------------------------------------------------------


int readProcedureInputLine(uint8_t* buffer, const uint8_t* statement, bool keepNewline)
{
    // On entry the buffer's length word is its capacity. The stored length is only returned, not
    // written back; errors come back negative.
    int capacity = countedLength(buffer);
    uint8_t* text = buffer + 2;
    int stored = 0;
    bool sawAny = false;
    uint8_t b;
    for (;;) {
        if (stored >= capacity)
            break;
        if (interpHooks.readProcedureInput(&b) <= 0) {
            // Input that ends without a newline still yields its last line, even if that held
            // nothing but dropped control characters.
            if (sawAny || stored > 0)
                return stored;
            if (!statement)
                return -ERR_DATA_EXHAUSTED;
            const uint8_t* p = statement;
            for (;;) {
                const uint8_t* token = p;
                int k = nextPointerCount(&p);
                if (k < 0)
                    break;
                // The first token is the statement itself, so its value must not be taken for an
                // ERREXIT_EOF clause.
                if (token != statement && codeByteValue(*token) == ERREXIT_EOF)
                    return -ERR_DATA_EXHAUSTED;
                p += 2 * k;
            }
            // With no such clause the end of input switches procedure input off; the cleared flag
            // is what tells this 0 from an empty line.
            runFlags &= static_cast<uint8_t>(~RUN_PROC_INPUT);
            return 0;
        }
        sawAny = true;
        if (b == '\n') {
            if (keepNewline)
                text[stored++] = b;
            return stored;
        }
        if (b < 32)
            continue;
        text[stored++] = b;
    }
    // A full buffer is an error only if more text follows on the line: with capacity 5, HELLO and
    // a newline returns 5, while HELLO! overflows. With keepNewline the rest stays unread for the
    // next call.
    if (!keepNewline) {
        while (interpHooks.readProcedureInput(&b) > 0) {
            if (b == '\r')
                continue;
            if (b == '\n')
                break;
            return -ERR_STRING_OVERFLOW;
        }
    }
    return stored;
}

// ---- bytes and borders ------------------------------------------------------------

void translateBytes(const uint8_t* table, uint8_t* buffer, int32_t length)
{
    // Every byte value can be an index, so the table needs 256 entries.
    for (int32_t i = 0; i < length; i++)
        buffer[i] = table[buffer[i]];
}

static const uint8_t borderTable[4][12] = {
    {0xDA, 0xD9, 0xC4, 0xB3, 0xBF, 0xC0, 0xB7, 0xC0, 0xBF, 0xD4, 0xB7, 0xD4},
    {0xD6, 0xBD, 0xC4, 0xBA, 0xBF, 0xD3, 0xB7, 0xD3, 0xBF, 0xC8, 0xB7, 0xC8},
    {0xD5, 0xBE, 0xCD, 0xB3, 0xB8, 0xC0, 0xBB, 0xC0, 0xB8, 0xD4, 0xBB, 0xD4},
    {0xC9, 0xBC, 0xCD, 0xBA, 0xB8, 0xD3, 0xBB, 0xD3, 0xB8, 0xC8, 0xBB, 0xC8},
};
static const uint8_t shadowFrame[8] = {0xDA, 0xC4, 0xBF, 0xDE, 0xDB, 0xDC, 0xC0, 0xB3};

// Row v supplies frame bytes 0 to 2, 6 and 7, row h bytes 3 to 5. Columns 4 to 11 are four pairs
// selected by h: h = 3 takes columns 10 and 11.
static void frameFor(int v, int h, uint8_t frame[8])
{
    frame[0] = borderTable[v][0];
    frame[1] = borderTable[v][2];
    frame[2] = borderTable[v][4 + 2 * h];
    frame[3] = borderTable[h][3];
    frame[4] = borderTable[h][1];
    frame[5] = borderTable[h][2];
    frame[6] = borderTable[v][5 + 2 * h];
    frame[7] = borderTable[v][3];
}

// Returns how many characters of the spec were used: 1 for a letter, 2 for a matched pair, 8 for a
// literal frame, or 0 with the frame untouched.
int parseBorderSpec(const char* spec, uint8_t frame[8])
{
    size_t n = strlen(spec);
    if (n == 0)
        return 0;
    switch (spec[0]) {
    case 'B': case 'b': memset(frame, ' ', 8); return 1;
    case 'S': case 's': frameFor(0, 0, frame); return 1;
    case 'D': case 'd': frameFor(3, 3, frame); return 1;
    case 'H': case 'h': memcpy(frame, shadowFrame, 8); return 1;
    default: break;
    }
    int v = -1, h = -1;
    for (int i = 0; i < 4; i++) {
        // The table bytes are above 127, so without the cast a signed char would never match them.
        if (borderTable[i][0] == static_cast<uint8_t>(spec[0]))
            v = i;
        if (n > 1 && borderTable[i][1] == static_cast<uint8_t>(spec[1]))
            h = i;
    }
    // The literal frame is tried only after the pair fails, so a longer spec whose first two
    // characters both match uses just those two.
    if (v < 0 || h < 0) {
        if (n >= 8) {
            memcpy(frame, spec, 8);
            return 8;
        }
        return 0;
    }
    frameFor(v, h, frame);
    return 2;
}

// ---- settings of the running program -------------------------------------------------

#define SOFLOW_SLOT 0
// softOverflowIgnored, used when parameters are bound, tests for the same -3.
#define ON_IGNORE (-3)

bool programIgnoresSoflow()
{
    // While a linked library function runs, t.curpcb is the library, so its settings answer here,
    // not the caller's.
    return t.curpcb && t.curpcb->onTable[SOFLOW_SLOT] == ON_IGNORE;
}

bool programCollatesAlternate()
{
    return t.curpcb && t.curpcb->optionBytes[2] == 1;
}

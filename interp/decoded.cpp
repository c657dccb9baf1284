// decoded.cpp - the decoded form of numeric assignment and NEXT clauses:
// operands and operators read once from the object code and then run on
// plain doubles, with the value stored into its target at the end; NEXT
// resumes behind its FOR clause from the position kept beside the FOR frame.
//
// A clause is decoded when it is, in object code,
//   count byte n >= 1, n words (target, then operands), the tokens of
//   + - * / and power each followed by its operand words, one assignment
//   (plain, or fused with the last operator), the byte 0, LET without words
//   and the clause's closing tokens.
// Every word must be a dictionary index. Anything else is left to the token
// walk, and so is any clause whose run would differ from the walk's: an
// operand or target that is not a numeric scalar when the clause runs, an
// index beyond the dictionary, a product or quotient that raises error 6,
// and too little room left on the RPN or work stack for the walk's own
// operands and temporaries (so that 9001 and 9002 arise where they did).
// The walk then runs the clause from its start: nothing has been stored.
// NEXT is decoded when it names its control variable alone; the walk runs
// it when there is no frame for it (error 220) or no resume position is kept
// for this NEXT's FOR clause.
//
// Decoded clauses are kept in a small table addressed by the clause's
// position and trusted only under the codeSerial they were decoded in.
#include <cstdint>
#include <initializer_list>

#include "compiler/objcode.h"
#include "compiler/stmtcodes.h"
#include "interp/decoded.h"

namespace decoded {

DecodedClause decodedTable[TABLE_SIZE];

namespace {

uint8_t operatorOf(int code)
{
    switch (code) {
    case TOK_POWER: return OP_POWER;
    case TOK_MULTIPLY: return OP_MULTIPLY;
    case TOK_DIVIDE: return OP_DIVIDE;
    case TOK_ADD: return OP_ADD;
    case TOK_SUBTRACT: return OP_SUBTRACT;
    default: return OP_OPERAND;
    }
}

bool addOperand(DecodedClause& d, int word, int* values)
{
    if (word < DICT_BASE || d.opCount == MAX_OPS || *values == MAX_VALUES)
        return false;
    d.ops[d.opCount++] = {OP_OPERAND, static_cast<uint16_t>(word)};
    d.highestIndex = maxOf(d.highestIndex, static_cast<uint16_t>(word));
    ++*values;
    d.rpnWords = static_cast<uint8_t>(maxOf(static_cast<int>(d.rpnWords), *values + 1));
    return true;
}

bool addOperands(DecodedClause& d, const uint8_t** pc, int count, int* values)
{
    for (int i = 0; i < count; i++) {
        if (!addOperand(d, static_cast<uint16_t>(fetchShort(*pc)), values))
            return false;
        *pc += 2;
    }
    return true;
}

// NEXT: count byte 1, the control variable, the byte 0, the NEXT token with
// its FOR clause's line index and negated offset, the closing tokens.
bool decodeNext(DecodedClause& d)
{
    const uint8_t* pc = d.at;
    if (pc[0] != 1 || pc[3] != 0 || pc[4] != (ST_NEXT | PTR_COUNT) || pc[5] != 2)
        return false;
    int control = static_cast<uint16_t>(fetchShort(pc + 1));
    if (control < DICT_BASE)
        return false;
    d.target = d.highestIndex = static_cast<uint16_t>(control);
    d.rpnWords = 1;
    d.forLine = fetchShort(pc + 6);
    d.forOffset = fetchShort(pc + 8);
    d.end = skipToClauseEnd(pc + 4);
    return true;
}

// Fills d from the clause at d.at; false when the clause is not of the form.
bool decodeLet(DecodedClause& d)
{
    const uint8_t* pc = d.at;
    int n = *pc++;
    if (n < 1)
        return false;
    int target = static_cast<uint16_t>(fetchShort(pc));
    pc += 2;
    if (target < DICT_BASE)
        return false;
    d.target = static_cast<uint16_t>(target);
    d.highestIndex = d.target;
    d.rpnWords = 1;
    int values = 0;
    if (!addOperands(d, &pc, n - 1, &values))
        return false;
    bool assigned = false;
    while (!assigned) {
        uint8_t token = *pc;
        int code = codeByteValue(token);
        if (token == TOK_ASSIGN) {
            // target = value
            if (values != 1)
                return false;
            pc++;
            assigned = true;
            break;
        }
        uint8_t op = operatorOf(code);
        if (op == OP_OPERAND || codeBytePointerBits(token) == PTR_END)
            return false;
        int k = nextPointerCount(&pc);
        if (values < 2 || d.opCount == MAX_OPS)
            return false;
        d.ops[d.opCount++] = {op, 0};
        values--;
        if (k == 0 && *pc == TOK_ASSIGN) {
            // The operator writes straight into the target.
            if (values != 1)
                return false;
            pc++;
            assigned = true;
            break;
        }
        d.temporaries++;
        if (!addOperands(d, &pc, k, &values))
            return false;
    }
    if (*pc++ != 0 || codeByteValue(*pc) != ST_LET || codeBytePointerBits(*pc) == PTR_ONE
        || codeBytePointerBits(*pc) == PTR_COUNT)
        return false;
    d.end = skipToClauseEnd(pc);
    return true;
}

// Decodes the clause at clause into d, as LET, NEXT or left to the walk.
void decodeAt(DecodedClause& d, const uint8_t* clause)
{
    for (uint8_t kind : {CLAUSE_LET, CLAUSE_NEXT}) {
        d = DecodedClause();
        d.at = clause;
        d.serial = codeSerial;
        if (kind == CLAUSE_LET ? decodeLet(d) : decodeNext(d)) {
            d.kind = kind;
            return;
        }
    }
    d.kind = CLAUSE_WALK;
}

}  // namespace

DecodedClause* decodeIntoSlot(size_t slot, const uint8_t* clause)
{
    decodedTable[slot + 1] = decodedTable[slot];
    decodeAt(decodedTable[slot], clause);
    return &decodedTable[slot];
}

}  // namespace decoded

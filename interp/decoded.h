// decoded.h - the decoded form of the commonest clauses (numeric
// assignments, NEXT, IF, and the substring and append clauses of strings)
// and its run, the hot part inlined into the execution loop (the decoding
// is decoded.cpp's).
#pragma once

#include <cmath>
#include <cstdint>

#include "compiler/pcb.h"
#include "core/countedtext.h"
#include "core/dictentry.h"
#include "interp/loop.h"
#include "interp/run.h"

namespace decoded {

// OP_LEN: the length of the string operand named; OP_COMPARE: 1 or 0 by
// the comparison code held in index.
enum : uint8_t { OP_OPERAND, OP_LEN, OP_POWER, OP_MULTIPLY, OP_DIVIDE, OP_ADD, OP_SUBTRACT, OP_COMPARE };

const int MAX_OPS = 24;
const int MAX_VALUES = 12;

struct DecodedOp {
    uint8_t op;
    uint16_t index;   // OP_OPERAND, OP_LEN: the dictionary index of the operand; OP_COMPARE: the code
};

// LET: target = numeric expression; NEXT; IF: the condition an expression,
// or a comparison of two strings; SUBSTRING_LET: T$ = S$(B:E);
// SUBSTRING_ASSIGN: T$(B:E) = S$; APPEND: T$ = T$ & S$.
enum : uint8_t {
    DECODED_KIND_WALK, DECODED_KIND_LET, DECODED_KIND_NEXT, DECODED_KIND_IF, DECODED_KIND_SUBSTRING_LET,
    DECODED_KIND_SUBSTRING_ASSIGN, DECODED_KIND_APPEND,
};

// The commonest expressions, run without the general loop: one value
// (a), one operation (a b op), and two: (a op b) op c in RPN a b op c op,
// a op (b op c) in RPN a b c op op. A value is an operand or LEN; in the
// shapes ..._OPERANDS every value is an operand.
enum : uint8_t {
    SHAPE_LIST, SHAPE_VALUE, SHAPE_ONE, SHAPE_TWO_LEFT, SHAPE_TWO_RIGHT, SHAPE_ONE_OPERANDS, SHAPE_TWO_LEFT_OPERANDS,
    SHAPE_TWO_RIGHT_OPERANDS,
};

// What the walk knows of a clause's target list: not yet looked for; none
// (its statement receives no values, or no substring can stand in its
// list); one, whose substrings note their origins.
enum : uint8_t { TARGETS_UNREAD, TARGETS_NONE, TARGETS_LIST };

struct DecodedClause;
// A clause that stands for none: it is at no position, so that a follow
// pointing at it never matches.
extern DecodedClause noClause;

// The way from a place where a clause leaves the run (behind it, or where
// its NEXT jumps back) to the clause that runs next while the run is quiet:
// the line starts on the way (lines flagged 0x80 passed over, each other
// line counting once towards the keyboard poll and noting its number), the
// line the clause is in and the clause's decoded form. It is found while its
// own clause holds the current codeSerial (a clause decoded again starts
// without one) and holds while clause still holds the decoding it found
// (the same stamp), which was made under that codeSerial.
struct Successor {
    DecodedClause* clause = &noClause;
    uint64_t stamp = ~0ull;           // clause's stamp when found; none is ~0
    int32_t sample = 0;               // the last line number noted on the way; 0: none
    int16_t line = 0;                 // the line the clause is in
    uint16_t lineStarts = 0;
};

struct DecodedClause {
    const uint8_t* at = nullptr;   // the clause's count byte
    uint32_t serial = 0;
    uint64_t stamp = 0;            // one for each decoding, kept when it moves to another place
    uint8_t kind = DECODED_KIND_WALK;
    uint8_t shape = SHAPE_LIST;    // LET, IF: how the operations stand (set once decoded)
    uint8_t opCount = 0;
    uint8_t rpnWords = 0;          // the walk's deepest RPN use
    uint8_t temporaries = 0;       // descriptors the walk takes from the work stack
    uint16_t target = 0;           // LET, string clauses: the target; NEXT: the control variable
    uint16_t highestIndex = 0;
    int16_t forLine = 0;           // NEXT: its FOR clause's line index
    int16_t forOffset = 0;         // and negated offset
    uint64_t forKey = 0;           // NEXT: forLine, forOffset and serial as a resume entry holds them
    uint16_t words[3] = {};        // string clauses: the operands behind the target, in order
    const uint8_t* end = nullptr;  // behind the end-of-clause token
    const uint8_t* statement = nullptr;  // IF: its token
    uint8_t targets = TARGETS_UNREAD;  // the walk: whether it has a target list, found at its first walk
    const uint8_t* jump = nullptr; // IF: where a false condition goes on within the line; null: the next line
    DecodedClause* follow = &noClause;  // the place of the clause that ran after this one last time
    Successor after;               // from behind the clause
    Successor back;                // NEXT: from behind its FOR clause
    DecodedOp ops[MAX_OPS];
};

const int TABLE_SIZE = 256;   // 128 slots of two places
extern DecodedClause decodedTable[TABLE_SIZE];

// Decodes the clause into the first place of the slot; the clause held there
// moves to the second place. The place filled.
DecodedClause* decodeIntoSlot(size_t slot, const uint8_t* clause);

inline dictEntry* numericScalar(dictEntry** table, int index)
{
    dictEntry* entry = table[index - DICT_BASE];
    return (entry->flag & (DE_ARRAY | DE_STRING)) ? nullptr : entry;
}

// The FOR frame of the control variable at the current level, as NEXT looks
// for it.
inline ForFrame* findForFrame(const dictEntry* control)
{
    for (ForFrame* f = reinterpret_cast<ForFrame*>(forStack.next) - 1; f >= reinterpret_cast<ForFrame*>(forStack.base); f--)
        if (f->control == control)
            return f;
    return nullptr;
}

// What a decoded NEXT did: nothing (the walk must run it: no frame, error
// 220, or a frame without a usable resume position), ended its loop, or
// stepped it with the run to go on behind the FOR clause.
enum NextStep { NEXT_WALK, NEXT_FINISHED, NEXT_BACK };

// Steps the loop of a decoded NEXT; with NEXT_BACK *resume is the position
// behind its FOR clause, in line d.forLine.
template <bool ROOMY = false>
[[gnu::always_inline]] inline NextStep stepNext(const DecodedClause& d, const pcb* program, const uint8_t** resume)
{
    if (d.highestIndex - DICT_BASE >= program->dict_lim || (!ROOMY && rpnStack.next + sizeof(RpnWord) > rpnStack.end))
        return NEXT_WALK;
    dictEntry* control = numericScalar(program->dictEntryPointer, d.target);
    if (!control)
        return NEXT_WALK;
    ForFrame* frame = findForFrame(control);
    if (!frame)
        return NEXT_WALK;
    double value = control->value + frame->step;
    bool finished = frame->up ? frame->limit < value : frame->limit > value;
    if (finished) {
        control->value = value;
        return NEXT_FINISHED;
    }
    // d's serial is codeSerial: the form was found under it.
    const ForResume* r = findForResume(frame);
    if (!r || !r->resume || forResumeKey(*r) != d.forKey)
        return NEXT_WALK;
    control->value = value;
    *resume = r->resume;
    return NEXT_BACK;
}

// Runs a decoded NEXT whose loop goes round again through the resume
// position its frame holds, or whose loop ends; false when the walk must run
// it.
template <bool ROOMY = false>
[[gnu::always_inline]] inline bool runNext(const DecodedClause& d, RunState& s)
{
    const uint8_t* resume = nullptr;
    switch (stepNext<ROOMY>(d, s.program, &resume)) {
    case NEXT_WALK: return false;
    case NEXT_FINISHED: s.pc = d.end; return true;
    default:
        enterLine(s, d.forLine);
        s.pc = resume;
        return true;
    }
}

inline dictEntry* stringScalar(dictEntry** table, int index)
{
    dictEntry* entry = table[index - DICT_BASE];
    return (entry->flag & (DE_ARRAY | DE_STRING)) == DE_STRING ? entry : nullptr;
}

inline int fuzzyOrder(double a, double b)
{
    double d = a - b;
    return d > fuzzEpsilon ? 1 : d < -fuzzEpsilon ? -1 : 0;
}

// The truth of comparison code for an order c, as 1 or 0.
inline double comparisonTruth(int code, int c)
{
    switch (code) {
    case TOK_GT: return c > 0;
    case TOK_LT: return c < 0;
    case TOK_GE: return c >= 0;
    case TOK_LE: return c <= 0;
    case TOK_NE: return c != 0;
    default: return c == 0;
    }
}

// Each temporary of the walk is a descriptor, placed at pointer alignment.
const size_t TEMPORARY_ROOM = DICT_ENTRY_HEADER + alignof(dictEntry);

// The room the walk would take on the RPN and work stacks is there; with
// ROOMY the caller knows that the room for any decoded clause is
// (stacksRoomy).
template <bool ROOMY = false>
inline bool walkFits(const DecodedClause& d, const pcb* program)
{
    if (d.highestIndex - DICT_BASE >= program->dict_lim)
        return false;
    if (ROOMY)
        return true;
    if (rpnStack.next + d.rpnWords * sizeof(RpnWord) > rpnStack.end)
        return false;
    return workStack.next + d.temporaries * TEMPORARY_ROOM <= workStack.end;
}

// The RPN and work stacks have the room the walk of any decoded clause
// would take: MAX_VALUES + 1 words, and a temporary for each of MAX_OPS
// operations.
inline bool stacksRoomy()
{
    return rpnStack.next + (MAX_VALUES + 1) * sizeof(RpnWord) <= rpnStack.end
           && workStack.next + MAX_OPS * TEMPORARY_ROOM <= workStack.end;
}

// The value of an operand or LEN; false when the walk must take it.
[[gnu::always_inline]] inline bool valueOf(const DecodedOp& o, dictEntry** table, double* value)
{
    if (o.op == OP_OPERAND) {
        dictEntry* entry = numericScalar(table, o.index);
        if (!entry)
            return false;
        *value = entry->value;
        return true;
    }
    dictEntry* entry = stringScalar(table, o.index);
    if (!entry)
        return false;
    *value = maxOf(static_cast<int32_t>(countedLength(entry->inPlaceValue())), 0);
    return true;
}

// left = left op right; false when the walk must run the operation: a
// product it might find too large (error 6), a division by zero.
// The commonest operations are tested first, one comparison each.
[[gnu::always_inline]] inline bool operate(const DecodedOp& o, double& left, double right)
{
    if (o.op == OP_ADD) {
        left = left + right;
        return true;
    }
    if (o.op == OP_MULTIPLY) {
        if (std::fabs(left) > 1e150 || std::fabs(right) > 1e150)
            return false;
        left = left * right;
        return true;
    }
    if (o.op == OP_SUBTRACT) {
        left = left - right;
        return true;
    }
    switch (o.op) {
    case OP_POWER: left = pow(left, right); return true;
    case OP_DIVIDE:
        if (right > -1e-10 && right < 1e-10)
            return false;
        left = left / right;
        return true;
    default: left = comparisonTruth(o.index, fuzzyOrder(left, right)); return true;
    }
}

inline bool isValueOp(uint8_t op)
{
    return op == OP_OPERAND || op == OP_LEN;
}

// The shape of a decoded expression's operations, whatever its values.
inline uint8_t shapeOfOperations(const DecodedClause& d)
{
    const DecodedOp* o = d.ops;
    if (d.opCount == 1 && isValueOp(o[0].op))
        return SHAPE_VALUE;
    if (d.opCount == 3 && isValueOp(o[0].op) && isValueOp(o[1].op) && !isValueOp(o[2].op))
        return SHAPE_ONE;
    if (d.opCount != 5 || !isValueOp(o[0].op) || !isValueOp(o[1].op) || isValueOp(o[4].op))
        return SHAPE_LIST;
    if (!isValueOp(o[2].op) && isValueOp(o[3].op))
        return SHAPE_TWO_LEFT;
    if (isValueOp(o[2].op) && !isValueOp(o[3].op))
        return SHAPE_TWO_RIGHT;
    return SHAPE_LIST;
}

// The shape of a decoded expression.
inline uint8_t shapeOf(const DecodedClause& d)
{
    uint8_t shape = shapeOfOperations(d);
    for (int k = 0; k < d.opCount; k++)
        if (d.ops[k].op == OP_LEN)
            return shape;
    switch (shape) {
    case SHAPE_ONE: return SHAPE_ONE_OPERANDS;
    case SHAPE_TWO_LEFT: return SHAPE_TWO_LEFT_OPERANDS;
    case SHAPE_TWO_RIGHT: return SHAPE_TWO_RIGHT_OPERANDS;
    default: return shape;
    }
}

// The value of a numeric scalar operand; false when the walk must take it.
[[gnu::always_inline]] inline bool operandValue(const DecodedOp& o, dictEntry** table, double* value)
{
    dictEntry* entry = numericScalar(table, o.index);
    if (!entry)
        return false;
    *value = entry->value;
    return true;
}

// The value of an expression of shape SHAPE_LIST; false when the walk must
// run it.
bool evaluateList(const DecodedClause& d, dictEntry** table, double* result);

// The value of an expression of operator shape form (SHAPE_ONE,
// SHAPE_TWO_LEFT or SHAPE_TWO_RIGHT), its values taken by fetch; false when
// the walk must run it.
template <int form, bool (*fetch)(const DecodedOp&, dictEntry**, double*)>
[[gnu::always_inline]] inline bool evaluateOperators(const DecodedOp* o, dictEntry** table, double* result)
{
    double a, b, c;
    if constexpr (form == SHAPE_ONE) {
        if (!fetch(o[0], table, &a) || !fetch(o[1], table, &b) || !operate(o[2], a, b))
            return false;
    } else if constexpr (form == SHAPE_TWO_LEFT) {
        if (!fetch(o[0], table, &a) || !fetch(o[1], table, &b) || !operate(o[2], a, b)
            || !fetch(o[3], table, &c) || !operate(o[4], a, c))
            return false;
    } else {
        static_assert(form == SHAPE_TWO_RIGHT);
        if (!fetch(o[0], table, &a) || !fetch(o[1], table, &b) || !fetch(o[2], table, &c)
            || !operate(o[3], b, c) || !operate(o[4], a, b))
            return false;
    }
    *result = a;
    return true;
}

// The value of the decoded expression; false when the walk must run it.
[[gnu::always_inline]] inline bool evaluate(const DecodedClause& d, dictEntry** table, double* result)
{
    const DecodedOp* o = d.ops;
    switch (d.shape) {
    case SHAPE_VALUE: return valueOf(o[0], table, result);
    case SHAPE_ONE: return evaluateOperators<SHAPE_ONE, valueOf>(o, table, result);
    case SHAPE_TWO_LEFT: return evaluateOperators<SHAPE_TWO_LEFT, valueOf>(o, table, result);
    case SHAPE_TWO_RIGHT: return evaluateOperators<SHAPE_TWO_RIGHT, valueOf>(o, table, result);
    case SHAPE_ONE_OPERANDS: return evaluateOperators<SHAPE_ONE, operandValue>(o, table, result);
    case SHAPE_TWO_LEFT_OPERANDS: return evaluateOperators<SHAPE_TWO_LEFT, operandValue>(o, table, result);
    case SHAPE_TWO_RIGHT_OPERANDS: return evaluateOperators<SHAPE_TWO_RIGHT, operandValue>(o, table, result);
    default: return evaluateList(d, table, result);
    }
}

// Runs a decoded assignment; false when the walk must run it instead.
template <bool ROOMY = false>
[[gnu::always_inline]] inline bool runLet(const DecodedClause& d, pcb* program)
{
    if (!walkFits<ROOMY>(d, program))
        return false;
    dictEntry** table = program->dictEntryPointer;
    double value;
    if (!evaluate(d, table, &value))
        return false;
    dictEntry* target = numericScalar(table, d.target);
    if (!target)
        return false;
    target->value = value;
    return true;
}

// What a decoded clause leaves the loop to do.
enum DecodedRun { DECODED_WALK, DECODED_AT, DECODED_NEXT_LINE };

// Runs a decoded IF: the position where the run goes on, with the next line
// or within this one; DECODED_WALK when the walk must run it.
inline DecodedRun runIf(const DecodedClause& d, RunState& s)
{
    if (!walkFits(d, s.program))
        return DECODED_WALK;
    dictEntry** table = s.program->dictEntryPointer;
    double condition;
    if (d.opCount == 3 && d.ops[2].op == OP_COMPARE && d.ops[0].op == OP_OPERAND
        && table[d.ops[0].index - DICT_BASE]->isString()) {
        dictEntry* left = stringScalar(table, d.ops[0].index);
        dictEntry* right = d.ops[1].op == OP_OPERAND ? stringScalar(table, d.ops[1].index) : nullptr;
        if (!left || !right)
            return DECODED_WALK;
        condition = comparisonTruth(d.ops[2].index, compareCounted(left->inPlaceValue(), right->inPlaceValue(),
                                                                      programCollatesAlternate()));
    } else if (!evaluate(d, table, &condition)) {
        return DECODED_WALK;
    }
    if (fuzzyOrder(condition, 0) != 0) {
        s.pc = d.end;
    } else if (d.jump) {
        s.pc = d.jump;
    } else {
        // On with the next line, from the IF as the walk leaves it.
        s.pc = d.statement;
        return DECODED_NEXT_LINE;
    }
    return DECODED_AT;
}

// The string clauses, out of line: true when run, false when the walk must
// run the clause (nothing has been stored).
bool runSubstringLet(const DecodedClause& d, pcb* program);
bool runSubstringAssign(const DecodedClause& d, pcb* program);
bool runAppend(const DecodedClause& d, pcb* program);

}  // namespace decoded

namespace decoded {

// The decoded form of the clause at pc (its count byte), decoded now when
// the table does not hold it under the current codeSerial.
[[gnu::always_inline]] inline DecodedClause* findDecoded(const uint8_t* pc)
{
    uintptr_t key = reinterpret_cast<uintptr_t>(pc);
    size_t slot = static_cast<size_t>(((key >> 1) * 0x9E3779B97F4A7C15ull) >> 57) * 2;
    DecodedClause* d = &decodedTable[slot];
    if (d->at != pc || d->serial != codeSerial) {
        d = &decodedTable[slot + 1];
        if (d->at != pc || d->serial != codeSerial)
            d = decodeIntoSlot(slot, pc);
    }
    return d;
}

// The decoded form of the clause at pc when the clause run before it was
// previous: the form previous saw follow it last time, or the one found in
// the table (which previous then keeps). Going from clause to clause this
// way keeps the table's hashing of each position off the loop's path.
[[gnu::always_inline]] inline DecodedClause* findFollowing(DecodedClause* previous, const uint8_t* pc,
                                                         uint32_t serial = codeSerial)
{
    DecodedClause* d = previous->follow;
    if (d->at == pc && d->serial == serial)
        return d;
    d = findDecoded(pc);
    previous->follow = d;
    return d;
}

// Finds the way from pc in line, where the clause from leaves the run, to
// the clause that runs next and keeps it in from's successor which, when from
// still holds the same clause; keeps nothing when the way ends the line
// chain or leaves the program.
void findSuccessor(DecodedClause* from, Successor DecodedClause::*which, const pcb* program, int16_t line,
                   const uint8_t* pc);

// Runs the clause d decodes (at s.pc) from its decoded form when it is one
// of the clauses the decoded form covers, exactly as the token walk would
// run it: the position (line and s.pc) where the run goes on, or
// DECODED_WALK when nothing was done and the walk must run it.
[[gnu::always_inline]] inline DecodedRun runDecoded(DecodedClause* d, RunState& s)
{
    // The numeric clauses first, tested apart: they are the commonest.
    bool done;
    if (d->kind == DECODED_KIND_NEXT)
        return runNext(*d, s) ? DECODED_AT : DECODED_WALK;
    if (d->kind == DECODED_KIND_LET) {
        done = runLet(*d, s.program);
    } else {
        switch (d->kind) {
        case DECODED_KIND_IF: return runIf(*d, s);
        case DECODED_KIND_SUBSTRING_LET: done = runSubstringLet(*d, s.program); break;
        case DECODED_KIND_SUBSTRING_ASSIGN: done = runSubstringAssign(*d, s.program); break;
        case DECODED_KIND_APPEND: done = runAppend(*d, s.program); break;
        default: return DECODED_WALK;
        }
    }
    if (!done)
        return DECODED_WALK;
    s.pc = d->end;
    return DECODED_AT;
}

}  // namespace decoded

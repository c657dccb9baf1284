// decoded.h - the decoded form of numeric assignment and NEXT clauses and
// its run, inlined into the execution loop (the decoding is decoded.cpp's).
#pragma once

#include <cmath>
#include <cstdint>

#include "compiler/pcb.h"
#include "core/dictentry.h"
#include "interp/loop.h"
#include "interp/run.h"

namespace decoded {

enum : uint8_t { OP_OPERAND, OP_POWER, OP_MULTIPLY, OP_DIVIDE, OP_ADD, OP_SUBTRACT };

const int MAX_OPS = 24;
const int MAX_VALUES = 12;

struct DecodedOp {
    uint8_t op;
    uint16_t index;   // OP_OPERAND: the dictionary index of the operand
};

enum : uint8_t { CLAUSE_WALK, CLAUSE_LET, CLAUSE_NEXT };

struct DecodedClause {
    const uint8_t* at = nullptr;   // the clause's count byte
    uint32_t serial = 0;
    uint8_t kind = CLAUSE_WALK;
    uint8_t opCount = 0;
    uint8_t rpnWords = 0;          // the walk's deepest RPN use
    uint8_t temporaries = 0;       // descriptors the walk takes from the work stack
    uint16_t target = 0;           // LET: the target; NEXT: the control variable
    uint16_t highestIndex = 0;
    int16_t forLine = 0;           // NEXT: its FOR clause's line index
    int16_t forOffset = 0;         // and negated offset
    const uint8_t* end = nullptr;  // behind the end-of-clause token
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

// Runs a decoded NEXT whose loop goes round again through the resume
// position its frame holds, or whose loop ends; false when the walk must run
// it (no frame: error 220; a frame without a usable resume position).
inline bool runNext(const DecodedClause& d, RunState& s)
{
    if (d.highestIndex - DICT_BASE >= s.program->dict_lim || rpnStack.next + sizeof(RpnWord) > rpnStack.end)
        return false;
    dictEntry* control = numericScalar(s.program->dictEntryPointer, d.target);
    if (!control)
        return false;
    ForFrame* frame = findForFrame(control);
    if (!frame)
        return false;
    double value = control->value + frame->step;
    bool finished = frame->up ? frame->limit < value : frame->limit > value;
    if (finished) {
        control->value = value;
        s.pc = d.end;
        return true;
    }
    const ForResume* r = findForResume(frame);
    if (!r || !r->resume || r->serial != codeSerial || r->forLine != d.forLine || r->forOffset != d.forOffset)
        return false;
    control->value = value;
    enterLine(s, d.forLine);
    s.pc = r->resume;
    return true;
}

// Runs a decoded assignment; false when the walk must run it instead.
inline bool runLet(const DecodedClause& d, pcb* program)
{
    if (d.highestIndex - DICT_BASE >= program->dict_lim)
        return false;
    if (rpnStack.next + d.rpnWords * sizeof(RpnWord) > rpnStack.end)
        return false;
    // Each temporary is a descriptor, placed at pointer alignment.
    if (workStack.next + d.temporaries * (DICT_ENTRY_HEADER + alignof(dictEntry)) > workStack.end)
        return false;
    dictEntry** table = program->dictEntryPointer;
    double values[MAX_VALUES];
    int top = 0;
    for (int i = 0; i < d.opCount; i++) {
        const DecodedOp& o = d.ops[i];
        if (o.op == OP_OPERAND) {
            dictEntry* entry = numericScalar(table, o.index);
            if (!entry)
                return false;
            values[top++] = entry->value;
            continue;
        }
        double right = values[--top];
        double& left = values[top - 1];
        switch (o.op) {
        case OP_POWER: left = pow(left, right); break;
        case OP_MULTIPLY:
            if (left > 1e150 || left < -1e150 || right > 1e150 || right < -1e150)
                return false;
            left = left * right;
            break;
        case OP_DIVIDE:
            if (right > -1e-10 && right < 1e-10)
                return false;
            left = left / right;
            break;
        case OP_ADD: left = left + right; break;
        default: left = left - right; break;
        }
    }
    dictEntry* target = numericScalar(table, d.target);
    if (!target)
        return false;
    target->value = values[0];
    return true;
}

}  // namespace decoded

// Runs the clause at s.pc (its count byte) from its decoded form when it is
// a numeric assignment or a NEXT the decoded form covers, exactly as the
// token walk would run it: true with the position (line and s.pc) where the
// run goes on, or false when nothing was done and the walk must run it.
inline bool runDecodedClause(RunState& s)
{
    using namespace decoded;
    uintptr_t key = reinterpret_cast<uintptr_t>(s.pc);
    size_t slot = static_cast<size_t>(((key >> 1) * 0x9E3779B97F4A7C15ull) >> 57) * 2;
    DecodedClause* d = &decodedTable[slot];
    if (d->at != s.pc || d->serial != codeSerial) {
        d = &decodedTable[slot + 1];
        if (d->at != s.pc || d->serial != codeSerial)
            d = decodeIntoSlot(slot, s.pc);
    }
    switch (d->kind) {
    case CLAUSE_LET:
        if (!runLet(*d, s.program))
            return false;
        s.pc = d->end;
        return true;
    case CLAUSE_NEXT: return runNext(*d, s);
    default: return false;
    }
}

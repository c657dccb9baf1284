// decoded.cpp - the decoded form of the commonest clauses: numeric
// assignments and IF conditions read once from the object code and then run
// on plain doubles (the value stored into its target at the end), NEXT
// resuming behind its FOR clause from the position kept beside the FOR
// frame, and the string clauses T$ = S$(B:E), T$(B:E) = S$ and T$ = T$ & S$
// run straight on the texts, without temporaries.
//
// A numeric assignment is decoded when it is, in object code,
//   count byte n >= 1, n words (target, then operands), the tokens of
//   + - * / power, the comparisons and LEN of a string operand, each
//   followed by its operand words, one assignment (plain, or fused with the
//   last arithmetic operator), the byte 0, LET without words and the
//   clause's closing tokens.
// An IF is decoded when its condition is such an expression without the
// assignment, or a comparison of two strings, and a false condition goes on
// in the same line or with the next line.
// Every word must be a dictionary index. Anything else is left to the token
// walk, and so is any clause whose run would differ from the walk's: an
// operand or target that is not a scalar of the kind needed when the clause
// runs, an index beyond the dictionary, a product or quotient that raises
// error 6, a text longer than its target's room (error 4, or cut after ON
// SOFLOW IGNORE), and too little room left on the RPN or work stack for the
// walk's own operands and temporaries (so that 9001 and 9002 arise where
// they did). The walk then runs the clause from its start: nothing has been
// stored.
// NEXT is decoded when it names its control variable alone; the walk runs
// it when there is no frame for it (error 220) or no resume position is kept
// for this NEXT's FOR clause.
//
// Decoded clauses are kept in a small table addressed by the clause's
// position and trusted only under the codeSerial they were decoded in.
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "compiler/objcode.h"
#include "compiler/stmtcodes.h"
#include "interp/decoded.h"
#include "interp/numfunc.h"

namespace decoded {

DecodedClause decodedTable[TABLE_SIZE];
DecodedClause noClause;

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
    d.forKey = forResumeKey(d.forLine, d.forOffset, d.serial);
    d.end = skipToClauseEnd(pc + 4);
    return true;
}

// LEN of the string operand just added: its token (no pointer bits), the
// argument byte (one argument, the function word and words to push behind).
bool decodeLen(DecodedClause& d, const uint8_t** pc, int* values)
{
    const uint8_t* p = *pc + 1;
    if (codeByteValue(p[0]) != 1)
        return false;
    int m = nextPointerCount(&p);
    if (m < 1 || fetchShort(p) != NF_LEN || d.opCount == 0 || d.ops[d.opCount - 1].op != OP_OPERAND)
        return false;
    p += 2;
    d.ops[d.opCount - 1].op = OP_LEN;
    d.temporaries++;
    *pc = p;
    return addOperands(d, pc, m - 1, values);
}

// One expression token at *pc other than the assignment: an operator of
// + - * / power or a comparison with its words, or LEN. *fused is set when
// an arithmetic operator writes straight into the target (the assignment
// token behind it consumed).
bool decodeToken(DecodedClause& d, const uint8_t** pc, int* values, bool* fused)
{
    uint8_t token = **pc;
    int code = codeByteValue(token);
    if (token == TOK_NUMERIC_FUNCTION)   // no pointer bits: its argument byte follows
        return decodeLen(d, pc, values);
    bool compare = code >= TOK_GT && code <= TOK_EQ;
    uint8_t op = compare ? static_cast<uint8_t>(OP_COMPARE) : operatorOf(code);
    if (op == OP_OPERAND || codeBytePointerBits(token) == PTR_END)
        return false;
    int k = nextPointerCount(pc);
    if (*values < 2 || d.opCount == MAX_OPS)
        return false;
    d.ops[d.opCount++] = {op, static_cast<uint16_t>(compare ? code : 0)};
    --*values;
    if (!compare && k == 0 && **pc == TOK_ASSIGN) {
        ++*pc;
        *fused = true;
        return true;
    }
    d.temporaries++;
    return addOperands(d, pc, k, values);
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
    for (bool assigned = false; !assigned;) {
        if (*pc == TOK_ASSIGN) {
            pc++;
            assigned = true;
        } else if (!decodeToken(d, &pc, &values, &assigned)) {
            return false;
        }
    }
    // target = value
    if (values != 1)
        return false;
    if (*pc++ != 0 || codeByteValue(*pc) != ST_LET || codeBytePointerBits(*pc) == PTR_ONE
        || codeBytePointerBits(*pc) == PTR_COUNT)
        return false;
    d.end = skipToClauseEnd(pc);
    return true;
}

// IF: the condition's words and tokens, the byte 0, the IF token with its
// target word, the closing tokens. A target of another line is left to the
// walk.
bool decodeIf(DecodedClause& d)
{
    const uint8_t* pc = d.at;
    int n = *pc++;
    if (n < 1)
        return false;
    int values = 0;
    if (!addOperands(d, &pc, n, &values))
        return false;
    while (*pc != 0) {
        bool fused = false;
        if (!decodeToken(d, &pc, &values, &fused) || fused)
            return false;
    }
    pc++;
    if (values != 1 || *pc != (PTR_ONE | ST_IF))
        return false;
    int16_t target = fetchShort(pc + 1);
    if (target >= 0 || target == -1)
        return false;
    d.statement = pc;
    d.jump = target == -2 ? nullptr : pc + 3 - target;
    d.end = skipToClauseEnd(pc);
    return true;
}

// count byte 4 (or 3 for APPEND), words, the tokens given, the byte 0, LET
// without words and the closing tokens.
bool decodeStringClause(DecodedClause& d, int count, std::initializer_list<uint8_t> tokens)
{
    const uint8_t* pc = d.at;
    if (*pc++ != count)
        return false;
    for (int i = 0; i < count; i++) {
        int word = static_cast<uint16_t>(fetchShort(pc + 2 * i));
        if (word < DICT_BASE)
            return false;
        if (i == 0)
            d.target = static_cast<uint16_t>(word);
        else
            d.words[i - 1] = static_cast<uint16_t>(word);
        d.highestIndex = maxOf(d.highestIndex, static_cast<uint16_t>(word));
    }
    pc += 2 * count;
    for (uint8_t token : tokens)
        if (*pc++ != token)
            return false;
    if (*pc++ != 0 || codeByteValue(*pc) != ST_LET || codeBytePointerBits(*pc) == PTR_ONE
        || codeBytePointerBits(*pc) == PTR_COUNT)
        return false;
    d.rpnWords = static_cast<uint8_t>(count);
    d.end = skipToClauseEnd(pc);
    return true;
}

// The argument byte of the substring form: three arguments, one word.
const uint8_t ONE_WORD_THREE_ARGUMENTS = PTR_ONE + 3;

// T$ = S$(B:E): the substring function (three arguments, its word 100)
// followed by the assignment.
bool decodeSubstringLet(DecodedClause& d)
{
    d.temporaries = 1;
    return decodeStringClause(d, 4, {TOK_STRING_FUNCTION, ONE_WORD_THREE_ARGUMENTS, SUBSTRING_FUNCTION, 0, TOK_ASSIGN});
}

// T$(B:E) = S$: the substring form naming the target, then the substring
// assignment.
bool decodeSubstringAssign(DecodedClause& d)
{
    return decodeStringClause(d, 4, {TOK_STRING_FUNCTION, ONE_WORD_THREE_ARGUMENTS, SUBSTRING_FUNCTION, 0, TOK_ASSIGN_SUBSTRING});
}

// T$ = T$ & S$: the concatenation fused with the assignment.
bool decodeAppend(DecodedClause& d)
{
    return decodeStringClause(d, 3, {TOK_CONCAT, TOK_ASSIGN}) && d.words[0] == d.target;
}

bool decodeKind(DecodedClause& d, uint8_t kind)
{
    switch (kind) {
    case DECODED_KIND_LET: return decodeLet(d);
    case DECODED_KIND_NEXT: return decodeNext(d);
    case DECODED_KIND_IF: return decodeIf(d);
    case DECODED_KIND_SUBSTRING_LET: return decodeSubstringLet(d);
    case DECODED_KIND_SUBSTRING_ASSIGN: return decodeSubstringAssign(d);
    default: return decodeAppend(d);
    }
}

// Decodes the clause at clause into d, as one of the kinds or left to the walk.
// The stamp of the last decoding.
uint64_t lastStamp = 0;

void decodeAt(DecodedClause& d, const uint8_t* clause)
{
    ++lastStamp;
    for (uint8_t kind : {DECODED_KIND_LET, DECODED_KIND_NEXT, DECODED_KIND_IF, DECODED_KIND_SUBSTRING_LET,
                         DECODED_KIND_SUBSTRING_ASSIGN, DECODED_KIND_APPEND}) {
        d = DecodedClause();
        d.at = clause;
        d.serial = codeSerial;
        d.stamp = lastStamp;
        if (decodeKind(d, kind)) {
            d.kind = kind;
            d.shape = shapeOf(d);
            return;
        }
    }
    d = DecodedClause();
    d.at = clause;
    d.serial = codeSerial;
    d.stamp = lastStamp;
    d.kind = DECODED_KIND_WALK;
}

}  // namespace

bool evaluateList(const DecodedClause& d, dictEntry** table, double* result)
{
    double values[MAX_VALUES];
    double* top = values;   // one past the top value
    for (const DecodedOp *o = d.ops, *end = d.ops + d.opCount; o != end; o++) {
        if (isValueOp(o->op)) {
            if (!valueOf(*o, table, top))
                return false;
            top++;
            continue;
        }
        if (!operate(*o, top[-2], top[-1]))
            return false;
        top--;
    }
    *result = values[0];
    return true;
}

// The scalars of a substring statement when the walk's room fits it: the
// string target, the text at words[textWord] and the two positions from
// words[firstWord] on; false when the walk must run the statement.
struct SubstringScalars {
    dictEntry *target, *source, *first, *last;
};
[[gnu::always_inline]] static inline bool substringScalars(const DecodedClause& d, pcb* program, int textWord,
                                                           int firstWord, SubstringScalars* o)
{
    if (!walkFits(d, program))
        return false;
    dictEntry** table = program->dictEntryPointer;
    o->target = stringScalar(table, d.target);
    o->source = stringScalar(table, d.words[textWord]);
    o->first = numericScalar(table, d.words[firstWord]);
    o->last = numericScalar(table, d.words[firstWord + 1]);
    return o->target && o->source && o->first && o->last;
}

bool runSubstringLet(const DecodedClause& d, pcb* program)
{
    SubstringScalars o;
    if (!substringScalars(d, program, 0, 1, &o))
        return false;
    dictEntry* target = o.target;
    const uint8_t* text = o.source->inPlaceValue();
    int32_t length = maxOf(static_cast<int32_t>(countedLength(text)), 0);
    int32_t b = maxOf(toShortInt(o.first->value), 1);
    int32_t e = minOf(toShortInt(o.last->value), length);
    int32_t n = length < b || e < 1 || e < b ? 0 : e - b + 1;
    // The walk's temporary must fit; a text beyond the target's room is the
    // walk's to refuse or cut.
    uintptr_t at = (reinterpret_cast<uintptr_t>(workStack.next) + alignof(dictEntry) - 1) & ~(alignof(dictEntry) - 1);
    if (reinterpret_cast<uint8_t*>(at) + inPlaceDataDictSize(n) > workStack.end || n > target->currentLength)
        return false;
    uint8_t* to = target->inPlaceValue();
    memmove(to + 2, text + 2 + (n ? b - 1 : 0), static_cast<size_t>(n));
    setCountedLength(to, n);
    return true;
}

bool runSubstringAssign(const DecodedClause& d, pcb* program)
{
    SubstringScalars o;
    if (!substringScalars(d, program, 2, 0, &o))
        return false;
    int32_t first = toShortInt(o.first->value), last = toShortInt(o.last->value);
    return replaceSubstring(o.target, first, last, o.source->inPlaceValue()) == 0;
}

bool runAppend(const DecodedClause& d, pcb* program)
{
    if (!walkFits(d, program))
        return false;
    dictEntry** table = program->dictEntryPointer;
    dictEntry* target = stringScalar(table, d.target);
    dictEntry* source = stringScalar(table, d.words[1]);
    if (!target || !source)
        return false;
    uint8_t* to = target->inPlaceValue();
    const uint8_t* from = source->inPlaceValue();
    int32_t ln = maxOf(static_cast<int32_t>(countedLength(to)), 0);
    int32_t rn = maxOf(static_cast<int32_t>(countedLength(from)), 0);
    if (ln + rn > target->currentLength)
        return false;
    memmove(to + 2 + ln, from + 2, static_cast<size_t>(rn));
    setCountedLength(to, ln + rn);
    return true;
}

DecodedClause* decodeIntoSlot(size_t slot, const uint8_t* clause)
{
    decodedTable[slot + 1] = decodedTable[slot];
    decodeAt(decodedTable[slot], clause);
    return &decodedTable[slot];
}

void findSuccessor(DecodedClause* from, Successor DecodedClause::*which, const pcb* program, int16_t line,
                   const uint8_t* pc)
{
    const uint8_t* fromAt = from->at;
    const uint32_t serial = codeSerial;
    const linetbl* lines = program->lineptr;
    const uint32_t lineLimit = static_cast<uint32_t>(maxOf(program->lineCount, 0));
    Successor found;
    const uint8_t* code = lines[line].code;
    const uint8_t* end = code ? code + code[-1] : nullptr;
    // A chain of lines without a clause that comes round again is left to
    // the loop: no line is taken twice.
    uint32_t taken = 0;
    while (!(pc < end && *pc < 0x40)) {
        int32_t numberAndFlags;
        do {
            int16_t next = lines[line].next;
            // A negative line (the end of the chain) compares as beyond the limit.
            if (static_cast<uint32_t>(static_cast<int32_t>(next)) >= lineLimit || taken++ >= lineLimit)
                return;
            line = next;
            numberAndFlags = lines[line].numberAndFlags;
        } while (numberAndFlags < 0);
        if (found.lineStarts == UINT16_MAX)
            return;
        found.lineStarts++;
        if (int32_t number = numberAndFlags & 0xFFFFFF)
            found.sample = number;
        pc = code = lines[line].code;
        end = code ? code + code[-1] : nullptr;
    }
    found.line = line;
    // Decoding the clause may move from to the slot's second place, or put
    // another clause in its place: the way is kept only with its own clause.
    found.clause = findDecoded(pc);
    found.stamp = found.clause->stamp;
    if (from->at == fromAt && from->serial == serial)
        from->*which = found;
}

}  // namespace decoded

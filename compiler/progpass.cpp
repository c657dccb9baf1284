// progpass.cpp - the whole-program pass: settles what spans lines (forward
// line and label references, FOR/NEXT, DO/LOOP/EXIT DO, DEF/FNEND, the
// OPTION statement, DIM lines under OPTION BASE, unused variables) in one
// walk over the current program's line chain.
#include <cctype>
#include <cstring>

#include "compiler/keywords.h"
#include "compiler/linework.h"
#include "compiler/objcode.h"
#include "compiler/runstatus.h"
#include "compiler/stmtcodes.h"
#include "core/basic.h"
#include "core/config.h"
#include "core/dictentry.h"
#include "core/errors.h"
#include "core/zvalloc.h"
#include "link/keyrequests.h"
#include "link/remote.h"
#include "link/statusline.h"

#define STRUCTURE_STACK_SIZE 200
#define PENDING_EXIT_STEP 50   // the pending EXIT table grows by this many entries
#define DO_UNTIL_DISTANCE (-9)   // a DO UNTIL's word: past its ELSE jump
#define LOOP_RECORD_SIZE 8
#define REMOVE_UNREFERENCED_OFF 11

// KIND_DO_ELSE: a DO UNTIL whose jump out of the loop is the ELSE jump behind it.
enum : int16_t { KIND_FOR = ST_FOR, KIND_IF = ST_IF, KIND_DO = ST_DO, KIND_DO_ELSE = 63, KIND_ELSE = 109 };

static bool isDo(int16_t kind)
{
    return kind == KIND_DO || kind == KIND_DO_ELSE;
}

struct StructureEntry {
    uint8_t* position;   // the opening statement's operand words
    int16_t offset;      // the clause's offset in its line (written negated: the run goes to code start - word)
    int16_t line;
    int16_t kind;
    int16_t value;       // FOR: the control variable; DO: the depth
};

struct PendingExit {
    uint8_t* position;
    int16_t depth;
};

// The EXIT DO statements still waiting for their LOOP: allocated on the
// first EXIT of a pass and grown as needed; freed when the pass ends.
struct PendingExitTable {
    PendingExit* entries = nullptr;
    int count = 0;
    int capacity = 0;

    ~PendingExitTable() { ZV_FREE(entries); }

    bool add(const PendingExit& exit)
    {
        if (count == capacity) {
            void* grown = ZV_REALLOC(entries, sizeof(PendingExit) * (capacity + PENDING_EXIT_STEP));
            if (!grown)
                return false;
            entries = static_cast<PendingExit*>(grown);
            capacity += PENDING_EXIT_STEP;
        }
        entries[count++] = exit;
        return true;
    }
};

// One decoded clause: its operand words, and the statement token with the
// words behind it.
struct ClauseView {
    const uint8_t* start;
    int count;
    bool expression;            // expression tokens follow the words
    const uint8_t* words;
    const uint8_t* statement;   // the statement token
    const uint8_t* next;        // the next clause
};

static int32_t errorLine = 0;

int32_t programPassErrorLine()
{
    return errorLine;
}

static bool viewClause(const uint8_t* p, const uint8_t* end, ClauseView* v)
{
    v->start = p;
    v->next = skipClause(p, end);
    if (!v->next)
        return false;
    const uint8_t* q = p;
    v->count = readClauseCount(&q, &v->expression);
    v->words = q;
    q += 2 * v->count;
    if (v->expression) {
        while (q < end && *q != 0) {
            int words = nextPointerCount(&q);
            if (words < 0)
                return false;
            q += 2 * words;
        }
        q++;
    }
    if (q >= end)
        return false;
    v->statement = q;
    return true;
}

// Walks the tokens from the statement token to the clause's end; calls
// visit(token, words, count) for each.
template <typename Visit>
static void forEachToken(const ClauseView& v, const uint8_t* end, Visit visit)
{
    const uint8_t* q = v.statement;
    if ((*q & 0x3F) == ST_FORM)
        return;
    while (q < end) {
        uint8_t token = *q;
        const uint8_t* t0 = q;
        int words = nextPointerCount(&q);
        if (words < 0) {
            visit(t0, nullptr, 0);
            return;
        }
        visit(t0, q, words);
        q += 2 * words;
        if ((token & 0x3F) == 20 && v.statement && (*v.statement & 0x3F) == ST_PRINT) {
            // The PRINT list's shape bytes: up to the one with the last-byte mark.
            while (q < end && !(*q & 0x20))
                q++;
            if (q < end)
                q++;
            if (q < end && *q == (CLOSING_TOKEN))
                return;
        }
    }
}

// The line-number and label records of a source record, in order.
static int collectReferences(const uint8_t* source, const uint8_t** refs, int capacity)
{
    int n = 0;
    if (!source)
        return 0;
    const uint8_t* p = source + 6;   // past the rows byte and the digits
    bool first = true;
    while (*p) {
        uint8_t b = *p;
        if (b == SRC_LINE_NUMBER || b == SRC_LABEL) {
            if (!(first && b == SRC_LABEL) && n < capacity)
                refs[n++] = p;
            p += 2 + sourceTextLength(p);
        } else if (b == SRC_TEXT || b == SRC_COMMENT) {
            p += 2 + sourceTextLength(p);
        } else if (b < 8) {
            p += 2;
        } else {
            p++;
        }
        first = false;
    }
    return n;
}

static int resolveReference(pcb* program, const uint8_t* record)
{
    int length = sourceTextLength(record);
    const char* text = reinterpret_cast<const char*>(record + 2);
    if (record[0] == SRC_LINE_NUMBER) {
        int32_t number = 0;
        for (int i = 0; i < length; i++)
            number = number * 10 + (text[i] - '0');
        linetbl* entry;
        int16_t index = findLine(program, number, &entry);
        return index >= 0 && program->lineptr[index].code ? index : -1;
    }
    return findLabel(program, 0, 0, text, length);
}

static bool isDefPrefix(const uint8_t* clause)
{
    return clause[0] == 0 && clause[1] == (ST_GOTO | PTR_ONE) && clause[4] == (CLOSING_TOKEN);
}

// Recompiles a DIM line from its source record, so that the reset string
// lengths and shapes are declared again.
static int recompileDim(pcb* program, int lineIndex)
{
    const uint8_t* source = program->lineptr[lineIndex].source;
    if (!source)
        return -ERR_DIM_SOURCE;
    const uint8_t* p = source + 6;
    if (*p == SRC_LABEL) {
        p += 2 + sourceTextLength(p);
        if (*p == ':')
            p++;
    }
    if (*p == SRC_INDENT)
        p += 2;
    if (p[0] != SRC_STATEMENT || p[1] != ST_DIM)
        return -ERR_DIM_SOURCE;
    p += 2;
    char text[1000 + SOURCE_TEXT_GROWTH + 8];
    int n = 0;
    while (*p && *p != SRC_COMMENT && n < 1000) {
        if (*p == SRC_TEXT) {
            int length = minOf(sourceTextLength(p), 1000 - n);
            memcpy(text + n, p + 2, length);
            n += length;
            p += 2 + sourceTextLength(p);
        } else if (*p < 8) {
            p += 2;
        } else {
            text[n++] = static_cast<char>(*p++);
        }
    }
    text[n] = 0;
    LineState saved = lineState;
    beginSourceLine(program->lineptr[lineIndex].lineNumber());
    int number = 0;
    for (int i = 1; statementTable[i][0] != 0x7F; i++)
        if (statementTableCodes[i] == ST_DIM)
            number = i;
    int cursor = 0;
    int result = compileStatement(true, number, text, &cursor);
    if (result > 0)
        adoptPendingEntries(program, commandWork);
    else
        dropPendingEntries(commandWork);
    lineState = saved;
    return result > 0 ? 0 : result;
}

static int fail(pcb* program, int lineIndex, int error)
{
    if (lineIndex >= 0) {
        errorLine = program->lineptr[lineIndex].lineNumber();
        program->lineptr[lineIndex].numberAndFlags |= LF_NEEDS_PASS << 24;
        setStatusLine(nullptr, errorLine, 1);
    }
    return -error;
}

// What the walk carries from line to line: the open structures, the EXIT DO
// statements waiting for their LOOP, the open DEF, and the sizes counted.
struct PassState {
    pcb* program;
    bool full;
    bool interrupted;      // the previous pass was interrupted: the option bytes stay as they are
    bool structureCheck;
    StructureEntry stack[STRUCTURE_STACK_SIZE];
    int top = 0;
    PendingExitTable pending;
    int depth = 0;                 // DO loops open
    uint8_t* defPrefix = nullptr;  // the open DEF's GOTO word
    int defLine = -1;
    int defFunction = 0;
    int unresolved = 0;
    bool optionSeen = false;
    int32_t codeBytes = 0;
    int32_t sourceBytes = 0;
};

// The clause being walked, with the line that holds it.
struct PassClause {
    int16_t li;
    linetbl* line;
    uint8_t* code;
    const uint8_t* end;
    const uint8_t* p;    // the clause's first byte
    int offset;          // p's offset in the line
    ClauseView v;
    int statement;       // the statement code, without its pointer bits
    uint8_t* words;      // the statement token's words
};

// The option bytes a program has without an OPTION statement.
static void resetOptionBytes(pcb* program)
{
    program->optionBytes[0] = 1;
    program->optionBytes[1] = 24;
    program->optionBytes[2] = collateAlternate ? 1 : 0;
    program->optionBytes[3] = program->optionBytes[4] = 0;
}

// A full pass starts from undeclared entries: functions undefined, declared
// arrays implicit again, declared strings back at the default length; the
// array data is released and every pass mark cleared.
static void resetDeclarations(pcb* program)
{
    program->stateFlags |= STATE_DIMS_CHANGED;
    releaseArrayData(program);
    for (int i = DICT_BASE; i < DICT_BASE + program->dictEntryCount; i++) {
        dictEntry* entry = program->dictEntryAt(i);
        if (!entry)
            continue;
        if (entry->isFunction()) {
            entry->functionIndex = -1;
        } else if (entry->isDeclaredArray() && !entry->isLiteral()) {
            entry->setImplicitArray();
        } else if (entry->isStringScalar() && !entry->isLiteral()) {
            // Back at the default length, in a block that holds it.
            if (!entry->roomLength)
                entry->roomLength = entry->declaredLength;
            dictEntry* grown = growStringEntry(program, i, DEFAULT_STRING_LENGTH);
            if (grown) {
                entry = grown;
                entry->declaredLength = entry->currentLength = DEFAULT_STRING_LENGTH;
            } else if (entry->declaredLength > entry->stringRoom()) {
                entry->declaredLength = entry->currentLength = static_cast<int16_t>(entry->stringRoom());
            }
        }
        entry->clearPassMarks();
    }
}

// Counts the line's code and source bytes into the program's sizes.
static void countLineBytes(PassState& s, const linetbl* line, int length)
{
    // A line loaded without its source has none to count.
    int sourceLength = line->source ? fetchShort(line->source - 2) : 0;
    s.codeBytes += length + 1;
    if (line->lineFlags() & LF_INLINE_SOURCE)
        s.codeBytes = ((s.codeBytes + 1) & ~1) + sourceLength;
    else
        s.sourceBytes += sourceLength;
}

int declaredOptionBase(const pcb* program)
{
    for (int16_t li = program->firstLine; li >= 0; li = program->lineptr[li].next) {
        const linetbl& entry = program->lineptr[li];
        const uint8_t* code = entry.code;
        if (code && (entry.lineFlags() & LF_DECLARATION) && code[0] == 0 && code[1] == (ST_OPTION | PTR_END))
            return code[3];
    }
    return 1;
}

// A declaration line: an OPTION line sets the option bytes (a second one is
// refused); in a full pass a DIM line is compiled again.
static int passDeclaration(PassState& s, int16_t li, int flags, const uint8_t* code)
{
    if ((flags & LF_DECLARATION) && code[0] == 0 && code[1] == (ST_OPTION | PTR_END)) {
        if (s.optionSeen)
            return fail(s.program, li, ERR_SECOND_OPTION);
        s.optionSeen = true;
        if (!s.interrupted)
            memcpy(s.program->optionBytes, code + 3, 5);
    }
    if ((flags & LF_DECLARATION) && code[0] == 0 && code[1] == (ST_DIM | PTR_END) && s.full) {
        int r = recompileDim(s.program, li);
        if (r < 0)
            return fail(s.program, li, -r);
    }
    return 0;
}

// Marks the dictionary entries the clause's operand words name as referenced
// (the open DEF's own function excepted); a word past the dictionary is refused.
static int markOperandWords(PassState& s, const PassClause& c)
{
    pcb* program = s.program;
    for (int i = 0; i < c.v.count; i++) {
        int word = fetchShort(c.v.words + 2 * i) & 0xFFFF;
        if (word < DICT_BASE)
            continue;
        if (word > 255 + program->dictEntryCount)
            return fail(program, c.li, ERR_BAD_OPERAND_WORD);
        dictEntry* entry = program->dictEntryAt(word);
        if (entry && !(s.defPrefix && word == s.defFunction))
            entry->setReferenced(true);
    }
    // Operand words behind expression tokens (a user function call).
    for (const uint8_t* q = c.v.words + 2 * c.v.count; c.v.expression && q < c.v.statement - 1;) {
        int words = nextPointerCount(&q);
        for (int i = 0; i < words; i++) {
            int word = fetchShort(q + 2 * i) & 0xFFFF;
            if (word >= DICT_BASE && word <= 255 + program->dictEntryCount) {
                dictEntry* entry = program->dictEntryAt(word);
                if (entry && !(s.defPrefix && word == s.defFunction))
                    entry->setReferenced(true);
            }
        }
        q += 2 * words;
    }
    return 0;
}

// The line and label references of the clause's tokens: each unresolved word
// (-1) takes the line its source record names; a word still unresolved counts
// against the pass and fails the line, a resolved one marks its line referenced.
// A word that names an entry holding no line any more (deleted, its entry
// unlinked) is unresolved again: the run never falls through a deleted line
// into the one that followed it, and a line entered again under the number
// is the one reached.
static void resolveClauseReferences(PassState& s, const PassClause& c, const uint8_t** refs, int refCount, int& refAt,
                                    bool& lineFailed)
{
    pcb* program = s.program;
    forEachToken(c.v, c.end, [&](const uint8_t* token, const uint8_t* words, int count) {
        for (int i = 0; i < count; i++) {
            int16_t word = fetchShort(words + 2 * i);
            if (word < -1)
                continue;
            if (c.statement == ST_EXIT && token == c.v.statement)
                continue;
            const uint8_t* record = refAt < refCount ? refs[refAt++] : nullptr;
            if (word >= 0 && record && (word >= program->lineCount || !program->lineptr[word].code)) {
                word = -1;
                storeShort(const_cast<uint8_t*>(words + 2 * i), word);
            }
            if (word == -1 && record) {
                word = static_cast<int16_t>(resolveReference(program, record));
                storeShort(const_cast<uint8_t*>(words + 2 * i), word);
            }
            if (word == -1) {
                s.unresolved++;
                lineFailed = true;
                errorLine = c.line->lineNumber();
            } else if (word >= 0 && word < program->lineCount) {
                program->lineptr[word].numberAndFlags |= LF_REFERENCED << 24;
            }
        }
    });
}

static int pushStructure(PassState& s, const PassClause& c, const StructureEntry& entry)
{
    if (s.top == STRUCTURE_STACK_SIZE)
        return fail(s.program, c.li, ERR_STRUCTURE_STACK_FULL);
    s.stack[s.top++] = entry;
    return 0;
}

// FOR opens a structure; its control variable must not be open already.
static int passFor(PassState& s, const PassClause& c)
{
    int variable = c.v.count > 0 ? fetchShort(c.v.words) : 0;
    for (int i = 0; i < s.top; i++)
        if (s.stack[i].kind == KIND_FOR && s.stack[i].value == variable)
            return fail(s.program, c.li, ERR_FOR_VARIABLE_OPEN);
    return pushStructure(s, c, {c.words, static_cast<int16_t>(c.offset), c.li, KIND_FOR, static_cast<int16_t>(variable)});
}

// NEXT closes the innermost FOR of its variable: each receives the other's
// line and (negated) clause offset.
static int passNext(PassState& s, const PassClause& c)
{
    int variable = c.v.count > 0 ? fetchShort(c.v.words) : 0;
    if (s.top == 0)
        return fail(s.program, c.li, ERR_NEXT_WITHOUT_FOR);
    StructureEntry& e = s.stack[s.top - 1];
    if (e.kind == KIND_IF || e.kind == KIND_ELSE)
        return fail(s.program, c.li, ERR_OPEN_BLOCK_IF);
    if (e.kind != KIND_FOR)
        return fail(s.program, c.li, ERR_WRONG_STRUCTURE_CLOSE);
    if (e.value != variable)
        return fail(s.program, c.li, ERR_NEXT_WITHOUT_FOR);
    storeShort(c.words, e.line);
    storeShort(c.words + 2, -e.offset);
    storeShort(e.position, c.li);
    storeShort(e.position + 2, -c.offset);
    s.top--;
    return 0;
}

static int passDo(PassState& s, const PassClause& c)
{
    s.depth++;
    // Only a DO with a condition carries a word; a plain DO (0x7B) ends its clause.
    return pushStructure(s, c, {(*c.v.statement & 0xC0) == PTR_ONE ? c.words : nullptr, static_cast<int16_t>(c.offset),
                                c.li, KIND_DO, static_cast<int16_t>(s.depth)});
}

// EXIT DO waits for the LOOP of its depth; a DO must be open.
static int passExit(PassState& s, const PassClause& c)
{
    if ((*c.v.statement & 0xC0) != PTR_ONE)
        return 0;
    bool open = false;
    for (int i = 0; i < s.top; i++)
        open |= isDo(s.stack[i].kind);
    if (!open)
        return fail(s.program, c.li, ERR_WRONG_STRUCTURE_CLOSE);
    if (!s.pending.add({c.words, static_cast<int16_t>(s.depth)}))
        return fail(s.program, c.li, ERR_OUT_OF_MEMORY);
    return 0;
}

// A block IF: THEN ends its line; the IF's word waits for the ELSE or END IF line.
static int passIf(PassState& s, const PassClause& c)
{
    if (c.v.next >= c.end || *c.v.next >= 64)
        return pushStructure(s, c, {c.words, static_cast<int16_t>(c.offset), c.li, KIND_IF, static_cast<int16_t>(s.depth)});
    return 0;
}

static int passElseJump(PassState& s, const PassClause& c)
{
    int& top = s.top;
    if (c.p == c.code) {
        // A block ELSE: the IF's false branch comes to this line; the
        // ELSE jump waits for END IF.
        if (top == 0 || s.stack[top - 1].kind != KIND_IF)
            return fail(s.program, c.li, ERR_ELSE_WITHOUT_IF);
        StructureEntry& e = s.stack[top - 1];
        storeShort(e.position, c.li);
        e.kind = KIND_ELSE;
        e.position = c.words;
        e.line = c.li;
    } else if (top > 0 && s.stack[top - 1].kind == KIND_DO && s.stack[top - 1].position
               && fetchShort(s.stack[top - 1].position) == DO_UNTIL_DISTANCE) {
        // The jump out of a DO UNTIL: it, not the DO, receives the LOOP line.
        s.stack[top - 1].kind = KIND_DO_ELSE;
        s.stack[top - 1].position = c.words;
    }
    return 0;
}

// END IF closes the block IF or ELSE: its open word receives this line.
static int passEnd(PassState& s, const PassClause& c)
{
    if ((*c.v.statement & 0xC0) == PTR_NONE && c.v.statement + 1 < c.end && (c.v.statement[1] & 0x3F) == ST_IF) {
        if (s.top == 0 || (s.stack[s.top - 1].kind != KIND_IF && s.stack[s.top - 1].kind != KIND_ELSE))
            return fail(s.program, c.li, ERR_ELSE_WITHOUT_IF);
        storeShort(s.stack[s.top - 1].position, c.li);
        s.top--;
    }
    return 0;
}

// LOOP closes the innermost DO: its words (or, for LOOP UNTIL, the record
// behind it, which it leaves in loopRecord) receive the DO's line and offset;
// the DO's word and the waiting EXIT DO statements of its depth receive this line.
static int passLoop(PassState& s, const PassClause& c, const uint8_t** loopRecord)
{
    if (s.top == 0)
        return fail(s.program, c.li, ERR_LOOP_WITHOUT_DO);
    StructureEntry& e = s.stack[s.top - 1];
    if (e.kind == KIND_FOR)
        return fail(s.program, c.li, ERR_FOR_WITHOUT_NEXT);
    if (e.kind == KIND_IF || e.kind == KIND_ELSE)
        return fail(s.program, c.li, ERR_OPEN_BLOCK_IF);
    if (!isDo(e.kind))
        return fail(s.program, c.li, ERR_LOOP_WITHOUT_DO);
    uint8_t* words = c.words;
    int count = (*c.v.statement & 0xC0) == PTR_COUNT ? c.v.statement[1] : 1;
    if (count >= 2) {
        storeShort(words + 2 * (count - 2), e.line);
        storeShort(words + 2 * (count - 1), -e.offset);
    } else {
        // LOOP UNTIL: its word is the distance back to the record that
        // holds the DO's line (a GOTO's word) and, behind it, its offset.
        const uint8_t* record = words + 2 - fetchShort(words);
        if (record <= words || record + LOOP_RECORD_SIZE > c.end || record[0] != 0 || record[1] != (ST_GOTO | PTR_ONE))
            return fail(s.program, c.li, ERR_INTERRUPTED);
        storeShort(const_cast<uint8_t*>(record) + 2, e.line);
        storeShort(const_cast<uint8_t*>(record) + 5, -e.offset);
        *loopRecord = record;
    }
    if (e.position)
        storeShort(e.position, c.li);
    PendingExit* exits = s.pending.entries;
    int& exitCount = s.pending.count;
    for (int i = 0; i < exitCount;) {
        if (exits[i].depth == s.depth) {
            storeShort(exits[i].position, c.li);
            exits[i] = exits[--exitCount];
        } else {
            i++;
        }
    }
    s.top--;
    s.depth--;
    return 0;
}

// DEF opens a function outside any structure; in a structure check the
// function's entry records its line (DEF LIBRARY: that a library defines it).
static int passDef(PassState& s, const PassClause& c)
{
    pcb* program = s.program;
    if (s.defPrefix)
        return fail(program, c.li, ERR_DEF_INSIDE_DEF);
    if (s.top > 0)
        return fail(program, c.li, ERR_DEF_IN_STRUCTURE);
    s.defFunction = c.v.count > 0 ? (fetchShort(c.v.words) & 0xFFFF) : 0;
    s.defPrefix = c.code + 2;
    s.defLine = c.li;
    if (!s.structureCheck)
        return 0;
    c.line->numberAndFlags |= LF_NEEDS_PASS << 24;
    dictEntry* entry = s.defFunction >= DICT_BASE ? program->dictEntryAt(s.defFunction) : nullptr;
    if (!entry || !entry->isFunction())
        return fail(program, c.li, ERR_FUNCTION_NOT_ARRAY);
    // DEF LIBRARY: the clause token 111 (kept in six bits) behind DEF.
    bool library = c.v.statement[1] == (111 & 0x3F);
    if (library) {
        entry->functionIndex = entry->functionIndex == -2 ? -2 : -3;
        return 0;
    }
    if (entry->functionIndex != -1)
        return fail(program, c.li, ERR_FUNCTION_DEFINED_TWICE);
    entry->functionIndex = c.li;
    return 0;
}

// The functions LIBRARY names come from a library: none may be defined here.
static int passLibrary(PassState& s, const PassClause& c)
{
    if (!s.structureCheck)
        return 0;
    pcb* program = s.program;
    // A reference token (39) is followed by its argument-count byte, which carries the word.
    bool afterLibraryToken = false;
    for (const uint8_t* q = c.v.words + 2 * c.v.count; c.v.expression && q < c.v.statement - 1;) {
        bool libraryFunction = afterLibraryToken;
        afterLibraryToken = (*q & 0x3F) == TOK_LIBRARY_FUNCTION && !(*q & 0xC0);
        int count = nextPointerCount(&q);
        if (libraryFunction && count > 0) {
            int word = fetchShort(q + 2 * (count - 1)) & 0xFFFF;
            dictEntry* entry = word >= DICT_BASE && word <= 255 + program->dictEntryCount ? program->dictEntryAt(word)
                                                                                          : nullptr;
            if (entry && entry->isFunction()) {
                if (entry->functionIndex >= 0)
                    return fail(program, c.li, ERR_FUNCTION_DEFINED_TWICE);
                entry->functionIndex = -2;
            }
        }
        q += 2 * maxOf(count, 0);
    }
    return 0;
}

// FNEND closes the open DEF: the DEF's jump goes to the line behind it.
static int passFnend(PassState& s, const PassClause& c)
{
    pcb* program = s.program;
    if (!s.defPrefix)
        return fail(program, c.li, ERR_FNEND_WITHOUT_DEF);
    if (s.top > 0)
        return fail(program, c.li, ERR_DEF_IN_STRUCTURE);
    storeShort(s.defPrefix, c.line->next >= 0 ? c.line->next : -2);
    if (c.line->next >= 0)
        program->lineptr[c.line->next].numberAndFlags |= LF_NEEDS_PASS << 24;
    s.defPrefix = nullptr;
    return 0;
}

// The structure step of one clause.
static int passStructure(PassState& s, const PassClause& c, const uint8_t** loopRecord)
{
    switch (c.statement) {
    case ST_FOR:
        return passFor(s, c);
    case ST_NEXT:
        return passNext(s, c);
    case ST_DO:
        return passDo(s, c);
    case ST_EXIT:
        return passExit(s, c);
    case ST_IF:
        return passIf(s, c);
    case ST_ELSE_JUMP:
        return passElseJump(s, c);
    case ST_END:
        return passEnd(s, c);
    case ST_LOOP:
        return passLoop(s, c, loopRecord);
    case ST_DEF:
        return passDef(s, c);
    case ST_LIBRARY:
        return passLibrary(s, c);
    case ST_FNEND:
        return passFnend(s, c);
    default:
        return 0;
    }
}

// Walks the clauses of one line; a line whose references stay unresolved
// keeps its needs-pass flag. 0, or minus an error number (-1: interrupted).
static int passLine(PassState& s, int16_t li)
{
    pcb* program = s.program;
    linetbl* line = &program->lineptr[li];
    if (remoteKeyboard(KEYBOARD_POLL, 0) == 1)
        return -1;   // the user interrupted the pass; it runs again next time
    uint8_t* code = line->code;
    int length = code[-1];
    const uint8_t* end = code + length;
    countLineBytes(s, line, length);
    int flags = line->lineFlags();
    int r = passDeclaration(s, li, flags, code);
    if (r < 0)
        return r;
    line->numberAndFlags &= ~(LF_NEEDS_PASS << 24);
    bool lineFailed = false;
    const uint8_t* refs[64];
    int refCount = collectReferences(line->source, refs, 64);
    int refAt = 0;
    const uint8_t* loopRecord = nullptr;   // LOOP UNTIL's way back: no line reference of its own
    for (const uint8_t* p = code; p < end && *p < 64;) {
        while (p < end && *p == 0x7F)
            p++;
        if (p >= end || *p >= 64)
            break;
        PassClause c{li, line, code, end, p, static_cast<int>(p - code), {}, 0, nullptr};
        if (!viewClause(p, end, &c.v))
            return fail(program, li, ERR_INTERRUPTED);
        r = markOperandWords(s, c);
        if (r < 0)
            return r;
        c.statement = *c.v.statement & 0x3F;
        int statement = c.statement;
        bool prefix = (flags & LF_DEFINES_FUNCTION) && p == code && isDefPrefix(p);
        bool carriesReferences = !prefix && statement != ST_FOR && statement != ST_NEXT && statement != ST_DEF
                                 && statement != ST_IF && statement != ST_DO && statement != ST_LOOP
                                 && statement != ST_ELSE_JUMP && p != loopRecord;
        if (carriesReferences)
            resolveClauseReferences(s, c, refs, refCount, refAt, lineFailed);
        c.words = const_cast<uint8_t*>(c.v.statement) + 1;
        if ((*c.v.statement & 0xC0) == PTR_COUNT)
            c.words++;
        r = passStructure(s, c, &loopRecord);
        if (r < 0)
            return r;
        if (*c.v.statement == (ST_OPTION | PTR_END))
            break;   // the option bytes follow as data
        p = c.v.next;
    }
    if (lineFailed)
        line->numberAndFlags |= LF_NEEDS_PASS << 24;
    return 0;
}

// A structure or DEF still open at the program's end.
static int checkOpenStructures(const PassState& s)
{
    if (s.top > 0) {
        const StructureEntry& e = s.stack[s.top - 1];
        int error = e.kind == KIND_FOR ? ERR_FOR_WITHOUT_NEXT
                    : (e.kind == KIND_IF || e.kind == KIND_ELSE) ? ERR_OPEN_BLOCK_IF : ERR_WRONG_STRUCTURE_CLOSE;
        return fail(s.program, e.line, error);
    }
    if (s.defPrefix)
        return fail(s.program, s.defLine, ERR_DEF_WITHOUT_FNEND);
    return 0;
}

// The dictionary after the walk: a used function must be defined (one a
// library should define but does not is shown, and the pass goes on); unused
// names are removed when asked and nothing is unresolved; the rest are
// counted into the program's name and entry bytes.
static int settleDictionary(const PassState& s, bool removeUnreferenced)
{
    pcb* program = s.program;
    int32_t nameBytes = 0, entryBytes = 0;
    bool remove = removeUnreferenced && !optionSet[REMOVE_UNREFERENCED_OFF];
    for (int i = DICT_BASE; i < DICT_BASE + program->dictEntryCount; i++) {
        dictEntry* entry = program->dictEntryAt(i);
        if (!entry)
            continue;
        bool used = entry->isReferenced() || entry->isDimensioned();
        if (s.structureCheck && entry->isFunction() && used && entry->functionIndex == -1)
            return fail(program, -1, ERR_FUNCTION_NOT_DEFINED);
        if (s.structureCheck && entry->isFunction() && used && entry->functionIndex == -3)
            setStatusError(nullptr, ERR_LIBRARY_FUNCTION_MISSING);   // shown; the pass goes on
        bool definedFunction = entry->isFunction() && entry->functionIndex != -1;
        if (!used && !definedFunction && remove && s.unresolved == 0) {
            program->dictNamePointer[i - DICT_BASE] = nullptr;
            program->dictEntryPointer[i - DICT_BASE] = nullptr;
            continue;
        }
        nameBytes += countedStringStorage(program->dictName(i));
        entryBytes += entry->storageSize();
    }
    if (s.structureCheck)
        program->editFlags &= static_cast<uint8_t>(~EDIT_STRUCTURE_CHECK);
    program->codeBytes = s.codeBytes;
    program->sourceBytes = s.sourceBytes;
    program->nameBytes = nameBytes;
    program->entryBytes = entryBytes;
    if (entryBytes > 2097000)
        return -ERR_DICTIONARY_TOO_LARGE;
    return 0;
}

int programPass(bool full, bool removeUnreferenced)
{
    pcb* program = t.curpcb;
    if (!commandWork)
        commandWork = ZV_NEW CommandWork;
    setRunStatusField("PR-EDIT");
    errorLine = 0;
    PassState s;
    s.program = program;
    s.full = full;
    s.interrupted = getCommandState() == COMMAND_INTERRUPTED;
    s.structureCheck = full;
    if (program->editFlags & EDIT_CHECK_LABELS) {
        int r = checkDuplicateLabels();
        if (r < 0)
            return r;
        program->editFlags &= static_cast<uint8_t>(~EDIT_CHECK_LABELS);
    }
    if (!s.interrupted) {
        resetOptionBytes(program);
        // OPTION BASE is taken before the walk, so that the DIM lines before
        // the OPTION line are dimensioned with its base.
        program->optionBytes[0] = static_cast<uint8_t>(declaredOptionBase(program));
    }
    if (full)
        resetDeclarations(program);

    for (int16_t li = program->firstLine; li >= 0; li = program->lineptr[li].next) {
        if (!program->lineptr[li].code)
            continue;
        int r = passLine(s, li);
        if (r < 0)
            return r;
    }
    int r = checkOpenStructures(s);
    if (r == 0)
        r = settleDictionary(s, removeUnreferenced);
    if (r < 0)
        return r;
    if (s.unresolved > 0) {
        setStatusLine(nullptr, errorLine, 1);
        return -ERR_UNRESOLVED_REFERENCE;
    }
    program->editFlags &= static_cast<uint8_t>(~(EDIT_LABELS_CHANGED | EDIT_NUMBERS_CHANGED | EDIT_LINES_CHANGED));
    program->editFlags |= EDIT_PASS_VALID;
    if (full && !s.interrupted)
        program->stateFlags &= static_cast<uint8_t>(~STATE_DIMS_CHANGED);
    if (full && !(program->editFlags & EDIT_STRUCTURE_CHECK))
        program->editFlags &= static_cast<uint8_t>(~EDIT_FUNCTION_CHANGED);
    return 1;
}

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

int programPass(bool full, bool removeUnreferenced)
{
    pcb* program = t.curpcb;
    if (!commandWork)
        commandWork = ZV_NEW CommandWork;
    setRunStatusField("PR-EDIT");
    errorLine = 0;
    bool interrupted = getCommandState() == 2;
    bool structureCheck = full;
    if (program->editFlags & EDIT_CHECK_LABELS) {
        int r = checkDuplicateLabels();
        if (r < 0)
            return r;
        program->editFlags &= static_cast<uint8_t>(~EDIT_CHECK_LABELS);
    }
    if (!interrupted) {
        program->optionBytes[0] = 1;
        program->optionBytes[1] = 24;
        program->optionBytes[2] = collateAlternate ? 1 : 0;
        program->optionBytes[3] = program->optionBytes[4] = 0;
    }
    if (full) {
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
            } else if (entry->isString() && !entry->isLiteral() && entry->storageSize() >= dictEntry::sizeFor(true, DEFAULT_STRING_LENGTH)) {
                entry->declaredLength = entry->currentLength = DEFAULT_STRING_LENGTH;
            }
            entry->clearPassMarks();
        }
    }

    StructureEntry stack[STRUCTURE_STACK_SIZE];
    int top = 0;
    PendingExitTable pending;
    PendingExit*& exits = pending.entries;
    int& exitCount = pending.count;
    int depth = 0;
    uint8_t* defPrefix = nullptr;   // the open DEF's GOTO word
    int defLine = -1;
    int defFunction = 0;
    int unresolved = 0;
    bool optionSeen = false;
    int32_t codeBytes = 0, sourceBytes = 0;

    for (int16_t li = program->firstLine; li >= 0; li = program->lineptr[li].next) {
        linetbl* line = &program->lineptr[li];
        if (!line->code)
            continue;
        if (remoteKeyboard(KEYBOARD_POLL, 0) == 1)
            return -1;   // the user interrupted the pass; it runs again next time
        uint8_t* code = line->code;
        int length = code[-1];
        const uint8_t* end = code + length;
        int sourceLength = fetchShort(line->source - 2);
        codeBytes += length + 1;
        if (line->lineFlags() & LF_INLINE_SOURCE)
            codeBytes = ((codeBytes + 1) & ~1) + sourceLength;
        else
            sourceBytes += sourceLength;
        int flags = line->lineFlags();
        if ((flags & LF_DECLARATION) && code[0] == 0 && code[1] == (ST_OPTION | PTR_END)) {
            if (optionSeen)
                return fail(program, li, ERR_SECOND_OPTION);
            optionSeen = true;
            if (!interrupted)
                memcpy(program->optionBytes, code + 3, 5);
        }
        if ((flags & LF_DECLARATION) && code[0] == 0 && code[1] == (ST_DIM | PTR_END) && full) {
            int r = recompileDim(program, li);
            if (r < 0)
                return fail(program, li, -r);
        }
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
            ClauseView v;
            if (!viewClause(p, end, &v))
                return fail(program, li, ERR_INTERRUPTED);
            int offset = static_cast<int>(p - code);
            // Operand words mark their entries as referenced.
            for (int i = 0; i < v.count; i++) {
                int word = fetchShort(v.words + 2 * i) & 0xFFFF;
                if (word < DICT_BASE)
                    continue;
                if (word > 255 + program->dictEntryCount)
                    return fail(program, li, ERR_BAD_OPERAND_WORD);
                dictEntry* entry = program->dictEntryAt(word);
                if (entry && !(defPrefix && word == defFunction))
                    entry->setReferenced(true);
            }
            // Operand words behind expression tokens (a user function call).
            for (const uint8_t* q = v.words + 2 * v.count; v.expression && q < v.statement - 1;) {
                int words = nextPointerCount(&q);
                for (int i = 0; i < words; i++) {
                    int word = fetchShort(q + 2 * i) & 0xFFFF;
                    if (word >= DICT_BASE && word <= 255 + program->dictEntryCount) {
                        dictEntry* entry = program->dictEntryAt(word);
                        if (entry && !(defPrefix && word == defFunction))
                            entry->setReferenced(true);
                    }
                }
                q += 2 * words;
            }
            int statement = *v.statement & 0x3F;
            bool prefix = (flags & LF_DEFINES_FUNCTION) && p == code && isDefPrefix(p);
            bool carriesReferences = !prefix && statement != ST_FOR && statement != ST_NEXT && statement != ST_DEF
                                     && statement != ST_IF && statement != ST_DO && statement != ST_LOOP && statement != ST_ELSE_JUMP
                                     && p != loopRecord;
            if (carriesReferences) {
                forEachToken(v, end, [&](const uint8_t* token, const uint8_t* words, int count) {
                    if ((*token & 0x3F) == ST_DO && token != v.statement)
                        return;
                    for (int i = 0; i < count; i++) {
                        int16_t word = fetchShort(words + 2 * i);
                        if (word < -1)
                            continue;
                        if (statement == ST_EXIT && token == v.statement)
                            continue;
                        const uint8_t* record = refAt < refCount ? refs[refAt++] : nullptr;
                        if (word == -1 && record) {
                            word = static_cast<int16_t>(resolveReference(program, record));
                            storeShort(const_cast<uint8_t*>(words + 2 * i), word);
                        }
                        if (word == -1) {
                            unresolved++;
                            lineFailed = true;
                            errorLine = line->lineNumber();
                        } else if (word >= 0 && word < program->lineCount) {
                            program->lineptr[word].numberAndFlags |= LF_REFERENCED << 24;
                        }
                    }
                });
            }
            uint8_t* words = const_cast<uint8_t*>(v.statement) + 1;
            if ((*v.statement & 0xC0) == PTR_COUNT)
                words++;
            switch (statement) {
            case ST_FOR: {
                int variable = v.count > 0 ? fetchShort(v.words) : 0;
                for (int i = 0; i < top; i++)
                    if (stack[i].kind == KIND_FOR && stack[i].value == variable)
                        return fail(program, li, ERR_FOR_VARIABLE_OPEN);
                if (top == STRUCTURE_STACK_SIZE)
                    return fail(program, li, ERR_STRUCTURE_STACK_FULL);
                stack[top++] = {words, static_cast<int16_t>(offset), li, KIND_FOR, static_cast<int16_t>(variable)};
                break;
            }
            case ST_NEXT: {
                int variable = v.count > 0 ? fetchShort(v.words) : 0;
                if (top == 0)
                    return fail(program, li, ERR_NEXT_WITHOUT_FOR);
                StructureEntry& e = stack[top - 1];
                if (e.kind == KIND_IF || e.kind == KIND_ELSE)
                    return fail(program, li, ERR_OPEN_BLOCK_IF);
                if (e.kind != KIND_FOR)
                    return fail(program, li, ERR_WRONG_STRUCTURE_CLOSE);
                if (e.value != variable)
                    return fail(program, li, ERR_NEXT_WITHOUT_FOR);
                storeShort(words, e.line);
                storeShort(words + 2, -e.offset);
                storeShort(e.position, li);
                storeShort(e.position + 2, -offset);
                top--;
                break;
            }
            case ST_DO:
                depth++;
                if (top == STRUCTURE_STACK_SIZE)
                    return fail(program, li, ERR_STRUCTURE_STACK_FULL);
                // Only a DO with a condition carries a word; a plain DO (0x7B) ends its clause.
                stack[top++] = {(*v.statement & 0xC0) == PTR_ONE ? words : nullptr, static_cast<int16_t>(offset), li, KIND_DO,
                                static_cast<int16_t>(depth)};
                break;
            case ST_EXIT:
                if ((*v.statement & 0xC0) == PTR_ONE) {
                    bool open = false;
                    for (int i = 0; i < top; i++)
                        open |= isDo(stack[i].kind);
                    if (!open)
                        return fail(program, li, ERR_WRONG_STRUCTURE_CLOSE);
                    if (!pending.add({words, static_cast<int16_t>(depth)}))
                        return fail(program, li, ERR_OUT_OF_MEMORY);
                }
                break;
            case ST_IF:
                // A block IF: THEN ends its line; the IF's word waits for the ELSE or END IF line.
                if (v.next >= end || *v.next >= 64) {
                    if (top == STRUCTURE_STACK_SIZE)
                        return fail(program, li, ERR_STRUCTURE_STACK_FULL);
                    stack[top++] = {words, static_cast<int16_t>(offset), li, KIND_IF, static_cast<int16_t>(depth)};
                }
                break;
            case ST_ELSE_JUMP:
                if (p == code) {
                    // A block ELSE: the IF's false branch comes to this line; the
                    // ELSE jump waits for END IF.
                    if (top == 0 || stack[top - 1].kind != KIND_IF)
                        return fail(program, li, ERR_ELSE_WITHOUT_IF);
                    StructureEntry& e = stack[top - 1];
                    storeShort(e.position, li);
                    e.kind = KIND_ELSE;
                    e.position = words;
                    e.line = li;
                } else if (top > 0 && stack[top - 1].kind == KIND_DO && stack[top - 1].position
                           && fetchShort(stack[top - 1].position) == DO_UNTIL_DISTANCE) {
                    // The jump out of a DO UNTIL: it, not the DO, receives the LOOP line.
                    stack[top - 1].kind = KIND_DO_ELSE;
                    stack[top - 1].position = words;
                }
                break;
            case ST_END:
                if ((*v.statement & 0xC0) == PTR_NONE && v.statement + 1 < end && (v.statement[1] & 0x3F) == ST_IF) {
                    if (top == 0 || (stack[top - 1].kind != KIND_IF && stack[top - 1].kind != KIND_ELSE))
                        return fail(program, li, ERR_ELSE_WITHOUT_IF);
                    storeShort(stack[top - 1].position, li);
                    top--;
                }
                break;
            case ST_LOOP: {
                if (top == 0)
                    return fail(program, li, ERR_LOOP_WITHOUT_DO);
                StructureEntry& e = stack[top - 1];
                if (e.kind == KIND_FOR)
                    return fail(program, li, ERR_FOR_WITHOUT_NEXT);
                if (e.kind == KIND_IF || e.kind == KIND_ELSE)
                    return fail(program, li, ERR_OPEN_BLOCK_IF);
                if (!isDo(e.kind))
                    return fail(program, li, ERR_LOOP_WITHOUT_DO);
                int count = (*v.statement & 0xC0) == PTR_COUNT ? v.statement[1] : 1;
                if (count >= 2) {
                    storeShort(words + 2 * (count - 2), e.line);
                    storeShort(words + 2 * (count - 1), -e.offset);
                } else {
                    // LOOP UNTIL: its word is the distance back to the record that
                    // holds the DO's line (a GOTO's word) and, behind it, its offset.
                    const uint8_t* record = words + 2 - fetchShort(words);
                    if (record <= words || record + LOOP_RECORD_SIZE > end || record[0] != 0
                        || record[1] != (ST_GOTO | PTR_ONE))
                        return fail(program, li, ERR_INTERRUPTED);
                    storeShort(const_cast<uint8_t*>(record) + 2, e.line);
                    storeShort(const_cast<uint8_t*>(record) + 5, -e.offset);
                    loopRecord = record;
                }
                if (e.position)
                    storeShort(e.position, li);
                for (int i = 0; i < exitCount;) {
                    if (exits[i].depth == depth) {
                        storeShort(exits[i].position, li);
                        exits[i] = exits[--exitCount];
                    } else {
                        i++;
                    }
                }
                top--;
                depth--;
                break;
            }
            case ST_DEF: {
                if (defPrefix)
                    return fail(program, li, ERR_DEF_INSIDE_DEF);
                if (top > 0)
                    return fail(program, li, ERR_DEF_IN_STRUCTURE);
                defFunction = v.count > 0 ? (fetchShort(v.words) & 0xFFFF) : 0;
                defPrefix = code + 2;
                defLine = li;
                if (!structureCheck)
                    break;
                line->numberAndFlags |= LF_NEEDS_PASS << 24;
                dictEntry* entry = defFunction >= DICT_BASE ? program->dictEntryAt(defFunction) : nullptr;
                if (!entry || !entry->isFunction())
                    return fail(program, li, ERR_FUNCTION_NOT_ARRAY);
                // DEF LIBRARY: the clause token 111 (kept in six bits) behind DEF.
                bool library = v.statement[1] == (111 & 0x3F);
                if (library) {
                    entry->functionIndex = entry->functionIndex == -2 ? -2 : -3;
                    break;
                }
                if (entry->functionIndex != -1)
                    return fail(program, li, ERR_FUNCTION_DEFINED_TWICE);
                entry->functionIndex = li;
                break;
            }
            case ST_LIBRARY:
                if (structureCheck) {
                    // The functions it names come from a library: none may be defined here.
                    // A reference token (39) is followed by its argument-count byte, which carries the word.
                    bool afterLibraryToken = false;
                    for (const uint8_t* q = v.words + 2 * v.count; v.expression && q < v.statement - 1;) {
                        bool libraryFunction = afterLibraryToken;
                        afterLibraryToken = (*q & 0x3F) == TOK_LIBRARY_FUNCTION && !(*q & 0xC0);
                        int count = nextPointerCount(&q);
                        if (libraryFunction && count > 0) {
                            int word = fetchShort(q + 2 * (count - 1)) & 0xFFFF;
                            dictEntry* entry = word >= DICT_BASE && word <= 255 + program->dictEntryCount
                                                   ? program->dictEntryAt(word) : nullptr;
                            if (entry && entry->isFunction()) {
                                if (entry->functionIndex >= 0)
                                    return fail(program, li, ERR_FUNCTION_DEFINED_TWICE);
                                entry->functionIndex = -2;
                            }
                        }
                        q += 2 * maxOf(count, 0);
                    }
                }
                break;
            case ST_FNEND:
                if (!defPrefix)
                    return fail(program, li, ERR_FNEND_WITHOUT_DEF);
                if (top > 0)
                    return fail(program, li, ERR_DEF_IN_STRUCTURE);
                storeShort(defPrefix, line->next >= 0 ? line->next : -2);
                if (line->next >= 0)
                    program->lineptr[line->next].numberAndFlags |= LF_NEEDS_PASS << 24;
                defPrefix = nullptr;
                break;
            default:
                break;
            }
            if (*v.statement == (ST_OPTION | PTR_END))
                break;   // the option bytes follow as data
            p = v.next;
        }
        if (lineFailed)
            line->numberAndFlags |= LF_NEEDS_PASS << 24;
    }
    if (top > 0) {
        StructureEntry& e = stack[top - 1];
        int error = e.kind == KIND_FOR ? ERR_FOR_WITHOUT_NEXT
                    : (e.kind == KIND_IF || e.kind == KIND_ELSE) ? ERR_OPEN_BLOCK_IF : ERR_WRONG_STRUCTURE_CLOSE;
        return fail(program, e.line, error);
    }
    if (defPrefix)
        return fail(program, defLine, ERR_DEF_WITHOUT_FNEND);

    // The dictionary: undefined functions, unused names, storage.
    int32_t nameBytes = 0, entryBytes = 0;
    bool remove = removeUnreferenced && !optionSet[REMOVE_UNREFERENCED_OFF];
    for (int i = DICT_BASE; i < DICT_BASE + program->dictEntryCount; i++) {
        dictEntry* entry = program->dictEntryAt(i);
        if (!entry)
            continue;
        bool used = entry->isReferenced() || entry->isDimensioned();
        if (structureCheck && entry->isFunction() && used && entry->functionIndex == -1)
            return fail(program, -1, ERR_FUNCTION_NOT_DEFINED);
        if (structureCheck && entry->isFunction() && used && entry->functionIndex == -3)
            setStatusError(nullptr, ERR_LIBRARY_FUNCTION_MISSING);   // shown; the pass goes on
        bool definedFunction = entry->isFunction() && entry->functionIndex != -1;
        if (!used && !definedFunction && remove && unresolved == 0) {
            program->dictNamePointer[i - DICT_BASE] = nullptr;
            program->dictEntryPointer[i - DICT_BASE] = nullptr;
            continue;
        }
        nameBytes += countedStringStorage(program->dictName(i));
        entryBytes += entry->storageSize();
    }
    if (structureCheck)
        program->editFlags &= static_cast<uint8_t>(~EDIT_STRUCTURE_CHECK);
    program->codeBytes = codeBytes;
    program->sourceBytes = sourceBytes;
    program->nameBytes = nameBytes;
    program->entryBytes = entryBytes;
    if (entryBytes > 2097000)
        return -ERR_DICTIONARY_TOO_LARGE;
    if (unresolved > 0) {
        setStatusLine(nullptr, errorLine, 1);
        return -ERR_UNRESOLVED_REFERENCE;
    }
    program->editFlags &= static_cast<uint8_t>(~(EDIT_LABELS_CHANGED | EDIT_NUMBERS_CHANGED | EDIT_LINES_CHANGED));
    program->editFlags |= EDIT_PASS_VALID;
    if (full && !interrupted)
        program->stateFlags &= static_cast<uint8_t>(~STATE_DIMS_CHANGED);
    if (full && !(program->editFlags & EDIT_STRUCTURE_CHECK))
        program->editFlags &= static_cast<uint8_t>(~EDIT_FUNCTION_CHANGED);
    return 1;
}

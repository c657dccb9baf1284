// linestore.cpp - the line store: ends each statement of a line (closes its
// clause, takes ":" and comments), then assembles the line's object code and
// source record into one block and files it in the current program's line
// table. Block layout: see statement.h.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "compiler/keywords.h"
#include "compiler/linework.h"
#include "compiler/objcode.h"
#include "compiler/runstatus.h"
#include "compiler/stmtcodes.h"
#include "core/basic.h"
#include "core/config.h"
#include "core/errors.h"
#include "core/scanning.h"
#include "core/zvalloc.h"
#include "link/fieldsconfig.h"

#define LINE_BLOCK_HEADER 8
#define ELSE_CLAUSE_CODE 109

void beginSourceLine(int32_t lineNumber)
{
    LineState& ls = lineState;
    ls.lineNumber = lineNumber;
    ls.codeLength = 0;
    ls.lineFlags = 0;
    ls.statements = 0;
    ls.ifSeen = ls.elseSeen = ls.untilSeen = false;
    ls.afterThen = ls.thenInserted = ls.elsePending = false;
    ls.placeholder = -1;
    ls.layoutState = 0;
    ls.closingCount = 0;
    ls.afterLoop = false;
    ls.flowReference = false;
    ls.defHead = -1;
    ls.impliedGoto = false;
    ls.overflow = false;
    memset(ls.source, 0, 8);
    char digits[16];
    snprintf(digits, sizeof(digits), "%05ld", static_cast<long>(lineNumber % 100000));
    memcpy(ls.source + 3, digits, 5);
    ls.sourceLength = 8;
    commandWork->lineNumber = lineNumber;
}

void writeStatementRecord(int statementNumber)
{
    sourceByte(SRC_STATEMENT);
    sourceByte(statementNumber && !lineState.impliedGoto ? statementTableCodes[statementNumber] : 0);
    lineState.impliedGoto = false;
}

void writeLineLabel(const char* text, int length)
{
    sourceRecord(SRC_LABEL, text, length);
    sourceByte(':');
}

void writeIndentRecord(int blanks)
{
    sourceByte(SRC_INDENT);
    sourceByte(minOf(blanks, 255));
}

int lineClosingCount(bool* afterLoop)
{
    *afterLoop = lineState.afterLoop;
    return lineState.closingCount;
}

bool statementLoopFlag()
{
    return lineState.loopFlag;
}

bool statementFlowReference()
{
    return lineState.flowReference;
}

int lookupStatementWord(const char* text, int* cursor)
{
    const char* s = skipBlanks(text + *cursor);
    if (!*s)
        return -1;
    char word[40];
    int n = 0;
    while (n < 39 && isalpha(static_cast<unsigned char>(s[n]))) {
        word[n] = static_cast<char>(toupper(static_cast<unsigned char>(s[n])));
        n++;
    }
    word[n] = 0;
    if (n == 0 || isdigit(static_cast<unsigned char>(s[n])) || s[n] == '_' || s[n] == '$')
        return 0;
    const char* after = skipBlanks(s + n);
    if (*after == '=' && after[1] != '=')
        return 0;   // an assignment to a variable of that name
    int number;
    if (strcmp(word, "FOR") == 0) {
        number = 17;
    } else {
        int length = 0;
        number = lookupKeyword(word, statementTable, statementTableLetters, &length);
        if (number && *after == '(' && static_cast<int>(strlen(statementTable[number])) != n)
            number = 0;   // an abbreviation followed by "(" is an array name
    }
    if (number)
        *cursor = static_cast<int>(s + n - text);
    return number;
}

int compileBlockElse(char* text, int* cursor)
{
    LineState& ls = lineState;
    CommandWork* work = commandWork;
    const char* s = skipBlanks(text + *cursor);
    if (ls.statements > 0 || ls.codeLength > 0)
        return -ERR_BAD_STATEMENT_FORM;   // ELSE within a line belongs to its IF
    sourceByte(SRC_CLAUSE);
    sourceByte(ELSE_CLAUSE_CODE - 64);
    s = skipBlanks(s + 4);
    *cursor = static_cast<int>(s - text);
    // The ELSE jump: the line after the block, which the pass fills in.
    static const uint8_t elseJump[] = {0x00, PTR_ONE | ST_ELSE_JUMP, 0xFF, 0xFF, 0x6D};
    ls.statementCode = 0;
    ls.tokenCount = 0;
    ls.overflow = false;
    ls.placeholderToken = -1;
    ls.listShape = false;
    ls.rawClause = true;
    memcpy(ls.raw, elseJump, sizeof(elseJump));
    ls.rawLength = sizeof(elseJump);
    work->clause[0] = 0;
    ls.tokenCursor = work->clause;
    ls.writeCursor = work->clause + 1;
    ls.lineFlags |= LF_NEEDS_PASS;
    ls.elseSeen = true;
    t.curpcb->editFlags &= static_cast<uint8_t>(~EDIT_PASS_VALID);
    if (*s && *s != ':' && *s != '!') {
        // Statements after a block ELSE on its own line: the line store
        // takes them as following statements.
        *cursor = static_cast<int>(s - text) - 1;
        text[*cursor] = ':';
        ls.thenInserted = true;
    }
    return 1;
}

// ---- clauses -------------------------------------------------------------------

static void writeToken(uint8_t* out, int* n, const StatementToken& token)
{
    if (token.wordCount == 0) {
        out[(*n)++] = token.code;
    } else if (token.wordCount == 1) {
        out[(*n)++] = static_cast<uint8_t>(token.code | PTR_ONE);
        storeShort(out + *n, token.words[0]);
        *n += 2;
    } else {
        out[(*n)++] = static_cast<uint8_t>(token.code | PTR_COUNT);
        out[(*n)++] = token.wordCount;
        for (int i = 0; i < token.wordCount; i++) {
            storeShort(out + *n, token.words[i]);
            *n += 2;
        }
    }
}

int assembleClause(uint8_t* out, int capacity)
{
    LineState& ls = lineState;
    CommandWork* work = commandWork;
    if (ls.rawClause) {
        memcpy(out, ls.raw, ls.rawLength);
        return ls.rawLength;
    }
    if (ls.overflow)
        return -ERR_EXPRESSION_TOO_COMPLEX;
    int r = packPointerCount(&ls.tokenCursor, &ls.writeCursor);
    if (r < 0)
        return r;
    const uint8_t* area = work->clause;
    int count = 0;
    const uint8_t* words = area + 1;
    if ((area[0] & 0xC0) == PTR_COUNT) {
        count = area[1];
        words = area + 2;
    } else if ((area[0] & 0xC0) == PTR_ONE) {
        count = 1;
    }
    const uint8_t* tokens = words + 2 * count;
    int tokenBytes = static_cast<int>(ls.writeCursor - tokens);
    int total = count + (ls.prependWord ? 1 : 0);
    if (total > MAX_OPERAND_WORDS)
        return -ERR_TOO_MANY_OPERANDS;
    // What follows, checked once.
    int need = 2 + 2 * total + tokenBytes + 2 + static_cast<int>(sizeof(ls.shape));
    for (int i = 0; i < ls.tokenCount; i++)
        need += 2 + 2 * ls.tokens[i].wordCount;
    if (need > capacity)
        return -ERR_EXPRESSION_TOO_COMPLEX;
    int n = 0;
    out[n++] = static_cast<uint8_t>(total);
    if (total == 0 && tokenBytes > 0)
        out[n++] = 0x00;   // the expression starts with a token, not a word
    if (ls.prependWord) {
        storeShort(out + n, ls.prependWord);
        n += 2;
    }
    memcpy(out + n, words, 2 * count);
    n += 2 * count;
    memcpy(out + n, tokens, tokenBytes);
    n += tokenBytes;
    if (total > 0 || tokenBytes > 0)
        out[n++] = 0x00;
    const uint8_t* shape;
    int shapeLength = packedListShape(&shape);
    int lastToken = n;
    bool lastHasWords = false;
    for (int i = 0; i < ls.tokenCount; i++) {
        if (i == ls.placeholderToken && ls.tokens[i].wordCount > 0)
            ls.placeholder = ls.codeLength + n + (ls.tokens[i].wordCount == 1 ? 1 : 2);
        lastToken = n;
        writeToken(out, &n, ls.tokens[i]);
        lastHasWords = ls.tokens[i].wordCount > 0;
        if (ls.tokens[i].code == 20 && ls.statementCode == ST_PRINT && shapeLength > 0) {
            memcpy(out + n, shape, shapeLength);
            n += shapeLength;
            lastHasWords = true;
        }
    }
    if (ls.plainEnd || (total == 0 && tokenBytes == 0 && ls.tokenCount == 1 && !lastHasWords))
        out[lastToken] |= PTR_END;
    else
        out[n++] = CLOSING_TOKEN;
    return n;
}

// ---- statements and lines ---------------------------------------------------------

// A comment record from text at s (after "!", or the text of a REM); the
// answer is the text position after it. A "!:" ends the comment with a
// line break and another statement follows (*more set).
static const char* writeComment(const char* s, bool remark, bool* more)
{
    LineState& ls = lineState;
    *more = false;
    if (remark) {
        if (*s == ' ')
            s++;
        size_t n = strlen(s);
        while (n > 0 && s[n - 1] == ' ')
            n--;
        sourceRecord(SRC_COMMENT, s, static_cast<int>(n));
        return s + strlen(s);
    }
    // s stands on the "!". A blank before it, unless the source ends in one
    // or the line has no statement yet.
    bool noStatement = ls.sourceLength >= 10 && ls.source[ls.sourceLength - 2] == SRC_STATEMENT
                       && ls.source[ls.sourceLength - 1] == 0;
    if (ls.sourceLength > 8 && ls.source[ls.sourceLength - 1] != ' ' && !noStatement)
        sourceByte(' ');
    s++;
    if (*s == ':') {
        sourceRecord(SRC_COMMENT, ":", 1);
        sourceByte(10);
        *more = true;
        return s + 1;
    }
    size_t n = strlen(s);
    while (n > 0 && s[n - 1] == ' ')
        n--;
    sourceRecord(SRC_COMMENT, s, static_cast<int>(n));
    return s + strlen(s);
}

static int appendClause(const uint8_t* clause, int length)
{
    LineState& ls = lineState;
    if (ls.codeLength + length > LINE_CODE_LIMIT)
        return -ERR_EXPRESSION_TOO_COMPLEX;
    memcpy(ls.code + ls.codeLength, clause, length);
    ls.codeLength += length;
    return 1;
}

static int fileLine(int* lineIndex);

// DO UNTIL and LOOP UNTIL run as their WHILE forms do, with the condition's
// sense carried by what follows the clause. An empty clause and a marker
// always come first. Then, for DO UNTIL, an ELSE jump (to the line after the
// LOOP, filled in by the pass): a true condition runs into it and leaves the
// loop; a false one skips it (the DO's word, -9, is the distance) and runs
// the body. For LOOP UNTIL, a jump record: a GOTO to the DO's line and,
// behind it, the DO clause's offset (both filled in by the pass); a false
// condition jumps through it (the LOOP's word, -4, is the distance), a true
// one goes on with the next line. The answer is the clause's new length.
static int appendUntilLayout(uint8_t* clause, int length)
{
    LineState& ls = lineState;
    static const uint8_t emptyClause[] = {0x00, 0x40, 0x7F};
    static const uint8_t elseJump[] = {0x00, PTR_ONE | ST_ELSE_JUMP, 0xFF, 0xFF, 0x6D, 0x7F};
    static const uint8_t loopRecord[] = {0x00, PTR_ONE | ST_GOTO, 0xFE, 0xFF, 0x80, 0xFE, 0xFF, 0x6F};
    int word = ls.placeholder - ls.codeLength;   // the placeholder's place in the clause
    memcpy(clause + length, emptyClause, sizeof(emptyClause));
    length += sizeof(emptyClause);
    int target;   // where a false condition goes
    if (ls.layoutState == 2) {
        memcpy(clause + length - 1, elseJump, sizeof(elseJump));
        length += sizeof(elseJump) - 1;
        target = length;
    } else {
        target = length;
        memcpy(clause + length, loopRecord, sizeof(loopRecord));
        length += sizeof(loopRecord);
    }
    storeShort(clause + word, static_cast<int16_t>(word + 2 - target));
    ls.placeholder = -1;
    ls.lineFlags |= LF_NEEDS_PASS;
    if (ls.lineNumber != 0)   // an immediate DO or LOOP leaves the program's pass as it is
        t.curpcb->editFlags &= static_cast<uint8_t>(~EDIT_PASS_VALID);
    return length;
}

int storeProgramLine(char* text, int* cursor, int* statementNumber, int* lineIndex)
{
    LineState& ls = lineState;
    uint8_t clause[CLAUSE_BUFFER_SIZE + 700];
    int placeholderBefore = ls.placeholder;
    int length = assembleClause(clause, sizeof(clause));
    if (length < 0)
        return length;
    if (ls.layoutState) {
        length = appendUntilLayout(clause, length);
        ls.layoutState = 0;
    }
    bool more = false;
    bool afterElse = false;
    bool wasThen = false;   // the clause just stored is the IF before THEN's statement
    const char* s = skipBlanks(text + *cursor);
    if (ls.elsePending) {
        ls.elsePending = false;
        if (s > text && s[-1] == ' ')
            sourceByte(' ');
        sourceByte(SRC_CLAUSE);
        sourceByte(ELSE_CLAUSE_CODE - 64);
        s = skipBlanks(s + 4);
        if (*s)
            sourceByte(' ');   // not behind an empty ELSE (OPTION 7)
        // The THEN part ends with the ELSE jump (to the next line) and the ELSE marker.
        static const uint8_t elseJump[] = {0x00, PTR_ONE | ST_ELSE_JUMP, 0xFE, 0xFF, 0x6D, 0x7F};
        memcpy(clause + length, elseJump, sizeof(elseJump));
        length += sizeof(elseJump);
        more = true;
        afterElse = true;
        ls.elseSeen = true;
    } else if (ls.statementCode == ST_REM) {
        if (*s)
            writeComment(text + *cursor, true, &more);
        s = text + strlen(text);
    } else if (*s == ':') {
        if (ls.thenInserted && !ls.afterThen) {
            sourceByte(' ');   // the ":" stands for the blank after THEN
        } else {
            sourceByte(':');
        }
        s++;
        more = true;
        wasThen = ls.thenInserted && !ls.afterThen;
        // Only the first ":" after THEN was put there; every later one was typed.
        ls.thenInserted = false;
    } else if (*s == '!') {
        bool afterThen = ls.statementCode == ST_IF && ls.placeholderToken >= 0 && !ls.thenInserted;
        s = writeComment(s, false, &more);
        // A comment straight after THEN with nothing behind it (OPTION 7 allows it).
        if (afterThen && !more && !optionSet[7])
            return -ERR_COMMENT_AFTER_THEN;
    }
    *cursor = static_cast<int>(s - text);
    if (!more) {
        int r = appendClause(clause, length);
        if (r < 0)
            return r;
        ls.statements++;
        return fileLine(lineIndex);
    }
    if (ls.lineFlags & LF_DECLARATION)
        return -ERR_MUST_STAND_ALONE;
    if (ls.codeLength + length > LINE_CODE_LIMIT)
        return -ERR_EXPRESSION_TOO_COMPLEX;
    int r = appendClause(clause, length);
    if (r < 0)
        return r;
    ls.statements++;
    if (afterElse && ls.placeholder >= 0) {
        storeShort(ls.code + ls.placeholder, ls.placeholder - ls.codeLength + 2);
        ls.placeholder = -1;
    }
    (void)placeholderBefore;
    ls.afterThen = wasThen || afterElse;
    if (!wasThen && !afterElse && *s == ' ')
        sourceByte(' ');
    // The next statement.
    const char* next = skipBlanks(s);
    *cursor = static_cast<int>(next - text);
    if (!*next && !afterElse)
        return -ERR_MISSING_KEYWORD;
    // After an empty ELSE (OPTION 7) the statement is empty: statement 0.
    int number = *next ? lookupStatementWord(text, cursor) : 0;
    if (number == 0 && ls.afterThen && *next && *next != '!') {
        // After THEN or ELSE a piece without "=" is a GOTO.
        bool assignment = false;
        char quote = 0;
        for (const char* p = next; *p && *p != '!' && (quote || (*p != ':' && strncasecmp(p, " ELSE", 5) != 0)); p++) {
            if (!quotedCharacter(quote, *p) && *p == '=')
                assignment = true;
        }
        if (!assignment) {
            number = 20;   // GOTO, listed as typed
            ls.impliedGoto = true;
        }
    }
    *statementNumber = number;
    return 1;
}

// ---- filing the line ---------------------------------------------------------

static int growLineTable(pcb* program)
{
    if (program->lineCount < program->line_lim - 2)
        return 0;
    if (program->line_lim >= MAX_LINE_TABLE)
        return -ERR_SYSTEM;
    int32_t lines = minOf(program->line_lim + 200, MAX_LINE_TABLE);
    linetbl* table = static_cast<linetbl*>(ZV_REALLOC(program->lineptr, sizeof(linetbl) * lines));
    if (!table)
        return -ERR_SYSTEM;
    memset(table + program->line_lim, 0, sizeof(linetbl) * (lines - program->line_lim));
    program->lineptr = table;
    program->line_lim = lines;
    return 0;
}

// The code offsets of the line's first 7 clause starts; -1 when the code
// does not end where its length says.
static int clauseOffsets(const uint8_t* code, int length, int* offsets)
{
    const uint8_t* end = code + length;
    const uint8_t* p = code;
    int count = 0;
    while (p < end && *p < 64) {
        if (count < 7)
            offsets[count++] = static_cast<int>(p - code);
        if (p[0] == 0 && p[1] == (ST_OPTION | PTR_END))
            break;   // the option bytes follow as data
        p = skipClause(p, end);
        if (!p)
            return -1;
        while (p < end && *p == 0x7F)
            p++;
    }
    return count;
}

static int fileLine(int* lineIndex)
{
    LineState& ls = lineState;
    pcb* program = t.curpcb;
    // One-line DEF: the source keeps the line as typed, and its comment.
    if (ls.defHead > 0) {
        uint8_t comment[300];
        int commentLength = 0;
        for (int i = ls.defHead; i < ls.sourceLength; i++) {
            if (ls.source[i] == SRC_COMMENT && i + 1 < ls.sourceLength) {
                commentLength = minOf(ls.sourceLength - i, 290);
                memcpy(comment, ls.source + i, commentLength);
                break;
            }
            if (ls.source[i] == SRC_TEXT || ls.source[i] == SRC_LABEL || ls.source[i] == SRC_LINE_NUMBER)
                i += 1 + sourceTextLength(ls.source + i);
            else if (ls.source[i] < 8)
                i++;
        }
        ls.sourceLength = ls.defHead;
        if (commentLength) {
            sourceByte(' ');
            for (int i = 0; i < commentLength; i++)
                sourceByte(comment[i]);
        }
    }
    if (ls.overflow)
        return -ERR_EXPRESSION_TOO_COMPLEX;
    ls.code[ls.codeLength++] = 0x40;
    if ((ls.codeLength & 1) == 0)
        ls.code[ls.codeLength++] = 0x40;
    if (ls.codeLength >= 256)
        return -ERR_EXPRESSION_TOO_COMPLEX;
    ls.source[ls.sourceLength++] = 0;
    int sourceLength = (ls.sourceLength + 1) & ~1;
    if (sourceLength > ls.sourceLength)
        ls.source[ls.sourceLength] = 0;
    storeShort(ls.source, sourceLength);
    int n = ls.codeLength;
    uint8_t* block = static_cast<uint8_t*>(ZV_MALLOC(LINE_BLOCK_HEADER + 1 + n + sourceLength));
    if (!block)
        return -ERR_OUT_OF_MEMORY;
    *reinterpret_cast<void**>(block) = nullptr;
    uint8_t* code = block + LINE_BLOCK_HEADER + 1;
    code[-1] = static_cast<uint8_t>(n);
    memcpy(code, ls.code, n);
    uint8_t* source = code + n;
    memcpy(source, ls.source, sourceLength);
    char listing[LISTING_SIZE];
    int listed = listLine(source + 3, listing, sizeof(listing), 0, false, 0, 0, true, false);
    if (listed < 0) {
        ZV_FREE(block);
        return listed;
    }
    source[2] = static_cast<uint8_t>(minOf(listed / maxOf(consoleWidth, 1) + 1, 255));
    int r = growLineTable(program);
    if (r < 0) {
        ZV_FREE(block);
        return r;
    }
    int offsets[7];
    if (clauseOffsets(code, n - 1, offsets) < 0) {
        ZV_FREE(block);
        return -ERR_INTERRUPTED;
    }
    adoptPendingEntries(program, commandWork);
    int index;
    int flags = ls.lineFlags & 0xFF;
    if (ls.lineNumber != 0) {
        if (ls.lineFlags & LF_NEEDS_PASS)
            program->editFlags &= static_cast<uint8_t>(~EDIT_PASS_VALID);
        program->editFlags |= EDIT_LINES_CHANGED;
        program->nameAttribute = fieldsconfig.screenR;   // the status line shows the program as changed
        if (ls.source[8] == SRC_LABEL)
            program->editFlags |= EDIT_CHECK_LABELS | EDIT_LABELS_CHANGED;
        linetbl* found;
        int16_t at = findLine(program, ls.lineNumber, &found);
        if (at >= 0) {
            int16_t runClause;
            if (runStandsOnLine(program, at, &runClause)) {
                bool kept = false;
                int count = clauseOffsets(code, n - 1, offsets);
                for (int i = 0; i < count; i++)
                    kept |= offsets[i] == runClause;
                if (!kept) {
                    ZV_FREE(block);
                    return -ERR_LINE_IN_USE;
                }
            }
            r = noteLineChange(at, found);
            if (r != 0) {
                ZV_FREE(block);
                return -r;
            }
            flags |= found->lineFlags() & LF_REFERENCED;
            index = at;
        } else {
            index = program->lineCount++;
            linetbl* entry = &program->lineptr[index];
            if (found) {
                entry->next = found->next;
                found->next = static_cast<int16_t>(index);
            } else {
                entry->next = program->firstLine;
                program->firstLine = static_cast<int16_t>(index);
                (void)entry;
            }
        }
    } else {
        index = program->lineCount++;
        program->lineptr[index].next = -3;
    }
    linetbl* entry = &program->lineptr[index];
    entry->numberAndFlags = (ls.lineNumber & 0xFFFFFF) | (flags << 24);
    entry->source = source + 2;
    entry->code = code;
    if (ls.lineNumber != 0) {
        program->codeBytes += n + 1;
        if (flags & LF_INLINE_SOURCE)
            program->codeBytes += sourceLength;
        else
            program->sourceBytes += sourceLength;
        noteLineAfterFunctionEnd(index);
    }
    *reinterpret_cast<void**>(block) = program->lineBlocks;
    program->lineBlocks = block;
    *lineIndex = index;
    return 0;
}

CompilerHooks compilerHooks;

bool runStandsOnLine(const pcb* program, int lineIndex, int16_t* clause)
{
    if (getCommandState() != COMMAND_INTERRUPTED || !program)
        return false;
    // An immediate statement run at the stop moves the program's own
    // position; the place kept for GO stays.
    int16_t line = program->currentLine, offset = program->currentClause;
    if (program == t.curpcb)
        compilerHooks.interruptedRunPlace(&line, &offset);
    *clause = offset;
    return line == lineIndex;
}

int noteLineChange(int lineIndex, linetbl* entry)
{
    pcb* program = t.curpcb;
    // A GOSUB or function call of the interrupted run returns into this line,
    // or a NEXT goes back to its FOR. Frames left behind by a run that has
    // ended are never returned to.
    if (getCommandState() == COMMAND_INTERRUPTED && compilerHooks.lineInUseByRun(program, lineIndex))
        return ERR_LINE_IN_USE;
    int flags = entry->lineFlags();
    if (flags & LF_OPERAND)
        program->editFlags |= EDIT_STRUCTURE_CHECK;
    if (flags & LF_DEFINES_FUNCTION)
        program->editFlags |= EDIT_FUNCTION_CHANGED;
    if (findLabel(program, 1, lineIndex, nullptr, 0) == 0)
        program->editFlags |= EDIT_LABELS_CHANGED;
    if (flags & LF_NEEDS_PASS)
        program->editFlags &= static_cast<uint8_t>(~EDIT_PASS_VALID);
    program->editFlags |= EDIT_LINES_CHANGED;
    program->nameAttribute = fieldsconfig.screenR;
    if ((flags & LF_DECLARATION) && entry->code && entry->code[0] == 0 && entry->code[1] == (ST_DIM | PTR_END))
        program->stateFlags |= STATE_DIMS_CHANGED;
    return 0;
}

void noteLineAfterFunctionEnd(int lineIndex)
{
    pcb* program = t.curpcb;
    int16_t previous = findPreviousLine(program, static_cast<int16_t>(lineIndex));
    if (previous < 0)
        return;
    const uint8_t* code = program->lineptr[previous].code;
    const uint8_t* end = code + code[-1];
    for (const uint8_t* p = code; p && p < end && *p < 64; p = skipClause(p, end)) {
        if (p[0] == 0 && p[1] == (ST_OPTION | PTR_END))
            return;   // the option bytes follow as data
        if (p[0] == 0 && (p[1] & 0x3F) == ST_FNEND) {
            program->editFlags &= static_cast<uint8_t>(~EDIT_PASS_VALID);
            program->editFlags |= EDIT_FUNCTION_CHANGED | EDIT_STRUCTURE_CHECK;
            return;
        }
    }
}

int storeFormLine(const uint8_t* record, const char* text, int* lineIndex)
{
    LineState& ls = lineState;
    int length = record[0];
    if (length > LINE_CODE_LIMIT)
        return -ERR_EXPRESSION_TOO_COMPLEX;
    memcpy(ls.code, record + 1, length);
    ls.codeLength = length;
    const char* s = skipBlanks(text);
    const char* bang = findComment(s);
    sourceText(s, static_cast<int>((bang ? bang : s + strlen(s)) - s));
    if (bang) {
        bool more;
        writeComment(bang, false, &more);
    }
    ls.statements = 1;
    return fileLine(lineIndex);
}

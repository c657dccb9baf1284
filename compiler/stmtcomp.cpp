// stmtcomp.cpp - the statement compiler: walks a statement's syntax program
// over the source text and writes the clause's expression code, its
// statement and clause tokens and its part of the encoded source record.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "compiler/expression.h"
#include "compiler/keywords.h"
#include "compiler/linework.h"
#include "compiler/objcode.h"
#include "compiler/stmtcodes.h"
#include "core/basic.h"
#include "core/config.h"
#include "core/dictentry.h"
#include "core/errors.h"
#include "core/scanning.h"

LineState lineState;

// Syntax programs by statement code. Element encoding:
//   0x40 end; 0x41 alternative done; 0x42/0x43 open one/two alternative levels;
//   0x44 one-of group; 0x45 start of the I/O list; 0x46/0x66/0x6E ":";
//   0x47 special step; 0x80+bits, code: clause keyword with an operand;
//   other bytes below 0x80: an operand. Low three bits: operand kind; 0x08
//   required, 0x10 list, 0x20 final.
struct SyntaxProgram {
    uint8_t code;
    const char* hex;
};

static const SyntaxProgram syntaxPrograms[] = {
    {ST_LET, "2B"}, {ST_MAT, "47 40"}, {ST_REM, "40"}, {ST_PAUSE, "40"}, {ST_USE, "47 40"}, {ST_RANDOMIZE, "40"},
    {ST_OPTION, "47 40"}, {ST_TRACE, "44 43 88 06 40 88 05 40 80 04 40"}, {ST_DIM, "47 1B 47 40"}, {ST_DATA, "47 40"},
    {ST_LIBRARY, "42 01 46 47 33 88 17 42 09 46 47 33 09 46 47 3B"},
    {ST_DISPLAY, "07 42 47 88 20 47 09 46 39 47 88 21 42 46 09 09 29 43 47 88 22 46 29 47 88 23 46 29 47 88 24 46 29"},
    {ST_RESTORE, "43 0E 40 0F 43 8A 35 42 88 27 6E 80 17 6E 42 89 30 42 88 27 6E 80 17 6E 89 31 42 88 27 6E 80 17 6E "
        "43 89 32 42 88 27 6E 80 17 6E 89 33 42 88 27 6E 80 17 6E 47 81 36 43 42 8A 34 42 88 27 6E 80 17 6E 47 88 2E "
        "42 88 27 6E 80 17 6E 47 88 2A 42 88 27 6E 80 17 6E 43 47 88 29 42 88 27 6E 80 17 6E 47 88 2D 42 88 27 6E 80 "
        "17 6E 42 47 88 26 42 88 27 6E 80 17 6E 47 81 2C 42 88 27 6E 80 17 6E 40"},
    {ST_OPEN, "0F 46 09 43 88 18 43 88 1A A0 1D 88 1B A0 1D 88 1C A0 1D 88 0D 43 88 1A 42 A8 1D A0 1E 88 1B 42 A8 1D "
        "A0 1E 88 1C 42 A8 1D A0 1E 88 19 43 88 1A 43 A8 1D A8 1E A0 1F 88 1B 43 A8 1D A8 1E A0 1F 88 1C 43 A8 1D A8 "
        "1E A0 1F"},
    {ST_CLOSE, "0F 42 8A 0C 80 16 66 43 88 16 41 88 15 41 80 17 66"},
    {ST_READ, "42 47 3B 47 0F 43 8E 11 41 89 12 41 43 8A 35 82 0C 42 88 27 46 47 33 80 17 46 47 33 42 42 89 30 82 0C "
        "43 88 27 46 47 33 88 17 46 47 33 47 80 25 46 47 33 89 31 82 0C 43 88 27 46 47 33 88 17 46 47 33 47 80 25 46 "
        "47 33 43 89 32 82 0C 43 88 27 46 47 33 88 17 46 47 33 47 80 25 46 47 33 89 33 82 0C 43 88 27 46 47 33 88 17 "
        "46 47 33 47 80 25 46 47 33 47 89 36 41 42 43 42 8A 34 41 47 88 2E 41 47 88 2C 41 43 47 88 2A 41 47 88 26 41 "
        "47 88 2D 41 82 0C 43 88 27 41 88 17 41 42 47 88 25 41 46 47 33"},
    {ST_WRITE, "0F 43 8E 11 41 89 12 41 43 8A 34 41 8A 35 41 82 0C 43 88 27 41 88 17 41 46 33"},
    {ST_REREAD, "0F 43 8E 11 41 89 12 41 43 88 27 41 88 17 41 46 47 33"},
    {ST_REWRITE, "0F 43 8E 11 41 89 12 41 43 42 8A 35 41 42 89 30 41 47 89 36 41 43 42 8A 34 41 47 88 2C 41 47 88 2A "
        "41 43 47 88 2E 41 47 88 2D 41 47 88 26 41 43 88 27 41 80 17 41 46 33"},
    {ST_PRINT, "43 07 43 47 89 13 81 63 47 46 3B 47 8E 11 47 82 0C 46 33 89 12 47 82 0C 46 33 42 0F 82 0C 46 41 07 "
        "42 89 0F 46 21 88 0F 46 29 45 33"},
    {ST_INPUT, "07 82 0C 44 43 47 43 89 13 81 0E 47 82 0C 47 81 63 47 46 41 89 0B 81 0E 47 82 0C 47 81 63 47 46 41 "
        "46 41 47 88 21 42 46 09 09 29 43 47 88 22 46 29 47 88 23 46 29 47 88 24 46 29 47 3B"},
    {ST_LINPUT, "43 44 0F 82 0C 46 41 82 0C 46 41 2C"},
    {ST_RINPUT, "42 07 82 0C 44 47 43 89 13 81 0E 82 0C 81 63 47 46 47 3B 89 0B 81 0E 82 0C 81 63 47 46 3B 46 41 47 "
        "2C"},
    {ST_DELETE, "0F 42 76 43 89 30 42 88 27 66 80 17 66 47 89 36 41 42 43 42 8A 34 41 47 88 2E 41 47 88 2C 41 43 47 "
        "88 2A 41 47 88 2D 41 47 88 26 41 43 88 27 41 80 17 41 46 20"},
    {ST_RELEASE, "0F 66"}, {ST_FORM, "47 40"}, {ST_RESERVE, "0F 66"}, {ST_GOSUB, "0E 40"}, {ST_RETURN, "40"},
    {ST_FOR, "47 0A 47 8A 69 82 6A 47 20"}, {ST_NEXT, "0D 47 40"}, {ST_DEF, "47 40"}, {ST_FNEND, "47 40"},
    {ST_IF, "47 0A 88 6C 47 40"},
    {ST_ON, "42 43 88 68 41 88 61 41 43 88 79 41 88 7D 41 43 88 60 41 88 62 41 43 88 63 41 88 64 41 43 88 65 41 88 "
        "6B 41 43 88 67 41 8A 66 41 47 0A 47 3E 47 0E 40"},
    {ST_CONTINUE, "47 40"}, {ST_RETRY, "47 40"}, {ST_GOTO, "0E 47 40"}, {ST_EXIT, "47 A6 60"}, {ST_STOP, "02 40"},
    {ST_END, "47 02 40"}, {ST_CHAIN, "09 80 76 47 13 40"}, {ST_CALL, "2B"}, {ST_EXECUTE, "29"},
    {ST_DO, "42 47 88 3C 0A 41 47 40"}, {ST_LOOP, "42 47 88 3C 0A 41 47 40"},
};

#define MAX_PROGRAM 320

static int syntaxProgram(int code, uint8_t* out)
{
    for (const SyntaxProgram& p : syntaxPrograms) {
        if (p.code != code)
            continue;
        int n = 0;
        for (const char* s = p.hex; *s;) {
            while (*s == ' ')
                s++;
            if (!*s)
                break;
            ZV_ASSERT(n < MAX_PROGRAM);
            out[n++] = static_cast<uint8_t>(strtol(s, nullptr, 16));
            s += 2;
        }
        return n;
    }
    return 0;   // an empty program: SYSTEM, IGNORE, SELECT, CASE, WHILE, UNTIL, BREAK
}

struct ErrorExitWord {
    const char* word;
    uint8_t code;
};
static const ErrorExitWord errorExitKeywordList[] = {
    {"SOFLOW", 96}, {"CONV", 97}, {"EOF", 120}, {"EVENT", 103}, {"IOERR", 121}, {"LOCKED", 107},
    {"NOKEY", 122}, {"NOREC", 123}, {"DUPREC", 124}, {"PAGEOFLOW", 125}, {"EXIT", 127}, {"HELP", 99},
    {"ERROR", 104}, {"OFLOW", 98}, {"ZDIV", 100}, {"NONE", 110}, {"TIMEOUT", 126},
};
#define CLAUSE_NONE 110
#define CLAUSE_EXIT_LIST 127

// ---- output helpers -----------------------------------------------------------

void sourceByte(int byte)
{
    LineState& ls = lineState;
    if (ls.sourceLength < SOURCE_RECORD_SIZE - 2)
        ls.source[ls.sourceLength++] = static_cast<uint8_t>(byte);
    else
        ls.overflow = true;
}

void sourceRecord(int kind, const char* text, int length)
{
    sourceByte(kind);
    sourceByte(minOf(length, 255));
    for (int i = 0; i < length; i++)
        sourceByte(static_cast<uint8_t>(text[i]) < 32 ? ' ' : text[i]);   // a control byte would end the text
}

void sourceText(const char* text, int length)
{
    while (length > 0 && text[length - 1] == ' ')
        length--;
    if (length > 0)
        sourceRecord(SRC_TEXT, text, length);
}

void sourceSeparator(const char* s)
{
    sourceByte(*s);
    if (s[1] == ' ')
        sourceByte(' ');
}

StatementToken* addStatementToken(int code)
{
    LineState& ls = lineState;
    static StatementToken spare;
    if (ls.tokenCount == MAX_STATEMENT_TOKENS) {
        ls.overflow = true;   // refused when the clause is assembled
        return &spare;
    }
    StatementToken* token = &ls.tokens[ls.tokenCount++];
    token->code = static_cast<uint8_t>(code & 0x3F);
    token->wordCount = 0;
    return token;
}

StatementToken* lastStatementToken()
{
    return lineState.tokenCount ? &lineState.tokens[lineState.tokenCount - 1] : nullptr;
}

void addTokenWord(StatementToken* token, int word)
{
    if (token->wordCount < MAX_TOKEN_WORDS)
        token->words[token->wordCount++] = static_cast<int16_t>(word);
    else
        lineState.overflow = true;
}

// ---- line references ------------------------------------------------------------

int compileLineReference(const char* piece, int length)
{
    LineState& ls = lineState;
    pcb* program = t.curpcb;
    int index = -1;
    if (length > 0 && isdigit(static_cast<unsigned char>(piece[0]))) {
        long number = 0;
        for (int i = 0; i < length; i++) {
            if (!isdigit(static_cast<unsigned char>(piece[i])) || number > 99999)
                return -ERR_BAD_LINE_NUMBER;
            number = number * 10 + (piece[i] - '0');
        }
        if (number < 1 || number > 99999)
            return -ERR_BAD_LINE_NUMBER;
        linetbl* entry;
        int16_t found = findLine(program, static_cast<int32_t>(number), &entry);
        index = found >= 0 ? found : -1;
        sourceRecord(SRC_LINE_NUMBER, piece, length);
        ls.lineFlags |= LF_LINE_REFERENCE;
    } else {
        if (length == 0 || length > MAX_NAME_LENGTH || identifierLength(piece) != length)
            return -ERR_BAD_LABEL;
        index = findLabel(program, 0, 0, piece, length);
        sourceRecord(SRC_LABEL, piece, length);
        ls.lineFlags |= LF_LABEL_REFERENCE;
    }
    if (index < 0) {
        ls.lineFlags |= LF_NEEDS_PASS;
        program->editFlags &= static_cast<uint8_t>(~EDIT_PASS_VALID);
        return -1;
    }
    program->lineptr[index].numberAndFlags |= LF_REFERENCED << 24;
    return index;
}

int peekWord(const char* text, char* word, int capacity)
{
    int n = 0;
    while (n < capacity - 1 && (isalnum(static_cast<unsigned char>(text[n])) || text[n] == '_' || text[n] == '$')) {
        word[n] = static_cast<char>(toupper(static_cast<unsigned char>(text[n])));
        n++;
    }
    word[n] = 0;
    return n;
}

// Length of a line reference (digits or a label) at text, 0 when none.
static int referenceLength(const char* text)
{
    int n = 0;
    if (isdigit(static_cast<unsigned char>(*text))) {
        while (isdigit(static_cast<unsigned char>(text[n])))
            n++;
        return n;
    }
    while (isalnum(static_cast<unsigned char>(text[n])) || text[n] == '_')
        n++;
    return n;
}

// The error-exit keyword at text followed by a line reference: its entry.
static const ErrorExitWord* errorExitAt(const char* text, int* wordLength)
{
    char word[32];
    int n = peekWord(text, word, sizeof(word));
    if (n == 0)
        return nullptr;
    for (const ErrorExitWord& e : errorExitKeywordList) {
        if (strcmp(word, e.word) == 0) {
            const char* after = skipBlanks(text + n);
            if (after == text + n || referenceLength(after) == 0)
                return nullptr;
            *wordLength = n;
            return &e;
        }
    }
    return nullptr;
}

// Clause code c as stored in a source record: codes of 64 and above less 64.
static void sourceClause(int code)
{
    sourceByte(SRC_CLAUSE);
    sourceByte(code >= 64 ? code - 64 : code);
}

// True when the exit's target at s is the word IGNORE. EXIT names the line
// of an exit list and NONE the line a computed ON goes to: both take a line.
static bool ignoreTargetAt(const ErrorExitWord* e, const char* s)
{
    if (e->code == CLAUSE_EXIT_LIST || e->code == CLAUSE_NONE)
        return false;
    return referenceLength(s) == 6 && strncasecmp(s, "IGNORE", 6) == 0;
}

// Error-exit clauses: keyword and a line reference or IGNORE, separated by ",".
static int compileErrorExits(bool allowed, char* text, int* cursor)
{
    for (;;) {
        const char* s = skipBlanks(text + *cursor);
        int n;
        const ErrorExitWord* e = errorExitAt(s, &n);
        if (!e)
            return 1;
        if (!allowed)
            return -ERR_ERROR_EXIT_NOT_ALLOWED;
        if (lastStatementToken() && s > text && s[-1] == ' ' && lineState.sourceLength > 0)
            sourceByte(' ');
        sourceClause(e->code);
        sourceByte(' ');
        s = skipBlanks(s + n);
        int length = referenceLength(s);
        int index;
        if (ignoreTargetAt(e, s)) {
            sourceByte(SRC_STATEMENT);
            sourceByte(ST_IGNORE);
            index = TARGET_IGNORE;
        } else {
            index = compileLineReference(s, length);
            if (index < 0 && index != -1)
                return index;
        }
        StatementToken* token = addStatementToken(e->code);
        addTokenWord(token, index);
        s += length;
        *cursor = static_cast<int>(s - text);
        const char* after = skipBlanks(s);
        if (*after == ',' && errorExitAt(skipBlanks(after + 1), &n)) {
            sourceByte(',');
            *cursor = static_cast<int>(after + 1 - text);
        }
    }
}

// True when the statement may end at s: the end of the text, ":", "!",
// ELSE, or an error-exit clause.
static bool atStatementEnd(const char* s)
{
    const char* after = skipBlanks(s);
    int n;
    return !*after || *after == ':' || *after == '!' || strncasecmp(after, "ELSE ", 5) == 0
           || strcasecmp(after, "ELSE") == 0 || errorExitAt(after, &n);
}

// ---- the walker ---------------------------------------------------------------

struct SavedState {
    int cursor;
    int sourceLength;
    uint8_t expression[CLAUSE_BUFFER_SIZE];
    int tokenOffset;
    int writeOffset;
    int tokenCount;
    int lineFlags;
    int shapeLength;
    int sideLength;
    ExpressionModes modes;
};

#define MAX_LEVELS 24
static SavedState saved[MAX_LEVELS];

// The header code of an I/O statement waits here while its list is
// compiled; it goes behind the list, so that at run time the header
// operands lie on top of the list items.
#define SIDE_AREA_SIZE 50
static uint8_t sideArea[SIDE_AREA_SIZE];
static int sideLength;

// Moves the expression code compiled so far into the side area and starts
// the expression area again.
static int setHeaderAside()
{
    LineState& ls = lineState;
    CommandWork* work = commandWork;
    int r = packPointerCount(&ls.tokenCursor, &ls.writeCursor);
    if (r < 0)
        return r;
    int length = static_cast<int>(ls.writeCursor - work->clause);
    if (length > 1 || work->clause[0] != 0) {
        if (sideLength + length > SIDE_AREA_SIZE)
            return -ERR_EXPRESSION_TOO_COMPLEX;
        memcpy(sideArea + sideLength, work->clause, length);
        sideLength += length;
    }
    work->clause[0] = 0;
    ls.tokenCursor = work->clause;
    ls.writeCursor = work->clause + 1;
    return 0;
}

// Writes the header code of the side area behind the list: the words of
// each saved part's count byte join the open token, its tokens follow.
static int appendHeaderCode()
{
    LineState& ls = lineState;
    const uint8_t* p = sideArea;
    const uint8_t* end = sideArea + sideLength;
    bool countByte = true;
    while (p < end) {
        if (countByte) {
            int n = nextPointerCount(&p);
            for (int i = 0; i < n; i++, p += 2)
                if (int r = emitWord(&ls.writeCursor, fetchShort(p)); r < 0)
                    return r;
            countByte = false;
            continue;
        }
        int code = codeByteValue(*p);
        if (code == 0) {   // the count byte of a further saved part
            countByte = true;
            continue;
        }
        int n = nextPointerCount(&p);
        if (int r = emitToken(&ls.writeCursor, &ls.tokenCursor, code); r < 0)
            return r;
        for (int i = 0; i < n; i++, p += 2)
            if (int r = emitWord(&ls.writeCursor, fetchShort(p)); r < 0)
                return r;
    }
    sideLength = 0;
    return 0;
}

static void saveState(int level, int cursor, const ExpressionModes& modes)
{
    LineState& ls = lineState;
    CommandWork* work = commandWork;
    SavedState& s = saved[level];
    s.cursor = cursor;
    s.sourceLength = ls.sourceLength;
    s.writeOffset = static_cast<int>(ls.writeCursor - work->clause);
    s.tokenOffset = static_cast<int>(ls.tokenCursor - work->clause);
    memcpy(s.expression, work->clause, s.writeOffset);
    s.tokenCount = ls.tokenCount;
    s.lineFlags = ls.lineFlags;
    s.shapeLength = ls.shapeLength;
    s.sideLength = sideLength;
    s.modes = modes;
}

static void restoreState(int level, int* cursor, ExpressionModes* modes)
{
    LineState& ls = lineState;
    CommandWork* work = commandWork;
    const SavedState& s = saved[level];
    *cursor = s.cursor;
    ls.sourceLength = s.sourceLength;
    memcpy(work->clause, s.expression, s.writeOffset);
    ls.writeCursor = work->clause + s.writeOffset;
    ls.tokenCursor = work->clause + s.tokenOffset;
    ls.tokenCount = s.tokenCount;
    ls.lineFlags = s.lineFlags;
    ls.shapeLength = s.shapeLength;
    sideLength = s.sideLength;
    *modes = s.modes;
}

// ":" elements: 0x46 with any of the required, list and final bits.
static bool isColonElement(uint8_t e)
{
    return e >= 0x40 && e < 0x80 && (e & 0x07) == 6;
}

static int elementSize(uint8_t e)
{
    return e >= 0x80 ? 2 : 1;
}

// Walks from the element at pc with the given level until an element brings
// the level down to target; answers the position after that element.
static int skipSyntaxElements(const uint8_t* program, int length, int pc, int level, int target)
{
    while (pc < length) {
        uint8_t e = program[pc];
        if (e == 0x40 || e == 0x41)
            level--;
        else if (e == 0x42)
            level++;
        else if (e == 0x43)
            level += 2;
        else if (e & 0x20)
            level--;
        pc += elementSize(e);
        if (level <= target)
            return pc;
    }
    return length;
}

// Matches the clause keyword word at text: the word must be a non-empty
// prefix of the keyword and end there; a keyword ending in "=" matches up to
// its "=" (">=" also written "=>"). Answers the characters used, 0 on a miss.
static int matchClauseKeyword(const char* text, const char* keyword)
{
    int letters = 0;
    while (keyword[letters] && keyword[letters] != '=' && keyword[letters] != '>')
        letters++;
    int n = 0;
    while (n < letters && toupper(static_cast<unsigned char>(text[n])) == keyword[n])
        n++;
    if (keyword[letters] == 0) {
        if (n == 0 || isalnum(static_cast<unsigned char>(text[n])) || text[n] == '_' || text[n] == '$')
            return 0;
        if (n < letters && n < 2)
            return 0;   // a single letter is a name, not an abbreviation
        return n;
    }
    if (n != letters)
        return 0;
    const char* s = skipBlanks(text + n);
    if (keyword[letters] == '>') {
        if (s[0] == '>' && s[1] == '=')
            return static_cast<int>(s + 2 - text);
        if (s[0] == '=' && s[1] == '>')
            return static_cast<int>(s + 2 - text);
        return 0;
    }
    if (s[0] == '=' && s[1] != '>' && s[1] != '=')
        return static_cast<int>(s + 1 - text);
    return 0;
}

// Scans the piece at text[*cursor] into buffer + 2 (normalised); answers the
// characters used, or minus an error number.
static int scanPiece(const char* text, int cursor, char* buffer)
{
    buffer[0] = buffer[1] = ' ';
    return scanStatement(text + cursor, buffer + 2, 0, CLAUSE_BUFFER_SIZE + 2);
}

static bool expressionErrorEndsStatement(int error)
{
    return error == ERR_DIMONLY_NEW_NAME || error == ERR_ARGUMENT_LIST || error == ERR_EXPRESSION_TOO_COMPLEX
           || error == ERR_OUT_OF_MEMORY;
}

// Compiles the expression in buffer by kind; minus an error, else 1.
// Whether a compile that used `used` characters of the operand text in
// buffer (from buffer + 2) took all of it.
static bool tookWholeText(const char* buffer, int used)
{
    const char* rest = buffer + 2 + used;
    while (*rest == ' ')
        rest++;
    return *rest == 0;
}

static int compileExpressionKind(int kind, char* buffer, const ExpressionModes& modes)
{
    LineState& ls = lineState;
    CommandWork* work = commandWork;
    bool tryString = kind == 1 || kind == 3 || kind == 4;
    bool tryNumeric = kind == 2 || kind == 3 || kind == 5;
    const ExpressionSnapshot before(&ls.writeCursor, &ls.tokenCursor);
    bool partial = false;   // an expression compiled but left text behind it
    int result = -ERR_SYNTAX;
    if (tryString) {
        result = compileStringExpression(buffer, work->opr, &ls.writeCursor, &ls.tokenCursor, nullptr, modes);
        if (result > 0 && tookWholeText(buffer, result))
            return 1;
        if (result > 0) {
            // "A$ <> B$" or "A$ + 1": the string ends before the operand
            // does; the rest must not be dropped. The numeric reading may
            // take the whole text (a comparison of strings).
            before.restore();
            partial = true;
            result = -ERR_EXTRA_TEXT;
        } else if (kind == 3) {
            if (-result == ERR_STRING_SYNTAX)
                return -ERR_NOT_STRING_EXPRESSION;
            if (expressionErrorEndsStatement(-result))
                return result;
        }
    }
    if (tryNumeric) {
        if (tryString)
            before.restore();
        result = compileNumericExpression(buffer, work->opr, &ls.writeCursor, &ls.tokenCursor, nullptr, modes);
        if (result > 0 && tookWholeText(buffer, result))
            return 1;
        if (result > 0) {
            before.restore();
            return -ERR_EXTRA_TEXT;
        }
        before.restore();
        if (kind == 3 && !expressionErrorEndsStatement(-result))
            return partial ? -ERR_EXTRA_TEXT : -ERR_BAD_OPERAND;
    }
    if (result < 0)
        before.restore();
    return result;
}

static int compileArrayGroup(const char* group, int length, const ExpressionModes& modes);

// A literal among the program's or the line's pending entries.
static bool isLiteralIndex(int index)
{
    for (pendingEntry* p = commandWork->pendingEntries; p; p = p->next)
        if (p->index == index)
            return p->entry->isLiteral();
    pcb* program = t.curpcb;
    if (index < DICT_BASE || index >= DICT_BASE + program->dictEntryCount)
        return false;
    dictEntry* entry = program->dictEntryAt(index);
    return entry && entry->isLiteral();
}

// Whether the item just compiled ends as something that can receive a
// value: a variable, an array element or a substring (target lists).
static bool receivesValue(const uint8_t* tokenBefore)
{
    LineState& ls = lineState;
    if (ls.tokenCursor == tokenBefore) {
        // No token: the item is the word written last.
        int word = fetchShort(ls.writeCursor - 2) & 0xFFFF;
        return !isLiteralIndex(word);
    }
    // The last token, or the one before its argument-count or subscript byte.
    int code = *ls.tokenCursor & 0x3F;
    int before = ls.tokenCursor > commandWork->clause ? ls.tokenCursor[-1] & 0x3F : 0;
    for (int c : {code, before}) {
        if (c == TOK_ARRAY_ELEMENT || c == TOK_ARRAY_SHORT || c == TOK_ARRAY_RANGE)
            return true;
    }
    // A substring: token 33 whose word is the substring code.
    return (code == TOK_STRING_FUNCTION || before == TOK_STRING_FUNCTION)
           && (fetchShort(ls.writeCursor - 2) & 0xFFFF) == SUBSTRING_FUNCTION;
}

// An operand of the given kind at text[*cursor]. 1 compiled, 0 absent,
// minus an error number.
int compileOperand(int kind, bool finalElement, char* text, int* cursor, const ExpressionModes& modes)
{
    LineState& ls = lineState;
    const char* s = skipBlanks(text + *cursor);
    int n;
    if (errorExitAt(s, &n))
        return 0;
    if (modes.ioList && ls.listShape) {
        if (ls.shapeLength >= static_cast<int>(sizeof(ls.shape)) - 4)
            return -ERR_EXPRESSION_TOO_COMPLEX;
        if (*s == ',' || *s == ';') {
            {
                ls.shape[ls.shapeLength++] = 1;
                ls.shape[ls.shapeLength++] = *s;
            }
            sourceByte(*s);
            *cursor = static_cast<int>(s + 1 - text);
            return 2;   // a separator with no item: the list goes on
        }
    }
    if (kind == 7) {
        if (*s != '#')
            return 0;
        sourceByte('#');
        *cursor = static_cast<int>(s + 1 - text);
        char buffer[CLAUSE_BUFFER_SIZE + 4];
        int used = scanPiece(text, *cursor, buffer);
        if (used < 0)
            return used;
        if (buffer[2] == 0)
            return -ERR_FILE_NUMBER_EXPECTED;
        int result = compileExpressionKind(2, buffer, modes);
        if (result < 0)
            return result;
        sourceText(text + *cursor + (skipBlanks(text + *cursor) - (text + *cursor)),
                   used - static_cast<int>(skipBlanks(text + *cursor) - (text + *cursor)));
        *cursor += used;
        addStatementToken(16);
        ls.lineFlags |= LF_OPERAND;
        return 1;
    }
    if (kind == 6) {
        int length = referenceLength(s);
        if (length == 0)
            return 0;
        const char* after = skipBlanks(s + length);
        if (*after && !strchr(",:!;", *after) && strncasecmp(after, "ELSE", 4) != 0 && !errorExitAt(after, &n)
            && isdigit(static_cast<unsigned char>(*s)))
            return -ERR_BAD_LINE_NUMBER;
        int index = compileLineReference(s, length);
        if (index < 0 && index != -1)
            return index;
        StatementToken* token = lastStatementToken();
        addTokenWord(token, index);
        *cursor = static_cast<int>(s + length - text);
        (void)finalElement;
        return 1;
    }
    char buffer[CLAUSE_BUFFER_SIZE + 4];
    int start = static_cast<int>(s - text);
    bool tab = modes.ioList && ls.listShape && strncasecmp(s, "TAB(", 4) == 0;
    int used = scanPiece(text, start, buffer);
    if (used < 0)
        return used;
    if (buffer[2] == 0)
        return 0;
    if (modes.arrayArgument && !modes.ioList && !modes.arrayItems && buffer[2] == '(' &&
        strncmp(skipBlanks(buffer + 3), "MAT ", 4) == 0) {
        int result = compileArrayGroup(s, used, modes);
        if (result < 0)
            return result;
    } else if (tab) {
        // TAB(n): n is compiled as a numeric expression.
        size_t len = strlen(buffer + 2);
        if (len < 5 || buffer[2 + len - 1] != ')')
            return -ERR_SYNTAX;
        buffer[2 + len - 1] = 0;
        memmove(buffer + 2, buffer + 6, len - 4);
        int result = compileExpressionKind(2, buffer, modes);
        if (result < 0)
            return result;
    } else {
        uint8_t* tokenBefore = ls.tokenCursor;
        int result = compileExpressionKind(kind, buffer, modes);
        if (result < 0)
            return result;
        // NEXT's variable with more behind it is the NEXT step's refusal.
        if (ls.targetMode && !(kind == 5 && ls.tokenCursor != tokenBefore) && !receivesValue(tokenBefore))
            return -ERR_DIMONLY_NEW_NAME;
    }
    ls.lineFlags |= LF_OPERAND;
    sourceText(text + start, used);
    *cursor = start + used;
    if (modes.ioList && ls.listShape) {
        if (tab)
            ls.shape[ls.shapeLength++] = 'T';
        const char* after = skipBlanks(text + *cursor);
        if (*after == ',' || *after == ';') {
            ls.shape[ls.shapeLength++] = *after;
        } else if (!tab) {
            ls.shape[ls.shapeLength++] = 'I';   // the last item, no separator
        }
    }
    return 1;
}

// An array group after FIELDS: "(MAT A$, MAT B(1), ...)". A word with the
// number of members stands in front of the members' code. The word is
// reserved before the members compile and found again afterwards: closing
// the open token behind which it stands may insert a count byte and move it.
static int compileArrayGroup(const char* group, int length, const ExpressionModes& modes)
{
    LineState& ls = lineState;
    CommandWork* work = commandWork;
    int tokenOffset = static_cast<int>(ls.tokenCursor - work->clause);
    int wordIndex = static_cast<int>(ls.writeCursor - ls.tokenCursor - 1) / 2;
    int r = emitWord(&ls.writeCursor, 0);
    if (r < 0)
        return r;
    const char* p = group + 1;
    const char* end = group + length;
    int members = 0;
    for (;;) {
        p = skipBlanks(p);
        if (strncasecmp(p, "MAT ", 4) != 0)
            return -ERR_NOT_ARRAY_GROUP;
        p = skipBlanks(p + 4);
        int n = identifierLength(p);
        if (n == 0)
            return -ERR_BAD_OPERAND;
        if (p[n] == '$')
            n++;
        if (p[n] == '(') {
            int depth = 0;
            do {
                if (p[n] == '(')
                    depth++;
                else if (p[n] == ')')
                    depth--;
                n++;
            } while (p + n < end && depth > 0);
            if (depth != 0)
                return -ERR_UNBALANCED_PARENTHESES;
        }
        char buffer[CLAUSE_BUFFER_SIZE + 8];
        if (n + 8 > static_cast<int>(sizeof(buffer)))
            return -ERR_EXPRESSION_TOO_COMPLEX;
        buffer[0] = buffer[1] = ' ';
        memcpy(buffer + 2, "MAT ", 4);
        for (int i = 0; i < n; i++)
            buffer[6 + i] = static_cast<char>(toupper(static_cast<unsigned char>(p[i])));
        buffer[6 + n] = 0;
        r = compileStringExpression(buffer, work->opr, &ls.writeCursor, &ls.tokenCursor, nullptr, modes);
        if (r <= 0)
            r = compileNumericExpression(buffer, work->opr, &ls.writeCursor, &ls.tokenCursor, nullptr, modes);
        if (r <= 0)
            return r < 0 ? r : -ERR_BAD_OPERAND;
        members++;
        p = skipBlanks(p + n);
        if (*p == ',') {
            p++;
            continue;
        }
        if (*p == ')' && skipBlanks(p + 1) >= end)
            break;
        return -ERR_BAD_OPERAND;
    }
    uint8_t* token = work->clause + tokenOffset;
    uint8_t* place = token + 1 + 2 * wordIndex;
    if ((token[0] & 0xC0) == PTR_COUNT)
        place++;   // a count byte was inserted behind the token since
    storeShort(place, members);
    return 1;
}

// Packs the shape record of a PRINT list into one byte per group.
static int encodeIoSeparators(uint8_t* out)
{
    LineState& ls = lineState;
    int n = 0;
    int i = 0;
    bool endsWithSeparator = false;
    bool lastItem = false;
    if (ls.shapeLength == 0) {
        out[n++] = 0x38;
        return n;
    }
    while (i < ls.shapeLength) {
        char c = ls.shape[i];
        if (c == 'T') {
            uint8_t b = 7;
            i++;
            if (i < ls.shapeLength && (ls.shape[i] == ',' || ls.shape[i] == ';')) {
                b |= ls.shape[i] == ',' ? 0x08 : 0x10;
                i++;
                endsWithSeparator = true;
                lastItem = false;
            } else {
                endsWithSeparator = false;
                lastItem = true;
            }
            out[n++] = b;
            continue;
        }
        if (c == 1) {
            char sep = ls.shape[i + 1];
            out[n++] = static_cast<uint8_t>(sep == ',' ? 0x08 : 0x10);
            i += 2;
            endsWithSeparator = true;
            lastItem = false;
            continue;
        }
        if (c == 'I') {
            i++;
            lastItem = true;
            endsWithSeparator = false;
            break;
        }
        // A run of up to 6 items with the same separator.
        int run = 0;
        char sep = c;
        while (i < ls.shapeLength && ls.shape[i] == sep && run < 6) {
            run++;
            i++;
        }
        out[n++] = static_cast<uint8_t>(run | (sep == ',' ? 0x08 : 0x10));
        endsWithSeparator = true;
        lastItem = false;
    }
    if (lastItem) {
        if (n > 0 && out[n - 1] == 7)
            out[n - 1] |= 0x20;
        else
            out[n++] = 0x21;
    } else if (endsWithSeparator && n > 0) {
        out[n - 1] |= 0x20;
    }
    return n;
}

static uint8_t packedShape[128];
static int packedShapeLength = 0;

// Clears what every statement's clause starts from and opens the clause
// with the statement token.
static void openClause(int code)
{
    LineState& ls = lineState;
    CommandWork* work = commandWork;
    ls.statementCode = code;
    ls.tokenCount = 0;
    ls.overflow = false;
    ls.rawClause = false;
    ls.plainEnd = false;
    ls.prependWord = 0;
    ls.placeholderToken = -1;
    ls.listShape = false;
    work->clause[0] = 0;
    ls.tokenCursor = work->clause;
    ls.writeCursor = work->clause + 1;
    addStatementToken(code);
}

// A statement of nothing but a comment, or (after an empty ELSE) of nothing
// at all: the statement token alone, the rest of the line the remark.
static int compileRemark(int code)
{
    LineState& ls = lineState;
    openClause(code);
    if (code == ST_LET) {
        ls.rawClause = true;   // a line that holds only a comment
        ls.rawLength = 0;
    }
    return 1;
}

// Clears the per-statement state and opens the clause with the statement
// token.
static void beginStatement(int code)
{
    LineState& ls = lineState;
    ls.layoutState = 0;
    ls.shapeLength = 0;
    ls.loopFlag = false;
    packedShapeLength = 0;
    sideLength = 0;
    openClause(code);
}

// The walk of one syntax program over the statement's text.
struct SyntaxWalk {
    int code;               // the statement code (a special step may change it)
    uint8_t program[MAX_PROGRAM];
    int length;
    int pc = 0;
    int level = 1;          // alternative levels open
    int oneOf = 0;          // keywords matched in the open one-of group
    bool oneOfActive = false;
    bool keywordMatched = false;
    ExpressionModes modes;  // the statement's, for its expressions; the special steps change them
    char* text;
    int* cursor;
};

// What a syntax element's step leaves the walk to do.
enum : int {
    ELEMENT_DONE = 0,       // the element is taken: a final element may end the statement
    ELEMENT_CONTINUE = 1,   // go on at pc
    ELEMENT_END = 2,        // the statement ends here
};

// An element failed: the innermost open alternative is abandoned (pc past
// it, the cursor and state as they were when it opened) and the walk goes
// on; without one, or after two keywords of a one-of group, the error ends
// the statement.
static int failElement(SyntaxWalk& w, int error)
{
    if (w.oneOfActive && w.oneOf >= 2)
        return -ERR_BAD_STATEMENT_FORM;
    if (w.level <= 1)
        return -error;
    w.pc = skipSyntaxElements(w.program, w.length, w.pc, w.level, w.level - 1);
    restoreState(w.level, w.cursor, &w.modes);
    w.level--;
    return ELEMENT_CONTINUE;
}

// A ":" element (the file clause's end).
static int stepColon(SyntaxWalk& w, uint8_t e)
{
    const char* s = skipBlanks(w.text + *w.cursor);
    if (*s != ':' || s[1] == '=')
        return failElement(w, w.keywordMatched ? ERR_BAD_OPERAND : ERR_COLON_EXPECTED);
    if (w.code >= ST_DISPLAY && w.code <= ST_RESERVE) {
        if (int r = setHeaderAside(); r < 0)
            return r;
    }
    sourceByte(':');
    s++;
    if (*s == ' ')
        sourceByte(' ');
    *w.cursor = static_cast<int>(s - w.text);
    w.pc++;
    return (e & 0x20) ? ELEMENT_DONE : ELEMENT_CONTINUE;
}

// A clause keyword, with its operand when the element has a kind.
static int stepKeyword(SyntaxWalk& w, uint8_t e)
{
    LineState& ls = lineState;
    bool required = e & 0x08;
    bool finalElement = e & 0x20;
    int kind = e & 0x07;
    char* text = w.text;
    int* cursor = w.cursor;
    const char* s = skipBlanks(text + *cursor);
    int clauseCode = w.program[w.pc + 1];
    const char* keyword = clauseKeywordTable[clauseReverse[clauseCode & 0x7F]];
    int used = matchClauseKeyword(s, keyword);
    if (used == 0) {
        if (!required) {
            w.pc += 2;
            if (finalElement && atStatementEnd(text + *cursor))
                return ELEMENT_END;
            return ELEMENT_CONTINUE;
        }
        return failElement(w, ERR_MISSING_KEYWORD);
    }
    if (ls.sourceLength > 0 && s > text && s[-1] == ' ' && ls.source[ls.sourceLength - 1] != ' ')
        sourceByte(' ');
    sourceClause(clauseCode);
    *cursor = static_cast<int>(s + used - text);
    if (text[*cursor] == ' ' && kind != 0)
        sourceByte(' ');
    addStatementToken(clauseCode);
    w.keywordMatched = true;
    if (w.oneOfActive)
        w.oneOf++;
    if (kind != 0) {
        int result = compileOperand(kind, finalElement, text, cursor, w.modes);
        if (result < 0) {
            if (expressionErrorEndsStatement(-result) || -result == ERR_NOT_STRING_EXPRESSION)
                return result;
            return failElement(w, -result);
        }
        if (result == 0 && required)
            return failElement(w, ERR_MISSING_KEYWORD);
    }
    w.pc += 2;
    const char* after = skipBlanks(text + *cursor);
    if (*after == ',' && !finalElement) {
        sourceSeparator(after);
        *cursor = static_cast<int>(after + 1 - text);
    }
    return ELEMENT_DONE;
}

// An operand element, or a list of them; the lists of the reading
// statements and the kinds 4 and 5 receive values.
static int stepOperand(SyntaxWalk& w, uint8_t e)
{
    LineState& ls = lineState;
    int code = w.code;
    bool required = e & 0x08;
    bool list = e & 0x10;
    bool finalElement = e & 0x20;
    int kind = e & 0x07;
    char* text = w.text;
    int* cursor = w.cursor;
    ls.targetMode = kind == 4 || kind == 5
                    || (list && (code == ST_READ || code == ST_REREAD || code == ST_INPUT || code == ST_LINPUT || code == ST_RINPUT));
    // The lists that move values to and from records and input lines,
    // and PRINT USING's, take whole arrays ("READ #1: MAT A"); without
    // this "MAT A" would be read as a scalar named MATA.
    // So do the string arrays of MENU, TEXT, DATA and STATUS ("DISPLAY
    // MENU: MAT T$, MAT D$, MAT S$"), whose operands follow that word's token,
    // and the variables CHAIN hands over ("CHAIN \"PROG2\", MAT A$, N").
    const StatementToken* last = lastStatementToken();
    const bool menuList = (code == ST_DISPLAY || code == ST_INPUT) && last && last->code >= CLAUSE_MENU &&
                          last->code <= CLAUSE_STATUS;
    bool wholeArrays = (list || menuList) && !w.modes.arrayArgument && !w.modes.ioList
                       && (menuList || code == ST_READ || code == ST_REREAD || code == ST_WRITE || code == ST_REWRITE
                           || code == ST_INPUT || code == ST_RINPUT || code == ST_PRINT || code == ST_CHAIN);
    ExpressionModes operand = w.modes;
    if (wholeArrays) {
        operand.arrayArgument = true;
        // A record's list takes its arrays one by one; a FIELDS list may
        // group them, (MAT A$, MAT N), field by field.
        operand.arrayItems = code == ST_READ || code == ST_REREAD || code == ST_WRITE || code == ST_REWRITE;
    }
    int result = kind == 0 ? 1 : compileOperand(kind, finalElement, text, cursor, operand);
    ls.targetMode = false;
    // An optional string that is no string at all ("LIBRARY RELEASE, ...")
    // leaves its alternative for the next one.
    if (result == -ERR_NOT_STRING_EXPRESSION && kind == 1 && !required && w.level > 1)
        return failElement(w, -result);
    if (result < 0) {
        if (expressionErrorEndsStatement(-result) || -result == ERR_NOT_STRING_EXPRESSION
            || -result == ERR_BAD_LINE_NUMBER || -result == ERR_BAD_LABEL || -result == ERR_NOT_ARRAY_GROUP
            || (-result == ERR_BAD_OPERAND && w.modes.arrayArgument))
            return result;
        return failElement(w, -result);
    }
    if (result == 2)
        return ELEMENT_CONTINUE;   // an empty list item: the same element again
    if (result == 0) {
        if (required)
            return failElement(w, kind == 7 ? ERR_FILE_NUMBER_EXPECTED : ERR_MISSING_KEYWORD);
        w.pc++;
        if (finalElement && atStatementEnd(text + *cursor))
            return ELEMENT_END;
        return ELEMENT_CONTINUE;
    }
    // Separators after the element.
    const char* after = skipBlanks(text + *cursor);
    if (list && (*after == ',' || (w.modes.ioList && *after == ';'))) {
        sourceSeparator(after);
        *cursor = static_cast<int>(after + 1 - text);
        const char* next = skipBlanks(text + *cursor);
        if (!*next || *next == ':' || *next == '!') {
            if (!ls.listShape)
                return -ERR_SEPARATOR;
            return ELEMENT_END;   // PRINT A; : the list ends after a separator
        }
        return ELEMENT_CONTINUE;   // the same element again
    }
    if (!list && *after == ',' && !finalElement) {
        sourceSeparator(after);
        *cursor = static_cast<int>(after + 1 - text);
    } else if (*after == ';' && !w.modes.ioList) {
        return -ERR_SEPARATOR;
    }
    w.pc++;
    return ELEMENT_DONE;
}

// 0x42/0x43: one or two alternative levels open at the cursor.
static void openAlternatives(SyntaxWalk& w, uint8_t e)
{
    w.level += e == 0x42 ? 1 : 2;
    ZV_ASSERT(w.level < MAX_LEVELS);
    saveState(w.level, *w.cursor, w.modes);
    if (e == 0x43)
        saveState(w.level - 1, *w.cursor, w.modes);
    w.pc++;
}

// 0x41: an alternative matched; the walk goes on behind the group.
static void closeAlternatives(SyntaxWalk& w)
{
    w.pc = w.level > 1 ? skipSyntaxElements(w.program, w.length, w.pc, w.level, 1) : w.pc + 1;
    w.level = 1;
}

// 0x45: the I/O list starts; a PRINT list records its shape.
static void startIoList(SyntaxWalk& w)
{
    addStatementToken(20);
    w.modes.ioList = true;
    lineState.listShape = w.code == ST_PRINT;
    w.pc++;
}

// Walks the syntax program up to its end or the statement's; 1, or minus
// an error number.
static int walkSyntaxProgram(SyntaxWalk& w)
{
    while (w.pc < w.length) {
        uint8_t e = w.program[w.pc];
        if (e == 0x40)
            break;
        switch (e) {
        case 0x41:
            closeAlternatives(w);
            continue;
        case 0x42:
        case 0x43:
            openAlternatives(w, e);
            continue;
        case 0x44:
            w.oneOfActive = true;
            w.oneOf = 0;
            w.pc++;
            continue;
        case 0x45:
            startIoList(w);
            continue;
        case 0x47: {
            int result = compileStatementSpecial(&w.code, w.program, &w.pc, w.length, w.text, w.cursor, w.level, &w.oneOf,
                                                 &w.modes);
            if (result < 0)
                return result;
            continue;
        }
        default:
            break;
        }
        int step = isColonElement(e) ? stepColon(w, e) : e >= 0x80 ? stepKeyword(w, e) : stepOperand(w, e);
        if (step < 0)
            return step;
        if (step == ELEMENT_END)
            break;
        if (step == ELEMENT_CONTINUE)
            continue;
        if (e & 0x20) {
            if (atStatementEnd(w.text + *w.cursor))
                break;
            if (w.level > 1)
                w.level--;
        }
    }
    return 1;
}

// What follows the statement: an ELSE (only behind IF), the end of the
// statement or a comment; anything else is extra text.
static int checkStatementEnd(char* text, int* cursor)
{
    LineState& ls = lineState;
    const char* s = skipBlanks(text + *cursor);
    *cursor = static_cast<int>(s - text);
    if (strncasecmp(s, "ELSE", 4) == 0 && (s[4] == ' ' || s[4] == 0)) {
        if (!ls.ifSeen)
            return -ERR_BAD_STATEMENT_FORM;
        // ELSE with nothing but a comment behind it (OPTION 7 allows it).
        const char* rest = skipBlanks(s + 4);
        if ((!*rest || *rest == '!') && !optionSet[7])
            return -ERR_COMMENT_AFTER_THEN;
        ls.elsePending = true;
        return 1;
    }
    if (*s && *s != '!' && *s != ':')
        return -ERR_EXTRA_TEXT;
    return 1;
}

int compileStatement(bool errorExitsAllowed, int statementNumber, char* text, int* cursor)
{
    SyntaxWalk w;
    w.code = statementNumber ? statementTableCodes[statementNumber] : ST_LET;
    w.length = syntaxProgram(w.code, w.program);
    w.text = text;
    w.cursor = cursor;
    if (w.length == 0 || w.code == ST_RESERVE || w.code == ST_CALL)
        return -ERR_NOT_A_STATEMENT;
    char first = *skipBlanks(text + *cursor);
    if (w.code == ST_REM || (w.code == ST_LET && (first == '!' || (first == 0 && statementNumber == 0 && lineState.afterThen))))
        return compileRemark(w.code);

    beginStatement(w.code);
    saveState(w.level, *cursor, w.modes);
    if (int r = walkSyntaxProgram(w); r < 0)
        return r;
    if (int r = appendHeaderCode(); r < 0)
        return r;
    if (lineState.listShape)
        packedShapeLength = encodeIoSeparators(packedShape);
    if (int r = compileErrorExits(errorExitsAllowed, text, cursor); r < 0)
        return r;
    return checkStatementEnd(text, cursor);
}

// The PRINT list's packed shape bytes (written behind the list-start token).
int packedListShape(const uint8_t** bytes)
{
    *bytes = packedShape;
    return packedShapeLength;
}

// stmtspecial.cpp - the statement-specific steps of the statement compiler:
// declarations, structure statements and their placeholders, computed ON,
// the words of I/O statements that are stored as text.
#include <cctype>
#include <cstring>

#include "compiler/builtins.h"
#include "compiler/expression.h"
#include "compiler/keywords.h"
#include "compiler/linework.h"
#include "compiler/objcode.h"
#include "compiler/runstatus.h"
#include "compiler/stmtcodes.h"
#include "core/basic.h"
#include "core/dictentry.h"
#include "core/errors.h"
#include "core/scanning.h"

// Runs the compile steps that the general element program cannot express. compileStatementSpecial
// is entered with *pc at such a step; it consumes text from *cursor, moves *pc past the elements
// it has dealt with and returns 1 or minus an error code. What it compiles gathers in the shared
// lineState as source record, statement tokens and line flags, while operands go into the
// command's clause through the write and token cursors. Steps that run before and after an operand
// pass settings on through modes. MAT, OPTION, DATA and DEF go on to compileDeclaration and read
// their own text.
struct PositionWord {
    const char* word;
    uint8_t code;
};
static const PositionWord fieldKindWords[] = {
    {"BUTTONS", 32}, {"MENU", 33}, {"TEXT", 34}, {"DATA", 35}, {"STATUS", 36},
};
static const PositionWord recordPositionWords[] = {
    {"PRIOR", 46}, {"LAST", 44}, {"KEYONLY", 37}, {"FIRST", 42}, {"NEXT", 45}, {"END", 41}, {"SAME", 38}, {"LINK=", 54},
};

// DO and LOOP: a WHILE or UNTIL condition was given, and which.
static bool conditionGiven = false;
// Static because DO and LOOP come here twice, before and after their condition is compiled, and
// the second visit must know what the first one found. Only meaningful while conditionGiven is
// true.
static bool conditionIsUntil = false;

// Marks the line as needing the later pass. With clearValid the program's EDIT_PASS_VALID is
// dropped as well, so an earlier pass no longer counts; without it only the line is marked.
static void needsPass(bool clearValid)
{
    lineState.lineFlags |= LF_NEEDS_PASS;
    if (clearValid)
        t.curpcb->editFlags &= static_cast<uint8_t>(~EDIT_PASS_VALID);
}

// True while the line has neither a finished statement nor any code bytes. Statements that must
// stand alone test this before they write anything, since compileDef itself sets codeLength.
static bool firstOnLine()
{
    return lineState.statements == 0 && lineState.codeLength == 0;
}

// Squeezes every token with this code out of ls.tokens in place and keeps the order of the rest.
// Tokens behind a removed one move down, so a StatementToken pointer taken earlier may then point
// at another token.
static void removeTokens(int code)
{
    LineState& ls = lineState;
    int j = 0;
    for (int i = 0; i < ls.tokenCount; i++) {
        // Token 0 is the statement's own token and stays even when its code equals the one being
        // removed.
        if (i > 0 && ls.tokens[i].code == code)
            continue;
        if (i != j)
            ls.tokens[j] = ls.tokens[i];
        j++;
    }
    ls.tokenCount = j;
}

// The word of fieldKindWords or recordPositionWords that the keyword
// element at program[pc] stands for, written as text and clause token.
// 1 taken, 0 not there.
static int takePositionWord(const uint8_t* program, int pc, int length, char* text, int* cursor, bool record)
{
    // A keyword element has its top bit set and takes two bytes, the second being the word's code.
    // Callers add 2 to their pc on a 1, and leave it alone on a 0 so that the element is handled
    // in the usual way.
    if (pc + 2 >= length || program[pc] < 0x80)
        return 0;
    int code = program[pc + 1];
    const PositionWord* table = record ? recordPositionWords : fieldKindWords;
    size_t count = record ? sizeof(recordPositionWords) / sizeof(recordPositionWords[0])
                          : sizeof(fieldKindWords) / sizeof(fieldKindWords[0]);
    for (size_t i = 0; i < count; i++) {
        if (table[i].code != code)
            continue;
        const char* s = skipBlanks(text + *cursor);
        size_t n = strlen(table[i].word);
        if (strncasecmp(s, table[i].word, n) != 0)
            return 0;
        // The comparison covers only the table word's length, so LASTX would pass for LAST without
        // this test. LINK= ends in '=' and is exempt: its operand may follow at once.
        if (isalpha(static_cast<unsigned char>(table[i].word[n - 1])) && isalnum(static_cast<unsigned char>(s[n])))
            return 0;   // a longer word
        if (code == 37 && *skipBlanks(s + n) != ':')
            return 0;   // KEYONLY only directly before the list
        char buffer[16];
        memcpy(buffer, table[i].word, n);
        int written = static_cast<int>(n);
        // One blank after the word goes into the source record with it; further blanks are not
        // recorded. The word is copied from the table, so it is stored in capitals however it was
        // typed.
        if (s[n] == ' ')
            buffer[written++] = ' ';
        sourceRecord(SRC_TEXT, buffer, written);
        addStatementToken(code);
        *cursor = static_cast<int>(s + n - text);
        return 1;
    }
    return 0;
}

// The largest dimension a DIM declares.
#define MAX_DECLARED_DIMENSION 9999

// DIM: names, dimensions and "*" lengths into the dictionary entries.
static int compileDim(char* text, int* cursor)
{
    LineState& ls = lineState;
    if (getCommandState() == COMMAND_INTERRUPTED)
        return -ERR_RUN_INTERRUPTED;
    if (!firstOnLine())
        return -ERR_MUST_STAND_ALONE;
    // Under OPTION BASE 0 subscript 0 is one more element.
    const int extra = declaredOptionBase(t.curpcb) == 0 ? 1 : 0;
    const char* s = skipBlanks(text + *cursor);
    for (;;) {
        const char* start = s;
        // Each turn of this loop handles one declared item, from its name to the comma or the end
        // of the list.
        int n = identifierLength(s);
        if (n == 0)
            return -ERR_SYNTAX;
        bool string = s[n] == '$';
        int nameLength = n + (string ? 1 : 0);
        const char* p = s + nameLength;
        int dims[MAX_DIMENSIONS];
        int dimCount = 0;
        if (*p == '(') {
            p++;
            for (;;) {
                p = skipBlanks(p);
                if (!isdigit(static_cast<unsigned char>(*p)))
                    return -ERR_SYNTAX;
                long value = 0;
                while (isdigit(static_cast<unsigned char>(*p))) {
                    value = value * 10 + (*p++ - '0');
                    // Tested after each digit, so a long row of digits is refused before value can
                    // overflow.
                    if (value > 32767)
                        return -ERR_SYNTAX;
                }
                if (dimCount == MAX_DIMENSIONS)
                    return -ERR_SYNTAX;
                // DIM A(10) gives 10 elements under OPTION BASE 1 and 11 under BASE 0. The limit
                // applies to the sum: A(0) is valid only under BASE 0, where it has one element,
                // and A(9999) only under BASE 1.
                int dimension = static_cast<int>(value) + extra;
                if (!BETWEEN(1, MAX_DECLARED_DIMENSION, dimension))
                    return -ERR_SYNTAX;
                dims[dimCount++] = dimension;
                p = skipBlanks(p);
                if (*p == ',') {
                    p++;
                    continue;
                }
                if (*p != ')')
                    return -ERR_UNBALANCED_PARENTHESES;
                p++;
                break;
            }
        }
        // A string item without "*" gets the default length, and this also resets the length of a
        // string that is already in the dictionary.
        int length = DEFAULT_STRING_LENGTH;
        p = skipBlanks(p);
        if (*p == '*') {
            if (!string)
                return -ERR_SYNTAX;
            p = skipBlanks(p + 1);
            long value = 0;
            if (!isdigit(static_cast<unsigned char>(*p)))
                return -ERR_SYNTAX;
            while (isdigit(static_cast<unsigned char>(*p))) {
                value = value * 10 + (*p++ - '0');
                if (value > 32767)
                    return -ERR_STRING_TOO_LONG;
            }
            if (value < 1)
                return -ERR_STRING_TOO_LONG;
            length = static_cast<int>(value);
        }
        char name[MAX_NAME_LENGTH + 2];
        if (nameLength > MAX_NAME_LENGTH + 1)
            return -ERR_SYNTAX;
        for (int i = 0; i < nameLength; i++)
            name[i] = static_cast<char>(toupper(static_cast<unsigned char>(s[i])));
        name[nameLength] = 0;
        // A built-in function's name stays the function's: every later use
        // of it would call the function.
        if (findBuiltinFunction(name, string ? FUNCTION_STRING : FUNCTION_NUMBER))
            return -ERR_MAT_FUNCTION;
        int index;
        dictEntry* entry = nullptr;
        uint8_t dictName[MAT_PREFIX_LENGTH + MAX_NAME_LENGTH + 2];
        int dn = 0;
        // Arrays are filed under "MAT " plus the name, so A and A(10) are two separate entries and
        // declaring one leaves the other alone.
        if (dimCount > 0) {
            memcpy(dictName, "MAT ", MAT_PREFIX_LENGTH);
            dn = MAT_PREFIX_LENGTH;
        }
        memcpy(dictName + dn, name, nameLength);
        dn += nameLength;
        // An entry already in the dictionary is reused and updated below; only a missing one is
        // created. Its type is set just once, here, because the "$" is part of the name that was
        // looked up.
        if (!findDictEntry(true, dictName, dn, 0, 0, nullptr, 0, &index, &entry)) {
            bool scalarString = string && dimCount == 0;
            entry = newPendingEntry(dictEntry::sizeFor(scalarString, length), dictName, dn, &index);
            if (!entry)
                return -ERR_OUT_OF_MEMORY;
            entry->setString(string);
            entry->declaredLength = entry->currentLength = static_cast<int16_t>(string ? length : 0);
            // Only a string scalar has room for its value inside the entry, so arrays and numbers
            // get 0.
            entry->roomLength = static_cast<int16_t>(string && dimCount == 0 ? length : 0);
        }
        // A string scalar keeps its value in its entry: the entry never claims
        // a length its block cannot hold.
        if (string && dimCount == 0) {
            // Go on with the returned pointer and not the old one, as growing the entry may give
            // it another place.
            entry = growStringEntry(t.curpcb, index, length);
            if (!entry)
                return -ERR_OUT_OF_MEMORY;
        }
        if (string)
            entry->declaredLength = entry->currentLength = static_cast<int16_t>(length);
        if (dimCount > 0) {
            // Declared and current shape are set together, so the array starts out with exactly
            // the dimensions of its DIM.
            entry->setDeclaredArray(true);
            entry->setDeclaredDimCount(dimCount);
            entry->setArray(true);
            entry->setDimCount(dimCount);
            entry->setExplicitDim();
            for (int i = 0; i < dimCount; i++)
                entry->declaredDims[i] = entry->currentDims[i] = static_cast<int16_t>(dims[i]);
        }
        entry->markDimStatement();
        // The item is recorded as typed, from its name through its dimensions and length; the
        // comma is recorded separately below.
        sourceText(start, static_cast<int>(p - start));
        s = skipBlanks(p);
        if (*s == ',') {
            sourceSeparator(s);
            s = skipBlanks(s + 1);
            continue;
        }
        break;
    }
    *cursor = static_cast<int>(s - text);
    ls.lineFlags |= LF_DECLARATION | LF_INLINE_SOURCE;
    pcb* program = t.curpcb;
    // New dimensions make the earlier pass over the program out of date, and the state flags tell
    // the rest of the system that arrays have changed.
    program->editFlags &= static_cast<uint8_t>(~EDIT_PASS_VALID);
    program->stateFlags |= STATE_DIMS_CHANGED | STATE_ARRAYS_RELEASED;
    return 1;
}

// ON: a condition keyword's GOTO, SYSTEM or IGNORE, or a computed GOTO/GOSUB.
static int compileOn(char* text, int* cursor, const ExpressionModes& modes)
{
    LineState& ls = lineState;
    const char* s = skipBlanks(text + *cursor);
    char word[16];
    // More than one token means that a condition keyword was already taken after ON. Otherwise the
    // text is the selector of a computed ON.
    if (ls.tokenCount > 1) {
        int n = peekWord(s, word, sizeof(word));
        StatementToken* condition = lastStatementToken();
        if (s > text && s[-1] == ' ')
            sourceByte(' ');
        if (strcmp(word, "GOTO") == 0) {
            sourceByte(SRC_STATEMENT);
            sourceByte(ST_GOTO);
            sourceByte(' ');
            const char* r = skipBlanks(s + n);
            int length = 0;
            while (isalnum(static_cast<unsigned char>(r[length])) || r[length] == '_')
                length++;
            // Only results below -1 are errors. -1 itself is a valid result and is stored as the
            // target word like any other index.
            int index = compileLineReference(r, length);
            if (index < -1)
                return index;
            // The target belongs to the condition's token, not to token 0. SYSTEM and IGNORE put a
            // fixed code in the same place, so the condition has one word whichever action was
            // chosen.
            addTokenWord(condition, index);
            *cursor = static_cast<int>(r + length - text);
        } else if (strcmp(word, "SYSTEM") == 0 || strcmp(word, "IGNORE") == 0) {
            bool system = word[0] == 'S';
            sourceByte(SRC_STATEMENT);
            sourceByte(system ? ST_SYSTEM : ST_IGNORE);
            addTokenWord(condition, system ? TARGET_SYSTEM : TARGET_IGNORE);
            *cursor = static_cast<int>(s + n - text);
        } else {
            return -ERR_MISSING_KEYWORD;
        }
        return 1;
    }
    // Computed: the selector, then GOTO or GOSUB and the list of lines.
    char buffer[CLAUSE_BUFFER_SIZE + 4];
    // The expression text starts at offset 2, behind two blanks, as in the other expression
    // buffers here.
    buffer[0] = buffer[1] = ' ';
    // used is the number of characters the selector takes up in the text; the word GOTO or GOSUB
    // is looked for right behind them.
    int used = scanStatement(s, buffer + 2, 0, sizeof buffer - 2);
    if (used <= 0 || buffer[2] == 0)
        return -ERR_BAD_STATEMENT_FORM;
    if (compileNumericExpression(buffer, commandWork->opr, &ls.writeCursor, &ls.tokenCursor, nullptr, modes) <= 0)
        return -ERR_BAD_STATEMENT_FORM;
    sourceText(s, used);
    s = skipBlanks(s + used);
    int n = peekWord(s, word, sizeof(word));
    int code = strcmp(word, "GOTO") == 0 ? ST_GOTO : strcmp(word, "GOSUB") == 0 ? ST_GOSUB : 0;
    if (!code)
        return -ERR_MISSING_KEYWORD;
    sourceByte(' ');
    sourceByte(SRC_STATEMENT);
    sourceByte(code);
    sourceByte(' ');
    // The statement's own token changes from ON to GOTO or GOSUB, and the lines go into a second
    // token. ON K GOTO 100,200 ends with token 0 as ST_GOTO and a token 4 holding two words.
    ls.tokens[0].code = static_cast<uint8_t>(code);
    StatementToken* list = addStatementToken(4);
    s = skipBlanks(s + n);
    for (;;) {
        int length = 0;
        while (isalnum(static_cast<unsigned char>(s[length])) || s[length] == '_')
            length++;
        // Catches an empty list as well as a comma with nothing after it.
        if (length == 0)
            return -ERR_MISSING_KEYWORD;
        int index = compileLineReference(s, length);
        if (index < -1)
            return index;
        addTokenWord(list, index);
        s = skipBlanks(s + length);
        if (*s != ',')
            break;
        sourceSeparator(s);
        s = skipBlanks(s + 1);
    }
    *cursor = static_cast<int>(s - text);
    ls.flowReference = true;
    return 1;
}

// Performs one special step of the statement given by *statementCode. A statement may come here
// several times, and the element after the step tells which visit this is. On success *cursor
// stands behind the text taken and *pc at the next element to run; a negative result ends the
// statement.
int compileStatementSpecial(int* statementCode, const uint8_t* program, int* pc, int length, char* text,
                            int* cursor, int level, int* oneOf, ExpressionModes* modes)
{
    (void)level;
    (void)oneOf;
    LineState& ls = lineState;
    CommandWork* work = commandWork;
    int code = *statementCode;
    uint8_t next = *pc + 1 < length ? program[*pc + 1] : 0x40;
    uint8_t nextCode = *pc + 2 < length ? program[*pc + 2] : 0;
    (*pc)++;
    switch (code) {
    case ST_MAT: case ST_OPTION: case ST_DATA: case ST_DEF: {
        int result = compileDeclaration(code, text, cursor, *modes);
        *pc = length - 1;   // the program's end element
        return result;
    }
    case ST_USE: {
        if (!firstOnLine())
            return -ERR_MUST_STAND_ALONE;
        const char* s = skipBlanks(text + *cursor);
        // The rest of the line up to a "!" is stored as plain text without being checked.
        size_t n = strcspn(s, "!");
        sourceText(s, static_cast<int>(n));
        *cursor = static_cast<int>(s + n - text);
        ls.lineFlags |= LF_DECLARATION;
        return 1;
    }
    case ST_DIM:
        // Only the step in front of element 0x1B compiles the list. compileDim reads the whole of
        // it, so the elements in between are skipped and the end element comes next.
        if (next == 0x1B) {
            int result = compileDim(text, cursor);
            *pc = length - 1;
            return result;
        }
        return 1;
    case ST_LIBRARY:
        if (getCommandState() == COMMAND_INTERRUPTED)
            return -ERR_RUN_INTERRUPTED;
        modes->library = true;
        needsPass(true);
        return 1;
    case ST_DISPLAY: case ST_PRINT: case ST_INPUT: case ST_RINPUT: {
        StatementToken* last = lastStatementToken();
        if (last && last->code == (99 & 0x3F) && ls.tokenCount > 1)
            last->code = 18;   // HELP of a header: one operand, left to the screen side
        // The setting stays in modes for the steps that follow: one element switches whole-array
        // arguments on, and the three listed after it switch them off again.
        if (next == 0x89 && nextCode == 0x13)
            modes->arrayArgument = true;
        else if ((next == 0x8E && nextCode == 0x11) || (next == 0x89 && nextCode == 0x12) || (next == 0x82 && nextCode == 0x0C))
            modes->arrayArgument = false;
        if (takePositionWord(program, *pc, length, text, cursor, false))
            *pc += 2;
        return 1;
    }
    case ST_READ: case ST_RESTORE: case ST_REWRITE: case ST_DELETE:
        if (takePositionWord(program, *pc, length, text, cursor, true)) {
            int element = program[*pc];
            // The low three bits and bit 0x20 of the keyword element describe the operand to
            // compileOperand. A result of 0 means there was no operand, which LINK= does not
            // allow.
            if (program[*pc + 1] == 54) {
                // LINK= takes its string operand at once.
                int r = compileOperand(element & 0x07, element & 0x20, text, cursor, *modes);
                if (r <= 0)
                    return r < 0 ? r : -ERR_MISSING_KEYWORD;
            }
            *pc += 2;
        }
        return 1;
    case ST_FOR:
        if (next == 0x8A) {
            // Before TO: the control variable's assignment.
            if (ls.tokenCursor == work->clause || (*ls.tokenCursor & 0x3F) != TOK_ASSIGN)
                return -ERR_BAD_STATEMENT_FORM;
            // A first byte with both top bits set has one more byte before its words, so the
            // variable's word starts at offset 2 instead of 1. It is kept masked to 16 bits as an
            // unsigned word.
            const uint8_t* words = (work->clause[0] & 0xC0) == 0xC0 ? work->clause + 2 : work->clause + 1;
            ls.prependWord = fetchShort(words) & 0xFFFF;
        } else if (next == 0x20) {
            // At the end of the statement FOR must have a step operand. FOR I=1 TO 5 is compiled
            // as if STEP 1 had been written, so only the STEP token shows whether one is already
            // there.
            bool step = false;
            for (int i = 1; i < ls.tokenCount; i++)
                step |= ls.tokens[i].code == (106 & 0x3F);
            if (!step) {
                char one[] = "  1";
                int r = compileNumericExpression(one, work->opr, &ls.writeCursor, &ls.tokenCursor, nullptr, *modes);
                if (r <= 0)
                    return r < 0 ? r : -ERR_SYNTAX;
            }
            // The clause tokens have done their work once the step is settled. They must go after
            // the search above, which still needs to see the STEP token.
            removeTokens(105 & 0x3F);
            removeTokens(106 & 0x3F);
            // Two words of -2 hold places in the FOR token until the later pass, which needsPass
            // asks for.
            addTokenWord(&ls.tokens[0], -2);
            addTokenWord(&ls.tokens[0], -2);
            needsPass(false);
            ls.loopFlag = true;
        }
        return 1;
    case ST_NEXT: {
        // Accepts exactly one plain variable: a token byte and one two-byte word make 3 bytes, and
        // the token cursor has not left the first byte. NEXT A(1) or a missing name fails here.
        bool single = ls.tokenCursor == work->clause && ls.writeCursor == work->clause + 3;
        if (!single)
            return -ERR_BAD_STATEMENT_FORM;
        addTokenWord(&ls.tokens[0], -2);
        addTokenWord(&ls.tokens[0], -2);
        needsPass(false);
        ls.loopFlag = true;
        return 1;
    }
    case ST_IF:
        if (next == 0x0A) {
            // The first visit comes before the condition. It allows one IF on a line and makes the
            // condition compile as a comparison; the second visit switches that off again.
            if (ls.ifSeen)
                return -ERR_SECOND_IF;
            ls.ifSeen = true;
            modes->comparison = true;
            return 1;
        }
        removeTokens(108 & 0x3F);
        // The -2 holds the place of the branch target, and placeholderToken records that token 0
        // is the one to be filled in.
        addTokenWord(&ls.tokens[0], -2);
        ls.placeholderToken = 0;
        modes->comparison = false;
        // When a statement follows on the same line, a ':' is written into the text so that it is
        // compiled as a separate statement: "THEN PRINT" becomes "THEN:PRINT". If the cursor is
        // not on a blank, it steps back and overwrites the character before it. thenInserted
        // records that this ':' was not typed.
        if (*skipBlanks(text + *cursor) && *skipBlanks(text + *cursor) != '!') {
            if (text[*cursor] == ' ')
                text[*cursor] = ':';
            else
                text[--*cursor] = ':';
            ls.thenInserted = true;
        }
        // An IF without a line number marks only the line and leaves the program's pass valid.
        needsPass(ls.lineNumber != 0);
        return 1;
    case ST_ON: {
        int result = compileOn(text, cursor, *modes);
        *pc = length - 1;
        return result;
    }
    case ST_GOTO: case ST_CONTINUE: case ST_RETRY:
        ls.flowReference = true;
        return 1;
    case ST_FNEND:
        // A function end may not depend on a condition, so it is refused on a line that already
        // has an IF, ELSE or UNTIL.
        if (ls.ifSeen || ls.elseSeen || ls.untilSeen)
            return -ERR_FNEND_AFTER_IF;
        needsPass(false);
        t.curpcb->editFlags |= EDIT_FUNCTION_CHANGED | EDIT_STRUCTURE_CHECK;
        return 1;
    case ST_END: {
        // Counted before the next word is known, so a plain END counts as a closing statement just
        // as END IF does.
        ls.closingCount++;
        ls.afterLoop = false;
        const char* s = skipBlanks(text + *cursor);
        char word[16];
        int n = peekWord(s, word, sizeof(word));
        int which = strcmp(word, "DEF") == 0 ? ST_DEF : strcmp(word, "IF") == 0 ? ST_IF
                    : strcmp(word, "SELECT") == 0 ? ST_SELECT : 0;
        if (!which)
            return 1;
        // END DEF compiles to the same token as FNEND, while the source record keeps the two
        // words. END IF and END SELECT keep the END token and add a second one that names the
        // structure.
        if (which == ST_DEF)
            ls.tokens[0].code = ST_FNEND;
        else
            addStatementToken(which);
        sourceByte(SRC_STATEMENT);
        sourceByte(which);
        *cursor = static_cast<int>(s + n - text);
        needsPass(true);
        *pc = length - 1;
        return 1;
    }
    case ST_EXIT: {
        const char* s = skipBlanks(text + *cursor);
        char word[16];
        int n = peekWord(s, word, sizeof(word));
        if (strcmp(word, "DO") == 0) {
            // The -2 stands for the place to go to behind the loop, and the ST_DO token after it
            // marks this as EXIT DO. Any other EXIT is a declaration that must stand alone.
            addTokenWord(&ls.tokens[0], -2);
            addStatementToken(ST_DO);
            sourceByte(SRC_STATEMENT);
            sourceByte(ST_DO);
            *cursor = static_cast<int>(s + n - text);
            needsPass(true);
            *pc = length;
            return 1;
        }
        if (!firstOnLine())
            return -ERR_MUST_STAND_ALONE;
        ls.lineFlags |= LF_DECLARATION;
        *pc = length;   // the error-exit list follows as the statement's exits
        return 1;
    }
    case ST_CHAIN:
        return 1;
    case ST_DO: case ST_LOOP:
        // First visit, in front of the condition. The flag is cleared here because a statement
        // that failed between its two visits may have left it set.
        if (next == 0x88) {
            conditionGiven = false;
            const char* s = skipBlanks(text + *cursor);
            if (strncasecmp(s, "WHILE", 5) == 0 || strncasecmp(s, "UNTIL", 5) == 0) {
                char record[6];
                for (int i = 0; i < 5; i++)
                    record[i] = static_cast<char>(toupper(static_cast<unsigned char>(s[i])));
                record[5] = ' ';
                sourceRecord(SRC_TEXT, record, 6);
                bool until = record[0] == 'U';
                *cursor = static_cast<int>(skipBlanks(s + 5) - text);
                *pc += 2;   // past the WHILE/UNTIL keyword element
                // With this set the condition is compiled as a comparison; the second visit clears
                // it.
                modes->comparison = true;
                conditionGiven = true;
                conditionIsUntil = until;
                if (until)
                    ls.untilSeen = true;
                return 1;
            }
            // Without WHILE or UNTIL nothing but the end of the statement or a comment may follow.
            if (*s && *s != ':' && *s != '!')
                return -ERR_EXTRA_TEXT;
            *pc += 4;   // past the keyword, the condition and the alternative's end
            needsPass(code == ST_LOOP || ls.lineNumber != 0);
            return 1;
        }
        // Second visit, after the condition or straight after a plain DO or LOOP.
        ls.loopFlag = true;
        modes->comparison = false;
        if (conditionGiven) {
            addTokenWord(&ls.tokens[0], -2);
            ls.placeholderToken = 0;
            needsPass(ls.lineNumber != 0);
            // UNTIL needs a layout of its own: 2 for DO UNTIL and 3 for LOOP UNTIL. For WHILE
            // layoutState is left as it is.
            if (conditionIsUntil)
                ls.layoutState = code == ST_DO ? 2 : 3;
            if (code == ST_LOOP) {
                ls.closingCount++;
                ls.afterLoop = true;
                if (!conditionIsUntil) {
                    // LOOP WHILE: the bytes 0x00 and a GOTO token with one word, then the words of a plain LOOP.
                    addTokenWord(&ls.tokens[0], (PTR_ONE | ST_GOTO) << 8);
                    // LOOP WHILE thus ends with four words in token 0: the condition's -2, the
                    // GOTO bytes, then -2 and 0. LOOP UNTIL has just the first of them.
                    addTokenWord(&ls.tokens[0], -2);
                    addTokenWord(&ls.tokens[0], 0);
                    ls.flowReference = true;
                }
            }
            conditionGiven = false;
            return 1;
        }
        // A plain DO needs no target word and leaves token 0 without operands.
        if (code == ST_DO) {
            ls.plainEnd = true;
            return 1;
        }
        // A plain LOOP carries a -2 to be filled in and a 0. Unlike the conditional forms, it
        // drops the program's pass even on a line without a number.
        addTokenWord(&ls.tokens[0], -2);
        addTokenWord(&ls.tokens[0], 0);
        ls.flowReference = true;
        ls.closingCount++;
        ls.afterLoop = true;
        needsPass(true);
        return 1;
    default:
        return 1;
    }
}

// ---- declarations ---------------------------------------------------------------

static int compileOption(char* text, int* cursor)
{
    LineState& ls = lineState;
    if (!firstOnLine())
        return -ERR_MUST_STAND_ALONE;
    if (getCommandState() == COMMAND_INTERRUPTED)
        return -ERR_RUN_INTERRUPTED;
    extern uint8_t collateAlternate;
    // The order is BASE, PRTZO, COLLATE, INVP, RETAIN, filled with the defaults. All five bytes
    // are stored whichever options are named: OPTION BASE 0, INVP gives 0, 24, the current
    // collating value, 1, 0.
    uint8_t bytes[5] = {1, 24, collateAlternate, 0, 0};
    const char* s = skipBlanks(text + *cursor);
    for (;;) {
        char word[16];
        int n = peekWord(s, word, sizeof(word));
        if (n == 0)
            return -ERR_BAD_STATEMENT_FORM;
        // Index 0 means the word is unknown; w is then empty, matches none of the names below and
        // ends in the error branch.
        int index = lookupKeyword(word, clauseKeywordTable, clauseKeywordTableLetters, nullptr);
        int code = index ? clauseKeywordTableCodes[index] : 0;
        const char* w = index ? clauseKeywordTable[index] : "";
        // Records the blank before an option only if the record does not already end in one, so
        // blanks do not pile up.
        if (s > text && s[-1] == ' ' && ls.source[ls.sourceLength - 1] != ' ')
            sourceByte(' ');
        s += n;
        if (strcmp(w, "BASE") == 0 || strcmp(w, "PRTZO") == 0) {
            sourceByte(SRC_CLAUSE);
            sourceByte(code);
            sourceByte(' ');
            s = skipBlanks(s);
            long value = 0;
            const char* digits = s;
            // Stops once value has reached 1000, which keeps it small and still large enough for
            // the range check to refuse it.
            while (isdigit(static_cast<unsigned char>(*s)) && value < 1000)
                value = value * 10 + (*s++ - '0');
            if (s == digits)
                return -ERR_BAD_STATEMENT_FORM;
            for (const char* d = digits; d < s; d++)
                sourceByte(*d);
            bool base = w[0] == 'B';
            // BASE takes 0 or 1, PRTZO 1 to 128.
            if (base ? value > 1 : (value < 1 || value > 128))
                return -ERR_BAD_STATEMENT_FORM;
            bytes[base ? 0 : 1] = static_cast<uint8_t>(value);
        } else if (strcmp(w, "COLLATE") == 0) {
            sourceByte(SRC_CLAUSE);
            sourceByte(code);
            sourceByte(' ');
            s = skipBlanks(s);
            n = peekWord(s, word, sizeof(word));
            int value = strcmp(word, "NATIVE") == 0 ? 0 : strcmp(word, "ALTERNATE") == 0 ? 1
                        : strcmp(word, "EBCIDIC") == 0 ? 2 : -1;
            if (value < 0)
                return -ERR_MISSING_KEYWORD;
            int second = lookupKeyword(word, clauseKeywordTable, clauseKeywordTableLetters, nullptr);
            sourceByte(SRC_CLAUSE);
            sourceByte(clauseKeywordTableCodes[second]);
            s += n;
            bytes[2] = static_cast<uint8_t>(value);
        } else if (strcmp(w, "INVP") == 0 || strcmp(w, "RETAIN") == 0) {
            sourceByte(SRC_CLAUSE);
            sourceByte(code);
            bytes[w[0] == 'I' ? 3 : 4] = 1;
        } else {
            return -ERR_BAD_STATEMENT_FORM;
        }
        s = skipBlanks(s);
        if (*s == ',') {
            sourceSeparator(s);
            s = skipBlanks(s + 1);
            continue;
        }
        if (*s && *s != '!')
            return -ERR_BAD_STATEMENT_FORM;
        break;
    }
    *cursor = static_cast<int>(s - text);
    // OPTION supplies its finished code itself: a three-byte head followed by the five option
    // bytes, 8 in all. rawClause marks that ls.raw holds it, in place of tokens and operands.
    ls.rawClause = true;
    ls.raw[0] = 0x00;
    ls.raw[1] = ST_OPTION | PTR_END;
    ls.raw[2] = 0x40;
    memcpy(ls.raw + 3, bytes, 5);
    ls.rawLength = 8;
    ls.lineFlags |= LF_DECLARATION;
    t.curpcb->editFlags &= static_cast<uint8_t>(~EDIT_PASS_VALID);
    return 1;
}

// Checks the form of the items and keeps them as source text; no values are converted here. Items
// may be empty, so "1,,2" passes. A '!' ends the list only outside quotes.
static int compileData(char* text, int* cursor)
{
    LineState& ls = lineState;
    if (!firstOnLine())
        return -ERR_MUST_STAND_ALONE;
    const char* s = skipBlanks(text + *cursor);
    const char* start = s;
    for (;;) {
        s = skipBlanks(s);
        if (*s == '"' || *s == '\'') {
            char quote = *s++;
            for (;;) {
                if (!*s)
                    return -ERR_OPEN_QUOTE;
                if (*s == quote) {
                    // A doubled quote is a quote character inside the item and does not close it.
                    // Commas and '!' between the quotes are skipped with the rest, so "a,b" is one
                    // item.
                    if (s[1] == quote) {
                        s += 2;
                        continue;
                    }
                    s++;
                    break;
                }
                s++;
            }
            const char* after = skipBlanks(s);
            if (*after && *after != ',' && *after != '!')
                return -ERR_EXTRA_TEXT;
            s = after;
        } else {
            // An unquoted item runs to the next comma or comment. A quote further inside it is an
            // ordinary character, as in IT'S.
            while (*s && *s != ',' && *s != '!')
                s++;
        }
        if (*s == ',') {
            s++;
            continue;
        }
        break;
    }
    sourceText(start, static_cast<int>(s - start));
    *cursor = static_cast<int>(s - text);
    ls.lineFlags |= LF_DECLARATION | LF_INLINE_SOURCE;
    return 1;
}

// Copies a name of n characters (and its "$") upper-cased into out; its
// length, or -1 when it is too long for a name.
static int upperCaseName(const char* s, int n, bool string, char* out)
{
    int length = n + (string ? 1 : 0);
    // The limit leaves room for the "$" on top of a full-length name. out gets no closing zero, so
    // callers must work with the returned length.
    if (length > MAX_NAME_LENGTH + 1)
        return -1;
    for (int i = 0; i < length; i++)
        out[i] = static_cast<char>(asciiUpper(s[i]));
    return length;
}

// The length after the '*' of a string function or parameter (*s at its
// digits), 1 to 32767; *s moves past the digits.
static int takeStringLength(const char** s, int* length)
{
    const char* p = *s;
    if (!isdigit(static_cast<unsigned char>(*p)))
        return -ERR_BAD_DEF_HEAD;
    long value = 0;
    // Stops as soon as value passes 32767, so it cannot overflow: 40000 is read in full and then
    // refused, and longer numbers are cut off in the same way.
    while (isdigit(static_cast<unsigned char>(*p)) && value <= 32767)
        value = value * 10 + (*p++ - '0');
    *s = p;
    if (value < 1 || value > 32767)
        return -ERR_STRING_TOO_LONG;
    *length = static_cast<int>(value);
    return 0;
}

// DEF: the clause prefix, the function's name and parameters; a one-line
// DEF is rewritten to head, assignment and FNEND.
static int compileDef(char* text, int* cursor)
{
    LineState& ls = lineState;
    CommandWork* work = commandWork;
    if (!firstOnLine())
        return -ERR_MUST_STAND_ALONE;
    if (getCommandState() == COMMAND_INTERRUPTED)
        return -ERR_RUN_INTERRUPTED;
    ls.lineFlags |= LF_DEFINES_FUNCTION | LF_NEEDS_PASS | LF_OPERAND;
    t.curpcb->editFlags &= static_cast<uint8_t>(~EDIT_PASS_VALID);
    static const uint8_t prefix[] = {0x00, PTR_ONE | ST_GOTO, 0xFF, 0xFF, 0x6F};
    // The prefix must be in place before operands are added. Its first two bytes are the same 0x00
    // and one-word GOTO token that LOOP WHILE adds, here with the word 0xFFFF.
    memcpy(ls.code, prefix, sizeof(prefix));
    ls.codeLength = sizeof(prefix);
    const char* s = skipBlanks(text + *cursor);
    const char* head = s;
    if (strncasecmp(s, "LIB", 3) == 0) {
        char word[16];
        int n = peekWord(s, word, sizeof(word));
        addStatementToken(111);
        sourceByte(SRC_CLAUSE);
        sourceByte(111 - 64);
        s = skipBlanks(s + n);
        if (*s == ',')
            s = skipBlanks(s + 1);
        // The library word has its own clause record, so the text recorded later must begin at the
        // function's name or the word would be listed twice.
        head = s;
    }
    int n = identifierLength(s);
    // A function's name starts with FN and has at least one more character, so FN alone is
    // refused.
    if (n < 3 || toupper(static_cast<unsigned char>(s[0])) != 'F' || toupper(static_cast<unsigned char>(s[1])) != 'N')
        return -ERR_NOT_STRING_EXPRESSION;
    bool string = s[n] == '$';
    char name[MAX_NAME_LENGTH + 2];
    int nameLength = upperCaseName(s, n, string, name);
    if (nameLength < 0)
        return -ERR_BAD_DEF_HEAD;
    int index = resolveVariable(name, nameLength, false, string, true);
    if (index < 0)
        return index;
    // The function's own index is the first operand word; the parameters' words follow it.
    emitWord(&ls.writeCursor, index);
    s += nameLength;
    if (string && *skipBlanks(s) == '*') {
        // FNname$*n: the length of the function's string result.
        s = skipBlanks(skipBlanks(s) + 1);
        int value;
        if (int error = takeStringLength(&s, &value))
            return error;
        int found;
        dictEntry* entry = nullptr;
        // The name was resolved above, so its entry is looked up again only to set the length of
        // the result.
        if (findDictEntry(true, reinterpret_cast<const uint8_t*>(name), nameLength, 0, 0, nullptr, 0, &found, &entry) && entry)
            entry->declaredLength = entry->currentLength = static_cast<int16_t>(value);
        s = skipBlanks(s);
    }
    if (*s == '(') {
        s++;
        int kind = 0;
        bool optional = false;
        for (;;) {
            s = skipBlanks(s);
            // Tested at the top of the loop, so an empty list "()" is accepted.
            if (*s == ')')
                break;
            bool reference = false, wholeArray = false;
            if (*s == '&') {
                reference = true;
                s++;
            } else if (strncasecmp(s, "MAT ", 4) == 0) {
                reference = wholeArray = true;
                s = skipBlanks(s + 4);
            }
            int pn = identifierLength(s);
            if (pn == 0)
                return -ERR_BAD_DEF_HEAD;
            bool pstring = s[pn] == '$';
            char pname[MAX_NAME_LENGTH + 2];
            int plength = upperCaseName(s, pn, pstring, pname);
            if (plength < 0)
                return -ERR_BAD_DEF_HEAD;
            s += plength;
            // 56 introduces parameters passed by reference and 57 those passed by value. The
            // marker is written only when the kind changes: FNA(X,Y$*20,&Z) gives the function,
            // 57, X, 8, Y$, 20, 56, Z.
            int wanted = reference ? 56 : 57;
            if (wanted != kind) {
                emitWord(&ls.writeCursor, wanted);
                kind = wanted;
            }
            // MAT name is the array of that name, which the body uses as
            // MAT name and name(i), never the scalar.
            int pindex = resolveVariable(pname, plength, wholeArray, pstring, false);
            if (pindex < 0)
                return pindex;
            emitWord(&ls.writeCursor, pindex);
            s = skipBlanks(s);
            if (!reference) {
                // Only value parameters carry a length: 8 for a number, the declared or default
                // length for a string. Reference parameters have just their index.
                int plen = pstring ? DEFAULT_STRING_LENGTH : 8;
                if (pstring && *s == '*') {
                    s = skipBlanks(s + 1);
                    if (int error = takeStringLength(&s, &plen))
                        return error;
                    s = skipBlanks(s);
                }
                emitWord(&ls.writeCursor, plen);
            }
            if (*s == ',') {
                s++;
                continue;
            }
            if (*s == ';') {
                // One ';' may separate required from optional parameters, and the word 55 marks
                // the spot. kind is kept across it, so (X;Y) gives 57, X, 8, 55, Y, 8.
                if (optional)
                    return -ERR_SEPARATOR;
                optional = true;
                emitWord(&ls.writeCursor, 55);
                s++;
                continue;
            }
            if (*s != ')')
                return -ERR_BAD_DEF_HEAD;
        }
        s++;
    }
    // The clause holds one token byte and then two-byte words, hence the 1 taken off before
    // halving.
    if ((ls.writeCursor - work->clause - 1) / 2 > MAX_OPERAND_WORDS)
        return -ERR_TOO_MANY_OPERANDS;
    s = skipBlanks(s);
    if (*s && *s != '=' && *s != '!' && *s != ':')
        return -ERR_BAD_STATEMENT_FORM;
    if (*s == '=') {
        // One-line DEF: head, FNname = expression, FNEND. The source record
        // keeps the line as typed.
        const char* end = findComment(s);
        if (!end)
            end = s + strlen(s);
        sourceText(head, static_cast<int>(end - head));
        // Marks where the typed line ends in the source record, as the statements produced below
        // are compiled from text the user never typed.
        ls.defHead = ls.sourceLength;
        // Rewrite the rest of the text in place: ":FNAME = expression:FNEND".
        char rest[1100];
        int restLength = static_cast<int>(end - s);
        int commentLength = static_cast<int>(strlen(end));
        // The 10 covers the ':', the seven characters of ":FNEND " and the closing zero.
        if (nameLength + restLength + commentLength + 10 >= static_cast<int>(sizeof(rest)))
            return -ERR_OUT_OF_MEMORY;
        int k = 0;
        rest[k++] = ':';
        memcpy(rest + k, name, nameLength);
        k += nameLength;
        memcpy(rest + k, s, restLength);
        k += restLength;
        memcpy(rest + k, ":FNEND ", 7);
        k += 7;
        memcpy(rest + k, end, commentLength);
        k += commentLength;
        rest[k] = 0;
        // Writes over the caller's text from the '=' on: "=X*2" of FNA becomes ":FNA=X*2:FNEND ".
        // The text grows by the name's length plus 8, so its buffer must have that room. The
        // cursor is left on the first ':' so that the assignment is compiled next.
        char* place = const_cast<char*>(s);
        memcpy(place, rest, k + 1);
        *cursor = static_cast<int>(place - text);
    } else {
        sourceText(head, static_cast<int>(s - head));
        *cursor = static_cast<int>(s - text);
    }
    return 1;
}

// compileMatOperand: "MAT name" as an array reference; a redimension when a
// "(" follows the target's name. The kind ('$' or 57) or minus an error.
static int compileMatOperand(bool target, int expected, const char** s, const ExpressionModes& statement)
{
    LineState& ls = lineState;
    CommandWork* work = commandWork;
    const char* p = skipBlanks(*s);
    bool parenthesised = *p == '(';
    if (parenthesised && target)
        return -ERR_MAT_FUNCTION;
    int n = identifierLength(p);
    if (n == 0)
        return -ERR_MAT_FUNCTION;
    bool string = p[n] == '$';
    int kind = string ? '$' : 57;
    // An expected kind of 0 accepts either; otherwise text and number arrays may not be mixed.
    if (expected && expected != kind)
        return -ERR_BAD_STATEMENT_FORM;
    int length = n + (string ? 1 : 0);
    char buffer[200];
    buffer[0] = buffer[1] = ' ';
    int k = 2;
    // Only the target can be redimensioned, and the '(' must follow its name directly.
    if (target && p[length] == '(') {
        const char* close = strchr(p + length, ')');
        if (!close)
            return -ERR_UNBALANCED_PARENTHESES;
        int total = static_cast<int>(close + 1 - p);
        if (total > 190)
            return -ERR_SYNTAX;
        for (int i = 0; i < total; i++)
            buffer[k++] = static_cast<char>(toupper(static_cast<unsigned char>(p[i])));
        buffer[k] = 0;
        // A copy of the modes is changed, so the setting ends with this operand and does not reach
        // the rest of the statement.
        ExpressionModes redimension = statement;
        redimension.redimension = true;
        int r = string ? compileStringExpression(buffer, work->opr, &ls.writeCursor, &ls.tokenCursor, nullptr, redimension)
                       : compileNumericExpression(buffer, work->opr, &ls.writeCursor, &ls.tokenCursor, nullptr, redimension);
        // The reference ends the expression: its token, then the argument
        // byte, where the token cursor stays.
        uint8_t* reference = ls.tokenCursor - 1;
        // The name with its new dimensions must have compiled to a single array element. Its token
        // is then turned into a redimension; the top two bits are kept and only the low six
        // change.
        if (r <= 0 || (*reference & 0x3F) != TOK_ARRAY_ELEMENT)
            return -ERR_MAT_FUNCTION;
        *reference = static_cast<uint8_t>((*reference & 0xC0) | TOK_ARRAY_REDIM);
        *s = close + 1;
        return kind;
    }
    // The "MAT " is put in front again so that the name means the whole array and not the scalar
    // of that name.
    memcpy(buffer + k, "MAT ", 4);
    k += 4;
    for (int i = 0; i < length; i++)
        buffer[k++] = static_cast<char>(toupper(static_cast<unsigned char>(p[i])));
    buffer[k] = 0;
    ExpressionModes array = statement;
    array.arrayArgument = true;
    int r = string ? compileStringExpression(buffer, work->opr, &ls.writeCursor, &ls.tokenCursor, nullptr, array)
                   : compileNumericExpression(buffer, work->opr, &ls.writeCursor, &ls.tokenCursor, nullptr, array);
    if (r <= 0)
        return -ERR_MAT_FUNCTION;
    *s = p + length;
    return kind;
}

// A parenthesised scalar operand of MAT, compiled as an expression of the
// target's kind ('$' or 57).
static int compileMatScalar(int kind, const char** s, const ExpressionModes& modes)
{
    LineState& ls = lineState;
    CommandWork* work = commandWork;
    const char* open = *s;
    const char* close = open;
    int depth = 0;
    // Finds the parenthesis that closes the first one, so inner pairs stay in the operand: in
    // "((1+2)*3)*B" it stops in front of "*B".
    for (; *close; close++) {
        if (*close == '(')
            depth++;
        else if (*close == ')' && --depth == 0)
            break;
    }
    if (!*close)
        return -ERR_UNBALANCED_PARENTHESES;
    char buffer[200];
    int length = static_cast<int>(close + 1 - open);
    if (length > 190)
        return -ERR_SYNTAX;
    buffer[0] = buffer[1] = ' ';
    int used = scanStatement(open, buffer + 2, 0, sizeof buffer - 2);
    if (used < 0)
        return used;
    // Cuts the copy off after the closing parenthesis; the operator and second operand behind it
    // are left to compileMat.
    buffer[2 + length] = 0;
    int r = kind == '$' ? compileStringExpression(buffer, work->opr, &ls.writeCursor, &ls.tokenCursor, nullptr, modes)
                        : compileNumericExpression(buffer, work->opr, &ls.writeCursor, &ls.tokenCursor, nullptr, modes);
    if (r <= 0)
        return -ERR_BAD_STATEMENT_FORM;
    *s = close + 1;
    return kind;
}

// Compiles the target, then up to two operands, then the operator, so the operator's token comes
// last: MAT A=(2)*B gives A, 2, B, multiply. The target's kind decides which operands are allowed.
static int compileMat(char* text, int* cursor, const ExpressionModes& modes)
{
    LineState& ls = lineState;
    const char* s = skipBlanks(text + *cursor);
    const char* start = s;
    // Measured before anything is compiled. The whole statement is recorded as typed once it has
    // proved valid.
    size_t total = strcspn(s, "!:");
    int kind = compileMatOperand(true, 0, &s, modes);
    if (kind < 0)
        return kind;
    s = skipBlanks(s);
    // The '=' part may be missing, so MAT A(20) by itself just redimensions A.
    if (*s && *s != '!' && *s != ':') {
        if (*s != '=')
            return -ERR_EXTRA_TEXT;
        s = skipBlanks(s + 1);
        int operation = 0;
        // The index functions need a numeric target, but their argument may be an array of either
        // kind, hence the expected kind 0 in the call.
        if (kind == 57 && (strncasecmp(s, "AIDX(", 5) == 0 || strncasecmp(s, "DIDX(", 5) == 0)) {
            operation = toupper(static_cast<unsigned char>(s[0])) == 'A' ? 48 : 49;
            s += 5;
            int r = compileMatOperand(false, 0, &s, modes);
            if (r < 0)
                return r;
            s = skipBlanks(s);
            if (*s != ')')
                return -ERR_UNBALANCED_PARENTHESES;
            s++;
        } else {
            // The first operand: an array, or a parenthesised scalar that every
            // element receives. A string target takes nothing more.
            bool scalar = *s == '(';
            int r = scalar ? compileMatScalar(kind, &s, modes) : compileMatOperand(false, kind, &s, modes);
            if (r < 0)
                return r;
            s = skipBlanks(s);
            bool more = *s && *s != '!' && *s != ':';
            // A string target never enters here, so an operator after its operand is refused as
            // extra text below.
            if (kind == 57 && more) {
                if (*s != '+' && *s != '-' && *s != '*' && *s != '/')
                    return -ERR_BAD_STATEMENT_FORM;
                char op = *s;
                if ((op == '*' || op == '/') && !scalar)
                    return -ERR_BAD_STATEMENT_FORM;   // the first operand must be a parenthesised scalar
                operation = op == '+' ? TOK_ADD : op == '-' ? TOK_SUBTRACT : op == '*' ? TOK_MULTIPLY : TOK_DIVIDE;
                s = skipBlanks(s + 1);
                // A sum or difference may take its scalar on either side, not on both.
                bool secondScalar = !scalar && (op == '+' || op == '-') && *s == '(';
                r = secondScalar ? compileMatScalar(kind, &s, modes) : compileMatOperand(false, kind, &s, modes);
                if (r < 0)
                    return r;
            }
        }
        // A plain copy or fill leaves operation at 0 and has no operator token.
        if (operation)
            emitToken(&ls.writeCursor, &ls.tokenCursor, operation);
        s = skipBlanks(s);
        if (*s && *s != '!' && *s != ':')
            return -ERR_EXTRA_TEXT;
    }
    sourceText(start, static_cast<int>(total));
    *cursor = static_cast<int>(s - text);
    ls.lineFlags |= LF_OPERAND;
    return 1;
}

// Passes each declaring statement to its own compiler. Only MAT takes the modes, because it alone
// compiles expressions; any other code is a syntax error.
int compileDeclaration(int statementCode, char* text, int* cursor, const ExpressionModes& modes)
{
    switch (statementCode) {
    case ST_OPTION:
        return compileOption(text, cursor);
    case ST_DATA:
        return compileData(text, cursor);
    case ST_DEF:
        return compileDef(text, cursor);
    case ST_MAT:
        return compileMat(text, cursor, modes);
    default:
        return -ERR_SYNTAX;
    }
}

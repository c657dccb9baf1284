// enterline.cpp - enters a source line the way command mode does: the line
// number, a label, the first statement word looked up, each statement's
// source record written and the statement compiled, the line filed by the
// line store (which finds the further statements of the line).
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "command/command.h"
#include "compiler/expression.h"
#include "compiler/keywords.h"
#include "compiler/statement.h"
#include "compiler/stmtcodes.h"
#include "compiler/work.h"
#include "core/basic.h"
#include "core/errors.h"
#include "core/zvalloc.h"

#define SOURCE_TEXT_LIMIT 1000
#define STATEMENT_NUMBER_DO 12

static bool isStatementCode(int number, int code)
{
    return number > 0 && statementTableCodes[number] == code;
}

// Writes the label at the start of text (a name followed by ":") into the
// source record; the characters it took.
static int takeLineLabel(const char* text)
{
    int n = identifierLength(text);
    if (n == 0 || text[n] != ':' || text[n + 1] == '=' || n > MAX_NAME_LENGTH)
        return 0;
    char word[MAX_NAME_LENGTH + 1];
    for (int i = 0; i < n; i++) {
        if (text[i] >= 'a' && text[i] <= 'z')
            return 0;   // labels are written in capitals, as names are stored
        word[i] = text[i];
    }
    word[n] = 0;
    int number = lookupKeyword(word, statementTable, statementTableLetters, nullptr);
    if (number && strlen(statementTable[number]) == static_cast<size_t>(n))
        return 0;   // END: and LOOP: are statements
    writeLineLabel(text, n);
    return n + 1;
}

static int compileFormLine(char* text, int cursor, int* lineIndex)
{
    char form[SOURCE_TEXT_LIMIT + 8];
    const char* s = text + cursor;
    while (*s == ' ')
        s++;
    snprintf(form, sizeof(form), "FORM %s", s);
    // The comment stays out of the FORM's own text.
    if (const char* bang = findComment(form))
        form[bang - form] = 0;
    uint8_t record[260];
    int result = compileForm(form, record, sizeof(record), true);
    if (result < 0)
        return ERR_BAD_STATEMENT_FORM;
    if (result > 0)
        return result;
    result = storeFormLine(record, s, lineIndex);
    return result < 0 ? -result : 0;
}

// Compiles the statements of the line from text[cursor], the first being
// the given statement number, and files the line.
static int continueLine(char* text, int* at, int statement, int32_t number, int* lineIndex, int done)
{
    CommandWork* work = commandWork;
    int& cursor = *at;
    for (int count = done;; count++) {
        int code = statement ? statementTableCodes[statement] : ST_LET;
        if (code == ST_WHILE || code == ST_UNTIL) {
            // WHILE and UNTIL compile as DO WHILE and DO UNTIL: back onto the
            // word, which may have been abbreviated, and spelled out whole for
            // the DO compiler.
            int end = cursor;
            while (end > 0 && text[end - 1] == ' ')
                end--;
            int start = end;
            while (start > 0 && isalpha(static_cast<unsigned char>(text[start - 1])))
                start--;
            if (end - start < 5) {
                memmove(text + start + 5, text + end, strlen(text + end) + 1);
                memcpy(text + start, code == ST_WHILE ? "WHILE" : "UNTIL", 5);
            }
            cursor = start;
            statement = STATEMENT_NUMBER_DO;
            code = ST_DO;
        }
        if (number == 0) {
            static const int numbered[] = {ST_OPTION, ST_DIM, ST_DATA, ST_LIBRARY, ST_GOSUB, ST_DEF, ST_FNEND, ST_GOTO, ST_FORM};
            for (int c : numbered)
                if (code == c && statement != 0) {
                    dropPendingEntries(work);
                    return ERR_NEEDS_LINE_NUMBER;
                }
        }
        bool afterLoop;
        if (count > 0 && lineClosingCount(&afterLoop) > 0 && code != ST_END) {
            dropPendingEntries(work);
            return afterLoop ? ERR_MUST_STAND_ALONE : ERR_AFTER_LINE_CLOSE;
        }
        if (code == ST_FORM) {
            if (count > 0) {
                dropPendingEntries(work);
                return ERR_MUST_STAND_ALONE;
            }
            writeStatementRecord(statement);
            int result = compileFormLine(text, cursor, lineIndex);
            if (result != 0)
                dropPendingEntries(work);
            return result;
        }
        writeStatementRecord(statement);
        int result = compileStatement(number != 0, statement, text, &cursor);
        if (result < 0) {
            dropPendingEntries(work);
            return -result;
        }
        result = storeProgramLine(text, &cursor, &statement, lineIndex);
        if (result < 0) {
            dropPendingEntries(work);
            return -result;
        }
        if (result == 0)
            return 0;
    }
}

// enterSourceLine's work; *textStart and *cursor tell where it stopped.
static int enterLine(const char* line, int* lineIndex, int* textStart, int* at)
{
    if (!commandWork)
        commandWork = ZV_NEW CommandWork;
    CommandWork* work = commandWork;
    int dummyIndex;
    if (!lineIndex)
        lineIndex = &dummyIndex;
    const char* s = line;
    while (*s == ' ')
        s++;
    int32_t number = 0;
    if (isdigit(static_cast<unsigned char>(*s))) {
        const char* digits = s;
        while (isdigit(static_cast<unsigned char>(*s))) {
            number = number * 10 + (*s - '0');
            if (number > 99999)
                return ERR_BAD_LINE_NUMBER;
            s++;
        }
        if (number < 1 || s - digits > 5)
            return ERR_BAD_LINE_NUMBER;
    }
    int blanks = 0;
    while (s[blanks] == ' ')
        blanks++;
    if (strlen(s) > SOURCE_TEXT_LIMIT)
        return ERR_EXPRESSION_TOO_COMPLEX;
    // Room for the text a one-line DEF adds.
    char text[SOURCE_TEXT_LIMIT + SOURCE_TEXT_GROWTH + 64];
    strcpy(text, s + blanks);
    *textStart = static_cast<int>(s + blanks - line);
    dropPendingEntries(work);
    beginSourceLine(number);
    if (number != 0 && blanks > 1)
        writeIndentRecord(blanks - 1);
    int& cursor = *at;
    cursor = takeLineLabel(text);
    if (cursor > 0) {
        while (text[cursor] == ' ')
            cursor++;
    }
    if (strncasecmp(text + cursor, "ELSE", 4) == 0 && strchr(" :!", text[cursor + 4])) {
        // The ELSE of a block IF, on a line of its own.
        writeStatementRecord(0);
        int result = compileBlockElse(text, &cursor);
        int statement = 0;
        if (result > 0)
            result = storeProgramLine(text, &cursor, &statement, lineIndex);
        if (result == 1)
            return continueLine(text, &cursor, statement, number, lineIndex, 1);
        dropPendingEntries(work);
        return result < 0 ? -result : 0;
    }
    int statementStart = cursor;
    int statement = lookupStatementWord(text, &cursor);
    if (statement < 0)
        return ERR_MISSING_KEYWORD;
    // The first statement of a line.
    if (isStatementCode(statement, ST_SYSTEM) || isStatementCode(statement, ST_IGNORE)) {
        cursor = statementStart;
        statement = 0;   // the start of an assignment
    }
    if (isStatementCode(statement, ST_SELECT) || isStatementCode(statement, ST_CASE) || isStatementCode(statement, ST_BREAK))
        return ERR_NOT_A_STATEMENT;
    return continueLine(text, &cursor, statement, number, lineIndex, 0);
}

int enterSourceLine(const char* line, int* lineIndex, int* failedAt)
{
    int textStart = 0, cursor = 0;
    int error = enterLine(line, lineIndex, &textStart, &cursor);
    if (error && failedAt) {
        // A rewritten statement (WHILE spelled out, a one-line DEF) can
        // leave the cursor beyond the line as typed.
        size_t at = std::min(static_cast<size_t>(textStart) + static_cast<size_t>(std::max(cursor, 0)), strlen(line));
        while (line[at] == ' ')
            at++;
        *failedAt = static_cast<int>(at);
    }
    return error;
}

// lister.cpp - turns a line's source record back into text: keywords from
// the keyword tables in the configured letter case, indentation by
// structure, comments at the comment column, renumbered line references.
//
// Source record (the linetbl source pointer points at the rows byte):
//   rows byte, five ASCII digits of the line number, then records, each
//   starting with a kind byte below 8, and plain characters between them:
//   0 end | 1 code: statement | 2 code: clause keyword (codes >= 64 less 64)
//   3 len digits: line reference | 4 len text: label | 5 len text: text
//   6 len text: comment | 7 n: the user's own indentation
// The texts of kinds 3 to 6 run to the next byte below 32.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "compiler/keywords.h"
#include "compiler/linework.h"
#include "compiler/pcb.h"
#include "compiler/stmtcodes.h"
#include "compiler/work.h"
#include "core/basic.h"
#include "core/config.h"
#include "core/errors.h"
#include "core/zvalloc.h"

#define CONTINUATION_INDENT 5

struct Lister {
    char* out;
    char* end;
    bool overflow;
    int rowStart;         // output offset where the current row starts
    char* base;
};

static int16_t listLevel = 0;
static bool startOfListing = false;

void startListing()
{
    startOfListing = true;
}

static void put(Lister& l, char c)
{
    if (l.out < l.end)
        *l.out++ = c;
    else
        l.overflow = true;
}

static void putText(Lister& l, const char* s)
{
    while (*s)
        put(l, *s++);
}

static void putBlanks(Lister& l, int n)
{
    for (int i = 0; i < n; i++)
        put(l, ' ');
}

// Appends text[0..n) in the case style; characters between a quote and the
// same quote again keep their case. Sentence style capitalises only the
// first word.
static void writeCased(Lister& l, const char* text, int n, int style, bool sentence)
{
    char quote = 0;
    bool wordStart = true;
    bool firstWordDone = false;
    for (int i = 0; i < n; i++) {
        char c = text[i];
        if (quote) {
            put(l, c);
            if (c == quote)
                quote = 0;
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
            put(l, c);
            wordStart = true;
            continue;
        }
        bool letter = isalpha(static_cast<unsigned char>(c));
        bool alnum = isalnum(static_cast<unsigned char>(c));
        switch (style) {
        case STYLE_LOWER:
            c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
            break;
        case STYLE_UPPER:
            c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
            break;
        case STYLE_MIXED:
            if (letter && wordStart && !(sentence && firstWordDone))
                c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
            else
                c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
            break;
        default:
            break;
        }
        put(l, c);
        if (alnum) {
            wordStart = false;
        } else {
            if (!wordStart)
                firstWordDone = true;
            wordStart = true;
        }
    }
}

static int32_t renumbered(int32_t number, int32_t offset, int32_t low, int32_t high)
{
    if (offset == 0 || number < low || number > high)
        return number;
    return clampBetween(1, 99999, number + offset);
}

static bool closesStructure(const uint8_t* p)
{
    if (p[0] != SRC_STATEMENT)
        return false;
    int code = p[1];
    if (code == ST_NEXT || code == ST_FNEND || code == ST_LOOP)
        return true;
    if (code == ST_END && p[2] == SRC_STATEMENT)
        return true;
    return false;
}

// Whether [from, to) is one name, in whatever letter case it was listed.
static bool isOneName(const char* from, const char* to)
{
    if (!from || from == to || !isIdentifierStart(toupper(static_cast<unsigned char>(*from))))
        return false;
    for (const char* c = from; c < to; c++)
        if (!isIdentifierChar(toupper(static_cast<unsigned char>(*c))))
            return false;
    return true;
}

int listLine(const uint8_t* source, char* output, int capacity, int32_t renumberOffset, bool indent,
             int32_t renumberLow, int32_t renumberHigh, bool countRows, bool markKeywords)
{
    Lister l{output, output + capacity - 1, false, 0, output};
    const StyleSettings& st = styleSettings;
    const int step = st.indentStep;
    bool indenting = indent && st.indentOn;
    // Line number.
    int32_t number = 0;
    for (int i = 0; i < 5; i++)
        number = number * 10 + (source[i] - '0');
    char digits[16];
    snprintf(digits, sizeof(digits), "%05ld", static_cast<long>(renumbered(number, renumberOffset, renumberLow, renumberHigh)));
    putText(l, digits);
    put(l, ' ');
    const uint8_t* p = source + 5;
    int labelOffset = 0;
    if (p[0] == SRC_LABEL)
        labelOffset = sourceTextLength(p) + 2;
    if (startOfListing) {
        startOfListing = false;
        listLevel = static_cast<int16_t>(step);
    }
    if (!indenting)
        listLevel = static_cast<int16_t>(step);
    int ifSteps = 0;
    int statementCode = 0;
    bool rowStart = true;          // nothing but the line number (and label) on this row yet
    bool statementSeen = false;
    bool afterRem = false;
    bool afterEnd = false;
    bool ended = false;
    bool blockOpens = false;             // the line opens an IF or ELSE block
    int rowFill = 0;
    bool statementSeenBeforeElse = false;
    char* firstStatement = nullptr;      // where the line's first statement is listed
    // A one-line DEF stands for a head, an assignment and an FNEND: marked
    // keywords give the last of them a mark before the comment or line end.
    bool defEndMark = false;
    while (!ended && !l.overflow) {
        uint8_t b = *p;
        switch (b) {
        case SRC_END:
            ended = true;
            break;
        case SRC_STATEMENT: {
            int code = p[1];
            if (code == ST_SYSTEM || code == ST_IGNORE) {
                // The target of an ON condition or an error exit, never a
                // statement of its own: the clause keywords around it keep
                // their statement's reading.
                const char* word = statementWord(code);
                if (markKeywords)
                    put(l, '`');
                writeCased(l, word, static_cast<int>(strlen(word)), st.keywords, false);
                p += 2;
                break;
            }
            statementSeenBeforeElse = code != 0 || p[2] != SRC_CLAUSE;
            blockOpens = false;
            bool following = afterEnd;   // the word after END: END IF, END DEF
            afterEnd = false;
            if (!following) {
                if (indenting && rowStart)
                    if (closesStructure(p) || (code == 0 && p[2] == SRC_CLAUSE && p[3] == 109 - 64))
                        listLevel = static_cast<int16_t>(maxOf(0, listLevel - step));
                bool commentFollows = p[2] == SRC_COMMENT;
                if (rowStart && (code != 0 || !commentFollows))
                    putBlanks(l, listLevel - labelOffset);
                if (!firstStatement)
                    firstStatement = l.out;
                statementCode = code;
            }
            rowStart = false;
            if (code != 0 || p[2] != SRC_COMMENT)
                statementSeen = true;   // a comment line of its own stays where it is
            p += 2;
            if (code != 0) {
                const char* word = statementWord(code);
                if (!word)
                    return -ERR_LISTING_OVERFLOW;
                bool oneLineDef = false;
                if (code == ST_DEF && markKeywords)
                    for (const uint8_t* q = p; *q; q++)
                        oneLineDef |= *q == '=';
                if (markKeywords)
                    putText(l, oneLineDef ? "``" : "`");
                writeCased(l, word, static_cast<int>(strlen(word)), st.keywords, false);
                if (*p != SRC_END && *p != ':' && *p != ' ' && *p != 10)
                    put(l, ' ');
                if (oneLineDef) {
                    if (*p == ' ')
                        put(l, ' ');
                    put(l, '`');   // the assignment
                    while (*p == ' ')
                        p++;
                    defEndMark = true;
                }
            }
            afterRem = code == ST_REM;
            if (following || code == 0)
                break;
            if (code == ST_END && *p == SRC_STATEMENT) {
                afterEnd = true;
                break;
            }
            if (code == ST_FOR || code == ST_DO) {
                if (indenting)
                    listLevel = static_cast<int16_t>(listLevel + step);
            } else if (code == ST_IF) {
                if (indenting) {
                    listLevel = static_cast<int16_t>(listLevel + step);
                    ifSteps++;
                }
            } else if (code == ST_DEF) {
                bool oneLine = false;
                for (const uint8_t* q = p; *q; q++)
                    oneLine |= *q == '=';
                if (!oneLine && indenting)
                    listLevel = static_cast<int16_t>(listLevel + step);
            } else if (code == ST_EXIT && *p == SRC_STATEMENT) {
                const char* word2 = statementWord(p[1]);
                if (word2)
                    writeCased(l, word2, static_cast<int>(strlen(word2)), st.keywords, false);
                p += 2;
            }
            break;
        }
        case SRC_CLAUSE: {
            int code = p[1] + ((statementCode & 0x20) ? 64 : 0);
            const char* word = clauseKeywordTable[clauseReverse[code & 0x7F]];
            writeCased(l, word, static_cast<int>(strlen(word)), st.keywords, false);
            p += 2;
            if (strcmp(word, "THEN") == 0)
                blockOpens = true;   // stays so when nothing but a comment follows THEN
            else if (strcmp(word, "ELSE") == 0 && !statementSeenBeforeElse)
                blockOpens = true;   // a block ELSE on its own line
            char last = l.out > l.base ? l.out[-1] : 0;
            bool emptyEnd = p[0] == SRC_STATEMENT && p[1] == 0 && p[2] == SRC_END;   // an empty ELSE ends the line
            if (*p != ',' && *p != ';' && *p != ':' && *p != ' ' && *p != SRC_END && last != '=' && last != '>' && !emptyEnd)
                put(l, ' ');
            break;
        }
        case SRC_LINE_NUMBER: {
            int n = sourceTextLength(p);
            const uint8_t* text = p + 2;
            int32_t target = 0;
            for (int i = 0; i < n; i++)
                target = target * 10 + (text[i] - '0');
            if (renumberOffset) {
                char buffer[16];
                snprintf(buffer, sizeof(buffer), "%ld", static_cast<long>(renumbered(target, renumberOffset, renumberLow, renumberHigh)));
                putText(l, buffer);
            } else {
                for (int i = 0; i < n; i++)
                    put(l, static_cast<char>(text[i]));
            }
            p += 2 + n;
            break;
        }
        case SRC_LABEL: {
            int n = sourceTextLength(p);
            writeCased(l, reinterpret_cast<const char*>(p + 2), n, st.labels, false);
            p += 2 + n;
            break;
        }
        case SRC_TEXT: {
            int n = sourceTextLength(p);
            writeCased(l, reinterpret_cast<const char*>(p + 2), n, st.expressions, false);
            p += 2 + n;
            break;
        }
        case SRC_COMMENT: {
            int n = sourceTextLength(p);
            const char* text = reinterpret_cast<const char*>(p + 2);
            p += 2 + n;
            if (afterRem) {
                for (int i = 0; i < n; i++)
                    put(l, text[i]);
                break;
            }
            if (n == 1 && text[0] == ':') {
                putText(l, "!:");
            } else {
                bool atColumn = st.commentColumn > 0 && statementSeen;
                if (atColumn) {
                    while (l.out > l.base && l.out[-1] == ' ')
                        l.out--;
                    int column = static_cast<int>(l.out - (l.base + l.rowStart));
                    putBlanks(l, maxOf(1, st.commentColumn - 1 - column));   // "!" in that column, counted from 1
                }
                if (defEndMark) {
                    put(l, '`');   // the FNEND
                    defEndMark = false;
                }
                put(l, '!');
                int i = 0;
                if (i < n && text[i] == ' ') {
                    put(l, ' ');
                    while (i < n && text[i] == ' ')
                        i++;
                }
                int style = (n - i > 0 && text[i] == '.') ? static_cast<int>(STYLE_CLEAR) : st.comments;
                writeCased(l, text + i, n - i, style, atColumn && style == STYLE_MIXED);
            }
            if (*p == 10) {
                p++;
                // With count rows, the rest of the screen row counts as listed.
                int column = static_cast<int>(l.out - (l.base + l.rowStart));
                if (consoleWidth > 0 && column % consoleWidth)
                    rowFill += consoleWidth - column % consoleWidth;
                put(l, '\r');
                put(l, '\n');
                l.rowStart = static_cast<int>(l.out - l.base);
                if (indenting && closesStructure(p))
                    listLevel = static_cast<int16_t>(maxOf(0, listLevel - step));
                putBlanks(l, optionSet[15] ? static_cast<int>(CONTINUATION_INDENT) : listLevel + CONTINUATION_INDENT);
                while (*p == ' ')
                    p++;
                rowStart = false;
            }
            break;
        }
        case SRC_INDENT:
            if (!indenting)
                listLevel = static_cast<int16_t>(p[1] + labelOffset);
            p += 2;
            break;
        default:
            if (b < 8)
                return -ERR_LISTING_OVERFLOW;
            // A first statement of one name before ":" keeps a blank there,
            // or it would read back as the line's label.
            if (b == ':' && !labelOffset && isOneName(firstStatement, l.out))
                put(l, ' ');
            put(l, static_cast<char>(b));
            if (b == ':' && labelOffset && p == source + 5 + labelOffset)
                put(l, ' ');
            p++;
            break;
        }
    }
    if (indenting) {
        listLevel = static_cast<int16_t>(maxOf(0, listLevel - ifSteps * step));
        if (blockOpens)
            listLevel = static_cast<int16_t>(listLevel + step);
    }
    if (defEndMark)
        put(l, '`');   // the FNEND
    put(l, '\r');
    put(l, '\n');
    if (l.overflow || !ended)
        return -ERR_LISTING_OVERFLOW;
    *l.out++ = 0;
    return static_cast<int>(l.out - output) + (countRows ? rowFill : 0);
}

// ---- labels -------------------------------------------------------------------

bool getLineLabel(pcb* program, int lineIndex, const uint8_t** text, int* length)
{
    const uint8_t* source = program->lineptr[lineIndex].source;
    if (!source || source[6] != SRC_LABEL)
        return false;
    *length = source[7];
    *text = source + 8;
    return true;
}

int findLabel(pcb* program, int mode, int lineIndex, const char* text, int length)
{
    if (mode == 1) {
        const uint8_t* label;
        int n;
        return getLineLabel(program, lineIndex, &label, &n) ? 0 : -1;
    }
    for (int16_t i = program->firstLine; i >= 0; i = program->lineptr[i].next) {
        const uint8_t* label;
        int n;
        if (getLineLabel(program, i, &label, &n) && n == length && strncasecmp(reinterpret_cast<const char*>(label), text, n) == 0)
            return i;
    }
    return -1;
}

int checkDuplicateLabels()
{
    pcb* program = t.curpcb;
    int result = 0;
    for (int16_t i = program->firstLine; i >= 0; i = program->lineptr[i].next) {
        const uint8_t* label;
        int n;
        if (!getLineLabel(program, i, &label, &n))
            continue;
        for (int16_t j = program->firstLine; j != i && j >= 0; j = program->lineptr[j].next) {
            const uint8_t* other;
            int m;
            if (getLineLabel(program, j, &other, &m) && m == n && memcmp(label, other, n) == 0) {
                result = -ERR_DUPLICATE_LABEL;
                break;
            }
        }
    }
    return result;
}

// scanner.cpp - cuts a source line into normalised pieces: one statement
// word, one operand list or one expression at a time.
#include <cctype>
#include <cstring>

#include "compiler/work.h"
#include "core/errors.h"

static bool startsWithWordAndBlank(const char* s, const char* word)
{
    size_t n = strlen(word);
    return strncasecmp(s, word, n) == 0 && s[n] == ' ';
}

// "%" is an operator too: without it "A % B" written with blanks would be cut
// at the blank before the operator.
static bool isOperatorChar(int c)
{
    return c && strchr("=<>&|*\\/+-^~%", c);
}

static const char* skipSpaces(const char* s)
{
    while (*s == ' ')
        s++;
    return s;
}

// Writes "NOT " for every NOT that opens an operand.
static const char* copyLeadingNots(const char* s, char** o)
{
    while (startsWithWordAndBlank(s, "NOT")) {
        memcpy(*o, "NOT ", 4);
        *o += 4;
        s = skipSpaces(s + 3);
    }
    return s;
}

const char* findComment(const char* text)
{
    char quote = 0;
    for (const char* p = text; *p; p++) {
        if (quote) {
            if (*p == quote)
                quote = 0;
        } else if (*p == '"' || *p == '\'') {
            quote = *p;
        } else if (*p == '!') {
            return p;
        }
    }
    return nullptr;
}

int scanStatement(const char* source, char* out, int flag)
{
    const bool inPlace = out == source;
    const bool remStatement = strncasecmp(source, "REM", 3) == 0;
    const char* s = skipSpaces(source);
    char* o = out;
    s = copyLeadingNots(s, &o);
    char quote = 0;
    int depth = 0;
    while (*s) {
        char c = *s;
        if (quote) {
            *o++ = c;
            s++;
            if (c == quote) {
                if (*s == quote)
                    *o++ = *s++;   // a doubled quote stands for one and keeps the quote open
                else
                    quote = 0;
            }
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
            *o++ = c;
            s++;
            continue;
        }
        if (!flag && c == '(') {
            depth++;
        } else if (!flag && c == ')') {
            if (--depth < 0) {
                // The closing parenthesis of a call whose argument is scanned in place.
                if (inPlace && o == s) {
                    depth = 0;
                    break;
                }
                return -ERR_UNBALANCED_PARENTHESES;
            }
        }
        if (c == '!' || startsWithWordAndBlank(s, "ELSE"))
            break;
        if (depth == 0 && (c == ',' || c == ';' || (c == ':' && s[1] != '=')))
            break;
        if (c != ' ') {
            *o++ = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
            s++;
            continue;
        }
        // A run of blanks.
        if (remStatement && s == source + 3)
            break;
        char before = s > source ? s[-1] : 0;
        const char* r = skipSpaces(s);
        char n = *r;
        if (isOperatorChar(before) || (n && strchr(",;!)", n)) || n == 0 || (n == ':' && r[1] != '=')
            || startsWithWordAndBlank(r, "ELSE") || (o - out == 3 && strncmp(out, "MAT", 3) == 0)) {
            *o++ = ' ';
            s = r;
            continue;
        }
        if (isOperatorChar(n) || n == '(' || (n == ':' && r[1] == '=')) {
            *o++ = ' ';
            s = r;
            if (n == '(')
                continue;
            *o++ = *r++;
            // A doubled "*" is one operator: splitting it would leave "* *".
            if (n == '*' && *r == '*')
                *o++ = *r++;
            while (*r && strchr("=<>&|", *r))
                *o++ = *r++;
            *o++ = ' ';
            s = skipSpaces(r);
            continue;
        }
        if (startsWithWordAndBlank(r, "AND") || startsWithWordAndBlank(r, "OR")) {
            const char* word = (r[0] == 'A' || r[0] == 'a') ? " AND " : " OR ";
            size_t length = strlen(word);
            memcpy(o, word, length);
            o += length;
            s = skipSpaces(r + length - 2);
            s = copyLeadingNots(s, &o);
            continue;
        }
        if (depth == 0) {
            s = r;
            break;
        }
        *o++ = ' ';
        s = r;
    }
    if (quote)
        return -ERR_OPEN_QUOTE;
    if (depth != 0)
        return -ERR_UNBALANCED_PARENTHESES;
    if (o != s)
        *o = 0;
    return static_cast<int>(s - source);
}

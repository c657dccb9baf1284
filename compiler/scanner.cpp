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

// The output of one scan and its room; a piece that does not fit is an
// expression too complex, never written past the buffer.
struct ScanOutput {
    char* start;
    char* at;
    char* limit;   // the last byte, kept for the closing NUL

    bool put(char c)
    {
        if (at >= limit)
            return false;
        *at++ = c;
        return true;
    }
    bool put(const char* text, size_t length)
    {
        if (length > static_cast<size_t>(limit - at))
            return false;
        memcpy(at, text, length);
        at += length;
        return true;
    }
};

// Writes "NOT " for every NOT that opens an operand; false when it does not fit.
static bool copyLeadingNots(const char** source, ScanOutput* o)
{
    const char* s = *source;
    while (startsWithWordAndBlank(s, "NOT")) {
        if (!o->put("NOT ", 4))
            return false;
        s = skipSpaces(s + 3);
    }
    *source = s;
    return true;
}

const char* findComment(const char* text)
{
    char quote = 0;
    for (const char* p = text; *p; p++) {
        if (!quotedCharacter(quote, *p) && *p == '!')
            return p;
    }
    return nullptr;
}

int scanStatement(const char* source, char* out, int flag, int outSize)
{
    if (outSize < 1)
        return -ERR_EXPRESSION_TOO_COMPLEX;
    const bool inPlace = out == source;
    const bool remStatement = strncasecmp(source, "REM", 3) == 0;
    const char* s = skipSpaces(source);
    ScanOutput o{out, out, out + outSize - 1};
    if (!copyLeadingNots(&s, &o))
        return -ERR_EXPRESSION_TOO_COMPLEX;
    char quote = 0;
    int depth = 0;
    while (*s) {
        char c = *s;
        if (quote) {
            if (!o.put(c))
                return -ERR_EXPRESSION_TOO_COMPLEX;
            s++;
            if (c == quote) {
                if (*s == quote) {
                    // a doubled quote stands for one and keeps the quote open
                    if (!o.put(*s++))
                        return -ERR_EXPRESSION_TOO_COMPLEX;
                } else {
                    quote = 0;
                }
            }
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
            if (!o.put(c))
                return -ERR_EXPRESSION_TOO_COMPLEX;
            s++;
            continue;
        }
        if (!flag && c == '(') {
            depth++;
        } else if (!flag && c == ')') {
            if (--depth < 0) {
                // The closing parenthesis of a call whose argument is scanned in place.
                if (inPlace && o.at == s) {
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
            if (!o.put(static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c)))
                return -ERR_EXPRESSION_TOO_COMPLEX;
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
            || startsWithWordAndBlank(r, "ELSE") || (o.at - out == 3 && strncmp(out, "MAT", 3) == 0)) {
            if (!o.put(' '))
                return -ERR_EXPRESSION_TOO_COMPLEX;
            s = r;
            continue;
        }
        if (isOperatorChar(n) || n == '(' || (n == ':' && r[1] == '=')) {
            if (!o.put(' '))
                return -ERR_EXPRESSION_TOO_COMPLEX;
            s = r;
            if (n == '(')
                continue;
            if (!o.put(*r++))
                return -ERR_EXPRESSION_TOO_COMPLEX;
            // A doubled "*" is one operator: splitting it would leave "* *".
            if (n == '*' && *r == '*' && !o.put(*r++))
                return -ERR_EXPRESSION_TOO_COMPLEX;
            while (*r && strchr("=<>&|", *r))
                if (!o.put(*r++))
                    return -ERR_EXPRESSION_TOO_COMPLEX;
            if (!o.put(' '))
                return -ERR_EXPRESSION_TOO_COMPLEX;
            s = skipSpaces(r);
            continue;
        }
        if (startsWithWordAndBlank(r, "AND") || startsWithWordAndBlank(r, "OR")) {
            const char* word = (r[0] == 'A' || r[0] == 'a') ? " AND " : " OR ";
            size_t length = strlen(word);
            if (!o.put(word, length))
                return -ERR_EXPRESSION_TOO_COMPLEX;
            s = skipSpaces(r + length - 2);
            if (!copyLeadingNots(&s, &o))
                return -ERR_EXPRESSION_TOO_COMPLEX;
            continue;
        }
        if (depth == 0) {
            s = r;
            break;
        }
        if (!o.put(' '))
            return -ERR_EXPRESSION_TOO_COMPLEX;
        s = r;
    }
    if (quote)
        return -ERR_OPEN_QUOTE;
    if (depth != 0)
        return -ERR_UNBALANCED_PARENTHESES;
    if (o.at != s)
        *o.at = 0;
    return static_cast<int>(s - source);
}

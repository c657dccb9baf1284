// formcomp.cpp - the FORM compiler: turns the text of a FORM into the
// compiled record that the record conversions and PRINT walk.
//
// Compiled FORM record:
//   offset  width  field
//    0      1      code length: the number of bytes that follow
//    1      1      n, the variables the FORM reads widths or counts from
//    2      2n     their dictionary indexes, in order of use (little-endian)
//    ...    1      0 (only when n > 0)
//    ...    1      0x5E: the FORM statement token with the end-of-clause bits
//    ...    1      0x40 filler
//    ...    ...    items
//    ...    1      0, the end of the items
// Item: code in the low six bits; top bits: 0x40 once, 0x80 count byte,
// 0xC0 int16 count, 0x00 count from the next variable; then the item's
// operands (see compileItem).
#include <cctype>
#include <cstring>

#include "compiler/linework.h"
#include "compiler/objcode.h"
#include "compiler/stmtcodes.h"
#include "core/basic.h"
#include "core/dictentry.h"
#include "core/errors.h"
#include "core/scanning.h"

#define FORM_ITEM_LIMIT 250
#define FORM_MAX_VARIABLES 60
#define FORM_NUMBER_LIMIT 32767

enum : uint8_t {
    FI_POS = 1, FI_X = 2, FI_SKIP = 3, FI_GROUP = 4, FI_GROUP_END = 5, FI_PIC = 6, FI_LITERAL = 7, FI_V = 8,
    FI_C = 9, FI_CC = 10, FI_CR = 11, FI_GF = 14, FI_BH = 23, FI_B = 21, FI_BL = 22, FI_L = 24, FI_D = 25,
    FI_S = 26, FI_DT = 28, FI_DL = 30, FI_FILLER = 31,
};

const FormItemWord formItemTable[] = {
    {"POS ", 1, 0}, {"SKIP", 3, 0}, {"X", 2, 0}, {"'", 7, 0}, {"\"", 7, 0}, {"PIC(", 6, 0}, {"V ", 8, 0},
    {"C ", 9, 0}, {"CC ", 10, 0}, {"CR ", 11, 0}, {"N ", 17, 0}, {"ZD ", 20, 0}, {"PD ", 19, 0}, {"G ", 18, 0},
    {"NZ ", 16, 0}, {"GZ ", 15, 0}, {"GF ", 14, 0}, {"DT", 28, 0}, {"DH", 29, 0}, {"DL", 30, 0}, {"D", 25, 1},
    {"S", 26, 1}, {"L", 24, 1}, {"B ", 21, 0}, {"BL ", 22, 0}, {"BH ", 23, 0}, {"C", 9, 1}, {"V", 8, 1},
    {"(", 4, 0}, {")", 5, 0},
};
const int formItemTableSize = static_cast<int>(sizeof formItemTable / sizeof formItemTable[0]);

struct FormState {
    char* text;
    const char* p;
    bool create;
    int16_t variables[FORM_MAX_VARIABLES];
    int variableCount;
};

static bool endsItem(const char* s)
{
    s = skipBlanks(s);
    return *s == 0 || *s == ',' || *s == ')';
}

// The value of the next length characters: a number, or -1 for a variable
// (appended to the FORM's list); -2 a variable that does not exist, -3 an
// empty text or a bad number, -4 a bad character in a name.
static int parseFormNumber(FormState& f, const char* s, int length)
{
    while (length > 0 && *s == ' ') {
        s++;
        length--;
    }
    while (length > 0 && s[length - 1] == ' ')
        length--;
    if (length == 0)
        return -3;
    if (isdigit(static_cast<unsigned char>(*s))) {
        long value = 0;
        for (int i = 0; i < length; i++) {
            if (s[i] == ' ')
                continue;
            if (!isdigit(static_cast<unsigned char>(s[i])))
                return -3;
            if (value >= 3277)
                return -3;
            value = value * 10 + (s[i] - '0');
        }
        // Refused above the int16 range rather than wrapped.
        return value > FORM_NUMBER_LIMIT ? -3 : static_cast<int>(value);
    }
    if (!isalpha(static_cast<unsigned char>(*s)) && *s != '_')
        return -4;
    for (int i = 1; i < length; i++)
        if (!isalnum(static_cast<unsigned char>(s[i])) && s[i] != '_')
            return -4;
    if (length > MAX_NAME_LENGTH)
        return -4;
    int index;
    dictEntry* entry;
    if (!findDictEntry(true, reinterpret_cast<const uint8_t*>(s), length, 0, 0, nullptr, 0, &index, &entry)) {
        if (!f.create)
            return -2;
        entry = newPendingEntry(DICT_ENTRY_HEADER, reinterpret_cast<const uint8_t*>(s), length, &index);
        if (!entry)
            return -2;
    }
    if (f.variableCount == FORM_MAX_VARIABLES)
        return -3;
    f.variables[f.variableCount++] = static_cast<int16_t>(index);
    return -1;
}

// Length of the text up to one of the stop characters (or the end).
static int spanTo(const char* s, const char* stops)
{
    int n = 0;
    while (s[n] && !strchr(stops, s[n]))
        n++;
    return n;
}

// Length of a width or count text: up to one of the stop characters, or
// to a blank that is followed by the next item's word (a missing ",").
static int spanWidth(const char* s, const char* stops)
{
    int n = 0;
    while (s[n] && !strchr(stops, s[n])) {
        if (s[n] == ' ' && n > 0) {
            const char* next = skipBlanks(s + n);
            if (*next && !strchr(stops, *next) && !isdigit(static_cast<unsigned char>(*next)))
                break;
        }
        n++;
    }
    return n;
}

// A FORM number error: 1100 when the text stops at ":" (the FORM shares its
// line with another statement), else 1070.
static int numberError(const char* s)
{
    return strchr(s, ':') ? ERR_MUST_STAND_ALONE : ERR_BAD_FORM_NUMBER;
}

int compileForm(char* text, uint8_t* output, int capacity, bool createVariables)
{
    // Upper-case outside quotes.
    char quote = 0;
    for (char* c = text; *c; c++) {
        if (!quotedCharacter(quote, *c))
            *c = static_cast<char>(toupper(static_cast<unsigned char>(*c)));
    }
    if (strncmp(text, "FORM ", 5) != 0)
        return -5;
    FormState f{text, skipBlanks(text + 5), createVariables, {}, 0};
    uint8_t items[FORM_ITEM_LIMIT + 8];
    int n = 0;
    bool groupOpen = false;
    bool dataItem = false;
    int repeatForm = 0x40;
    int repeatValue = 0;
    bool repeatGiven = false;
    const char* s = f.p;
    auto bad = [&](const char* at) { return -static_cast<int>(at - text); };
    auto room = [&](int bytes) { return n + bytes <= FORM_ITEM_LIMIT; };
    while (*s) {
        const char* itemStart = s;
        const FormItemWord* item = nullptr;
        for (const FormItemWord& w : formItemTable) {
            size_t len = strlen(w.word);
            if (strncmp(s, w.word, len) != 0)
                continue;
            if (w.alone && !endsItem(s + len))
                continue;
            if (w.code != FI_PIC && w.code != FI_LITERAL && *skipBlanks(s + len - (w.word[len - 1] == ' ' ? 1 : 0)) == '*')
                continue;   // a repeat count, not an item
            // Letters directly followed by more letters are another word.
            if (w.word[len - 1] != ' ' && isalpha(static_cast<unsigned char>(w.word[len - 1]))
                && isalpha(static_cast<unsigned char>(s[len])) && w.code != FI_SKIP)
                continue;
            item = &w;
            break;
        }
        if (!item) {
            // A repeat count (a number or a variable) followed by "*".
            int length = spanTo(s, "*,)");
            if (s[length] != '*' || repeatGiven)
                return bad(s);
            int value = parseFormNumber(f, s, length);
            if (value < -1)
                return numberError(s);
            if (value == -1) {
                repeatForm = 0x00;
            } else {
                repeatForm = value > 255 ? 0xC0 : 0x80;
                repeatValue = value;
            }
            repeatGiven = true;
            s = skipBlanks(s + length + 1);
            continue;
        }
        int code = item->code;
        s += strlen(item->word);
        if (!room(8))
            return ERR_EXPRESSION_TOO_COMPLEX;
        if (code == FI_POS || code == FI_X || code == FI_SKIP) {
            if (repeatGiven)
                return bad(itemStart);
            int length = spanTo(s, ",)");
            int value = parseFormNumber(f, s, length);
            if (value == -3 && code != FI_POS && *skipBlanks(s) == 0)
                value = 1;   // X and SKIP alone move by one
            if (value < -1)
                return numberError(s);
            s += length;
            if (value == -1) {
                items[n++] = static_cast<uint8_t>(code);
            } else if (value > 255) {
                items[n++] = static_cast<uint8_t>(code | 0xC0);
                storeShort(items + n, value);
                n += 2;
            } else {
                items[n++] = static_cast<uint8_t>(code | 0x80);
                items[n++] = static_cast<uint8_t>(value);
            }
        } else {
            items[n++] = static_cast<uint8_t>(code | repeatForm);
            if (repeatForm == 0x80) {
                items[n++] = static_cast<uint8_t>(repeatValue);
            } else if (repeatForm == 0xC0) {
                storeShort(items + n, repeatValue);
                n += 2;
            }
            switch (code) {
            case FI_GROUP:
                if (groupOpen)
                    return bad(itemStart);
                groupOpen = true;
                break;
            case FI_GROUP_END:
                if (!groupOpen)
                    return bad(itemStart);
                groupOpen = false;
                break;
            case FI_LITERAL: {
                char q = itemStart[0];
                const char* close = strchr(s, q);
                if (!close)
                    return bad(itemStart);
                int length = static_cast<int>(close - s);
                if (length > 255 || !room(length + 1))
                    return ERR_EXPRESSION_TOO_COMPLEX;
                items[n++] = static_cast<uint8_t>(length);
                memcpy(items + n, s, length);
                n += length;
                s = close + 1;
                break;
            }
            case FI_PIC: {
                const char* close = strchr(s, ')');
                if (!close)
                    return bad(itemStart);
                // A "(" inside the picture is closed by a second ")".
                int opened = 0;
                for (const char* c = s; c < close; c++)
                    opened += *c == '(';
                for (; opened > 0 && close; opened--)
                    close = strchr(close + 1, ')');
                if (!close)
                    return bad(itemStart);
                int length = static_cast<int>(close - s);
                int whole = 0, decimals = 0, carets = 0;
                bool point = false, afterExponent = false;
                for (int i = 0; i < length; i++) {
                    char c = s[i];
                    if (c == '^') {
                        carets++;
                        continue;
                    }
                    bool digit = strchr("#$(*+-Z", c) != nullptr;
                    if (carets && digit)
                        afterExponent = true;
                    if (c == '.') {
                        point = true;
                    } else if (digit) {
                        bool trailingSign = (c == '+' || c == '-') && i == length - 1 && i > 0 && s[i - 1] != c;
                        if (point && !trailingSign)
                            decimals++;
                        else if (!point)
                            whole++;
                    }
                }
                if (!room(length + 2))
                    return ERR_EXPRESSION_TOO_COMPLEX;
                if (carets) {
                    // The width shares its byte with the exponent mark: at most 127.
                    if (carets < 3 || carets > 5 || afterExponent || whole > 15 || decimals > 15 || length > 127)
                        return bad(itemStart);
                    items[n++] = static_cast<uint8_t>(length | 0x80);
                    items[n++] = static_cast<uint8_t>(whole * 16 + decimals);
                } else {
                    // 128 to 255 set the top bit too; a picture without "^" is never
                    // read as one with an exponent.
                    items[n++] = static_cast<uint8_t>(length);
                    items[n++] = static_cast<uint8_t>(decimals);
                }
                memcpy(items + n, s, length);
                n += length;
                s = close + 1;
                dataItem = true;
                break;
            }
            case FI_V: case FI_C: case FI_CC: case FI_CR: {
                int width = 0;
                if (!endsItem(s)) {
                    int length = spanWidth(s, ",)");
                    width = parseFormNumber(f, s, length);
                    if (width < -1)
                        return numberError(s);
                    s += length;
                }
                storeShort(items + n, width);
                n += 2;
                dataItem = true;
                break;
            }
            case FI_DT: case FI_DT + 1: case FI_DL: {
                int width = 3;
                if (!endsItem(s)) {
                    int length = spanTo(s, ",)");
                    width = parseFormNumber(f, s, length);
                    if (width < 0)
                        return width == -1 ? bad(itemStart) : numberError(s);
                    s += length;
                }
                if (width != 3 && width != 4)
                    return bad(itemStart);
                items[n++] = static_cast<uint8_t>(width);
                dataItem = true;
                break;
            }
            case FI_L: case FI_D: case FI_S:
                dataItem = true;
                break;
            default: {
                // GF, GZ, NZ, N, G, PD, ZD, B, BL, BH: width and decimals.
                int length = spanWidth(s, ",.)");
                int width = parseFormNumber(f, s, length);
                if (width < -1)
                    return numberError(s);
                s += length;
                int decimals = 0;
                if (*s == '.') {
                    s++;
                    length = spanTo(s, ",)");
                    decimals = parseFormNumber(f, s, length);
                    if (decimals < -1)
                        return numberError(s);
                    if (code == FI_GF)
                        return bad(itemStart);
                    s += length;
                }
                int widthLimit = (code >= FI_B && code <= FI_BH) ? 4 : 126;
                if (width > widthLimit || decimals > 126)
                    return bad(itemStart);
                items[n++] = static_cast<uint8_t>(width < 0 ? 255 : width);
                items[n++] = static_cast<uint8_t>(decimals < 0 ? 255 : decimals);
                dataItem = true;
                break;
            }
            }
            repeatForm = 0x40;
            repeatGiven = false;
        }
        if (n > FORM_ITEM_LIMIT)
            return ERR_EXPRESSION_TOO_COMPLEX;
        s = skipBlanks(s);
        if (code == FI_GROUP)
            continue;   // the group's first item follows without a ","
        if (*s == ',') {
            s = skipBlanks(s + 1);
            if (!*s)
                return bad(s);
        } else if (*s && *s != ')') {
            return bad(s);
        }
    }
    if (repeatGiven)
        return bad(s);
    if (groupOpen)
        return ERR_UNBALANCED_PARENTHESES;
    if (!dataItem)
        items[n++] = FI_FILLER | 0x40;
    items[n++] = 0;
    int codeLength = 1 + 2 * f.variableCount + (f.variableCount ? 1 : 0) + 2 + n;
    if (capacity < n + 2 * f.variableCount + 11 || codeLength >= 256)
        return ERR_EXPRESSION_TOO_COMPLEX;
    int k = 0;
    output[k++] = static_cast<uint8_t>(codeLength);
    output[k++] = static_cast<uint8_t>(f.variableCount);
    for (int i = 0; i < f.variableCount; i++) {
        storeShort(output + k, f.variables[i]);
        k += 2;
    }
    if (f.variableCount)
        output[k++] = 0;
    output[k++] = ST_FORM | PTR_END;
    output[k++] = 0x40;
    memcpy(output + k, items, n);
    if (f.variableCount && createVariables)
        lineState.lineFlags |= LF_OPERAND;
    return 0;
}

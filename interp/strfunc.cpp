// strfunc.cpp - the computations of the string built-in functions, the
// reserved ENV$ names and the program's ENV$ table.
#include "interp/strfunc.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "compiler/pcb.h"
#include "compiler/statement.h"
#include "core/basic.h"
#include "core/common.h"
#include "core/config.h"
#include "core/dictentry.h"
#include "core/errors.h"
#include "core/platform/platform.h"
#include "core/scanning.h"
#include "core/utils.h"
#include "core/zvalloc.h"
#include "files/fileos.h"
#include "files/printchannel.h"
#include "files/qkname.h"
#include "files/qkuser.h"
#include "files/ufcb.h"
#include "interp/conditions.h"
#include "interp/numfunc.h"
#include "interp/printers.h"
#include "interp/run.h"
#include "link/fieldformat.h"
#include "link/fieldsconfig.h"
#include "link/keycodes.h"
#include "link/keyrequests.h"
#include "link/remote.h"

// Copies n bytes to out when they fit; answers n.
static int32_t result(const char* bytes, int32_t n, char* out, int32_t room)
{
    // Nothing is copied when the result does not fit, so out never gets a cut-off piece. memmove
    // allows bytes and out to overlap.
    if (n <= room && n > 0)
        memmove(out, bytes, n);
    // The full length comes back even when the copy was skipped; a caller sees an answer above
    // room and knows that out was not filled.
    return n;
}

// A count argument of RPT$, LPAD$ and RPAD$: the number plus 1e-6,
// truncated toward zero, kept within what a result can be.
static int64_t countArgument(double x)
{
    // The small addition lifts a count that arithmetic left just short: 2.9999999 becomes 3, while
    // 2.9 still gives 2.
    double c = trunc(x + 1e-6);
    // Written as a negation so that NaN, which fails every comparison, also ends up as 0 along
    // with zero and negative counts.
    if (!(c > 0))
        return 0;
    // The cap keeps the cast in range and lets rptFunction multiply by a 32-bit length without
    // overflowing 64 bits.
    return c > 1e9 ? 1000000000 : static_cast<int64_t>(c);
}

// The pad character as 0 to 255, a space when the argument was not given, -1 for an empty
// argument, or minus an error for more than one character. trimFunction and padFunction take a
// negative pad as "leave the text as it is".
int padCharacter(bool present, const char* bytes, int32_t length)
{
    if (!present)
        return ' ';
    if (length > 1)
        return -ERR_BAD_CHARACTER_ARGUMENT;
    if (length == 0)
        return -1;
    // The cast keeps bytes from 0x80 up positive; as a signed char they would look like one of the
    // negative answers.
    return static_cast<uint8_t>(bytes[0]);
}

// Strips the front unless the code is SF_RTRM and the back unless it is SF_LTRM, so any other code
// strips both. With pad 'x', "xxabx" gives "abx" for SF_LTRM and "xxab" for SF_RTRM.
int32_t trimFunction(int code, const char* text, int32_t textLength, int pad, char* out, int32_t room)
{
    int32_t first = 0, end = textLength;
    if (pad >= 0) {
        if (code != SF_RTRM)
            while (first < end && static_cast<uint8_t>(text[first]) == pad)
                first++;
        // The test against first stops this loop on a text made up of pad characters alone; the
        // first loop may already have moved first up to end, and the length is then 0.
        if (code != SF_LTRM)
            while (end > first && static_cast<uint8_t>(text[end - 1]) == pad)
                end--;
    }
    return result(text + first, end - first, out, room);
}

static const char hexDigits[] = "0123456789ABCDEF";

int32_t hexFunction(const char* text, int32_t textLength, char* out, int32_t room)
{
    // Doubled in 64 bits, so that a long text is caught by the limit below and does not overflow.
    int64_t length = 2 * static_cast<int64_t>(textLength);
    if (length > MAX_STRING_RESULT)
        return -ERR_RESULT_TOO_LONG;
    if (length <= room)
        for (int32_t i = 0; i < textLength; i++) {
            uint8_t c = static_cast<uint8_t>(text[i]);
            // High half first: the byte 0x4A is written as "4A".
            out[2 * i] = hexDigits[c >> 4];
            out[2 * i + 1] = hexDigits[c & 15];
        }
    return static_cast<int32_t>(length);
}

static int upperHexValue(char c)
{
    // strchr also finds the terminating NUL, which would give the value 16, so a zero byte is
    // ruled out first. Lower-case digits are not in the table and give -1.
    const char* p = c ? strchr(hexDigits, c) : nullptr;
    return p ? static_cast<int>(p - hexDigits) : -1;
}

int32_t unhexFunction(const char* text, int32_t textLength, char* out, int32_t room)
{
    // Trailing spaces are dropped before the length is tested, so a padded value still counts as
    // whole pairs.
    while (textLength > 0 && text[textLength - 1] == ' ')
        textLength--;
    if (textLength % 2)
        return -ERR_BAD_CHARACTER_ARGUMENT;
    // The digits are checked even when the result does not fit, so an invalid text gives its error
    // whatever the room. After an error out may already hold the bytes decoded before the bad
    // pair.
    for (int32_t i = 0; i < textLength; i += 2) {
        int high = upperHexValue(text[i]), low = upperHexValue(text[i + 1]);
        if (high < 0 || low < 0)
            return -ERR_BAD_CHARACTER_ARGUMENT;
        // "4A" gives 4 * 16 + 10 = 74.
        if (textLength / 2 <= room)
            out[i / 2] = static_cast<char>(high * 16 + low);
    }
    return textLength / 2;
}

int32_t uprcFunction(const char* text, int32_t textLength, char* out, int32_t room)
{
    if (textLength <= room)
        for (int32_t i = 0; i < textLength; i++)
            out[i] = static_cast<char>(asciiUpper(text[i]));
    return textLength;
}

int32_t lwrcFunction(const char* text, int32_t textLength, char* out, int32_t room)
{
    if (textLength <= room)
        for (int32_t i = 0; i < textLength; i++)
            out[i] = static_cast<char>(asciiLower(text[i]));
    return textLength;
}

int chrFunction(double x)
{
    int32_t v = 0;
    // Only NaN differs from itself, and it leaves v at 0. Other values are held to the int32
    // limits first, because casting a double outside them is undefined.
    if (x == x)
        v = x >= 2147483647.0 ? INT32_MAX : x <= -2147483648.0 ? INT32_MIN : static_cast<int32_t>(x);
    // Just the low eight bits count: 321 gives 65 and -1 gives 255.
    uint8_t c = static_cast<uint8_t>(v);
    if (!collateAlternate)
        return c;
    // With the alternate collating sequence the table is searched backwards: the answer is the
    // first position whose entry is c, or 0 when no entry matches.
    for (int i = 0; i < 256; i++)
        if (alternateCollatingTable[i] == c)
            return i;
    return 0;
}

int32_t rptFunction(const char* text, int32_t textLength, double count, char* out, int32_t room)
{
    int64_t times = countArgument(count);
    // The count is at most 1e9, so this product cannot overflow before it is compared with the
    // limit.
    int64_t length = times * textLength;
    if (length > MAX_STRING_RESULT)
        return -ERR_RESULT_TOO_LONG;
    if (length <= room)
        for (int64_t i = 0; i < times; i++)
            memcpy(out + i * textLength, text, textLength);
    return static_cast<int32_t>(length);
}

// Fills the text up to width, on the left for SF_LPAD and on the right for any other code. "ab"
// with width 5 and '*' has a fill of 3 and gives "***ab" or "ab***".
int32_t padFunction(int code, const char* text, int32_t textLength, double width, int pad, char* out, int32_t room)
{
    int64_t w = countArgument(width);
    // A width no greater than the text returns the text whole; padding never shortens it.
    if (pad < 0 || w <= textLength)
        return result(text, textLength, out, room);
    if (w > MAX_STRING_RESULT)
        return -ERR_RESULT_TOO_LONG;
    if (w <= room) {
        int64_t fill = w - textLength;
        if (code == SF_LPAD) {
            memset(out, pad, fill);
            memcpy(out + fill, text, textLength);
        } else {
            memcpy(out, text, textLength);
            memset(out + textLength, pad, fill);
        }
    }
    return static_cast<int32_t>(w);
}

// Replaces in one pass from left to right and does not look again at what it has put in. With from
// "aa" and to "b", "aaa" gives "ba"; with start 2 it gives "ab", because a match may not begin
// before start.
int32_t srepFunction(const char* text, int32_t textLength, int32_t start, const char* from, int32_t fromLength,
                     const char* to, int32_t toLength, char* out, int32_t room)
{
    int64_t length = 0;
    int32_t p = 0;
    int32_t first = start < 1 ? 0 : start - 1;
    while (p < textLength) {
        // An empty from never matches, so the text is copied unchanged and p still moves on at
        // each turn.
        if (fromLength > 0 && p >= first && p + fromLength <= textLength && memcmp(text + p, from, fromLength) == 0) {
            // A part that does not fit is skipped but still counted. From then on length is above
            // room, so nothing later is written either, and the answer tells the caller how much
            // room is needed.
            if (length + toLength <= room)
                memcpy(out + length, to, toLength);
            length += toLength;
            p += fromLength;
        } else {
            if (length < room)
                out[length] = text[p];
            length++;
            p++;
        }
        // Tested at each step, so length passes the limit by no more than one replacement before
        // the loop ends.
        if (length > MAX_STRING_RESULT)
            return -ERR_RESULT_TOO_LONG;
    }
    return static_cast<int32_t>(length);
}

// Replaces each byte from position start on by the table's byte at that value. A byte whose value
// lies beyond the table's end stays as it is, so a short table translates just the low values.
int32_t xlateFunction(const char* text, int32_t textLength, const char* table, int32_t tableLength, int32_t start,
                      char* out, int32_t room)
{
    if (textLength > room)
        return textLength;
    int32_t first = start < 1 ? 0 : start - 1;
    for (int32_t i = 0; i < textLength; i++) {
        uint8_t c = static_cast<uint8_t>(text[i]);
        out[i] = i >= first && c < tableLength ? table[c] : text[i];
    }
    return textLength;
}

// Takes positions first to last, counted from 1 and both included, after pulling them inside the
// text. For "abcdef", 0 to 3 gives "abc" and 5 to 99 gives "ef"; a range with nothing left in it
// gives length 0.
int32_t substringFunction(const char* text, int32_t textLength, int32_t first, int32_t last, char* out, int32_t room)
{
    if (first < 1)
        first = 1;
    if (last > textLength)
        last = textLength;
    if (textLength < first || last < 1 || last < first)
        return 0;
    return result(text + first - 1, last - first + 1, out, room);
}

int32_t wsidText(int32_t wsid, char* out, int32_t room)
{
    char text[16];
    // At least two digits, three above 99: 7 gives "07" and 123 gives "123".
    int n = snprintf(text, sizeof text, "%0*d", wsid > 99 ? 3 : 2, wsid);
    return result(text, n, out, room);
}

int32_t sessionText(int32_t wsid, int32_t session, char* out, int32_t room)
{
    char text[32];
    // The session number follows the padded station number with nothing between them: 7 and 1 give
    // "071".
    int n = snprintf(text, sizeof text, "%0*d%d", wsid > 99 ? 3 : 2, wsid, session);
    return result(text, n, out, room);
}

const char* versionText()
{
    const char* release = getReleaseText();
    // The first eight characters are passed over; the length test keeps the pointer from going
    // past the end of a shorter text.
    return strlen(release) > 8 ? release + 8 : "";
}

const char* platformText()
{
    return serverPlatformText();
}

// Turns a key code into the bytes a program receives and returns their number. A nonzero low byte
// is an ordinary key of one byte, or of none if the next byte up is set too. A zero low byte means
// a function key, whose number stands above it and which gives two bytes.
int keyBytes(int32_t key, char* out)
{
    if ((key & 0xFF) != 0)
        return (key & 0xFF00) == 0 ? (out[0] = static_cast<char>(key), 1) : 0;
    int32_t k = key >> 8;
    // Replaced before it is stored, so lastFunctionKey also holds 0 for this code.
    if (k == 10000)
        k = 0;
    lastFunctionKey = k;
    // The byte order depends on the size. Key number 59 gives 59 and 0, while 300, which is 0x12C,
    // gives its high byte 1 and then 44.
    if (k < 256) {
        out[0] = static_cast<char>(k);
        out[1] = 0;
    } else {
        out[0] = static_cast<char>(k >> 8);
        out[1] = static_cast<char>(k);
    }
    return 2;
}

// With a count, reads up to that many keys, each with its own wait of seconds; without one, makes
// a single KEYBOARD_NEXT_KEY request. The count is in keys and the result in bytes, so function
// keys can make the result twice as long as the count.
int32_t kstatFunction(bool hasCount, int32_t count, int32_t seconds, char* out, int32_t room)
{
    int32_t n = 0;
    int32_t reads = hasCount ? count : 1;
    if (hasCount)
        remoteScreenThaw();
    for (int32_t i = 0; i < reads; i++) {
        int key = hasCount ? remoteKeyboard(KEYBOARD_WAIT_KEY, seconds) : remoteKeyboard(KEYBOARD_NEXT_KEY, 0);
        // A read that brings no key ends the loop, and the keys collected so far are still the
        // result.
        if (key == -1)
            break;
        // The attention key drops the keys already read: the flag is set for the rest of the
        // runtime and the caller gets an error in place of a length.
        if (key == KEY_ATTENTION) {
            programinputstate.attention = 1;
            return -ERR_INTERRUPTED;
        }
        char bytes[2];
        int k = keyBytes(key, bytes);
        // n goes on counting past room, so the caller learns the full length although the surplus
        // bytes are not stored.
        for (int j = 0; j < k; j++, n++)
            if (n < room)
                out[n] = bytes[j];
        if (n > MAX_STRING_RESULT)
            return -ERR_RESULT_TOO_LONG;
    }
    return n;
}

int32_t syserrText(int32_t error, char* out, int32_t room)
{
    // The runtime keeps the system's codes, not errno: their texts are its
    // own table's.
    const char* text = osErrorMessage(error);
    // Declared outside the block below because text may point at it until the copy at the end.
    char failed[64];
    if (!text) {
        snprintf(failed, sizeof failed, "FormatMessage failed %i.", error);
        text = failed;
    }
    return result(text, static_cast<int32_t>(strlen(text)), out, room);
}

// Room for the largest compiled FORM record.
#define COMPILED_FORM_CAPACITY 1024

// Compiles prefix followed by the n bytes of text as a FORM into compiled:
// 0, or minus the error (801 for text the FORM compiler refuses).
static int compileFormText(const char* prefix, const char* text, int32_t n, uint8_t* compiled)
{
    size_t p = strlen(prefix);
    // The text comes with a length and no NUL, so the joined source is built in a block of its own
    // with room for the terminator.
    char* source = static_cast<char*>(ZV_MALLOC(p + n + 1));
    if (!source)
        return -ERR_OUT_OF_MEMORY;
    memcpy(source, prefix, p);
    memcpy(source + p, text, n);
    source[p + n] = 0;
    int error = compileForm(source, compiled, COMPILED_FORM_CAPACITY, false);
    ZV_FREE(source);
    // A negative answer of the compiler stands for text it refused; a positive one is an error
    // code, passed on with its sign turned, and 0 stays 0.
    if (error < 0)
        return -ERR_FORM_TEXT;
    return -error;
}

int32_t cformFunction(const char* text, int32_t textLength, char* out, int32_t room)
{
    uint8_t compiled[COMPILED_FORM_CAPACITY];
    if (int error = compileFormText("", text, textLength, compiled))
        return error;
    // Byte 0 counts the bytes after it, so the record is one longer. The length has to be taken
    // before that byte is cleared on the next line.
    int32_t length = compiled[0] + 1;
    compiled[0] = 0;
    return result(reinterpret_cast<const char*>(compiled), length, out, room);
}

// The area STR$ writes its number in.
#define STR_FIELD_WIDTH 30

// Formats the number in a 30-character N field with the configured number of decimals, then cuts
// the leading spaces and the needless zeros at the end.
int32_t strFunction(double x, char* out, int32_t room)
{
    const FieldsConfig* settings = getFieldsConfig();
    uint8_t field[STR_FIELD_WIDTH];
    int n = numberToFieldText(FMT_N, field, &x, settings->rd, STR_FIELD_WIDTH, nullptr, settings, getInputState(), 0);
    if (n <= 0)
        return -ERR_CONVERSION;
    int start = 0;
    while (start < n && field[start] == ' ')
        start++;
    // A decimal point of 0 in the settings means none was set. The trimming must look for the same
    // character the formatting used.
    uint8_t point = settings->decimalPoint ? settings->decimalPoint : '.';
    // Zeros go only when there is a decimal point; otherwise 100 would become 1. "12.500" ends as
    // "12.5", and "12.000" loses its zeros and then the point, giving "12".
    if (memchr(field + start, point, n - start)) {
        while (n > start && field[n - 1] == '0')
            n--;
        if (n > start && field[n - 1] == point)
            n--;
    }
    return result(reinterpret_cast<const char*>(field + start), n - start, out, room);
}

// The next value of a FORM's variable list: the number in the program's
// variable, rounded; -1 when there is none.
static int formVariableValue(const uint8_t* compiled, int* used)
{
    // Byte 1 of the record is the number of variables; their dictionary indexes follow, two bytes
    // each with the low byte first, so 0x2C 0x01 is 300.
    int count = compiled[1];
    if (*used >= count || !t.curpcb)
        return -1;
    // The index is taken and used moved on before the entry is checked, so an unusable variable
    // still takes up its place in the list.
    int index = static_cast<int16_t>(compiled[2 + 2 * *used] | compiled[3 + 2 * *used] << 8);
    (*used)++;
    dictEntry* entry = t.curpcb->dictEntryAt(index);
    // Strings and arrays have no single number to give. The -1 fails the range test in
    // cnvrtFunction when it was meant as a width or decimals.
    if (!entry || entry->isString() || entry->isArray())
        return -1;
    return roundArgument(operandNumber(entry->dataPointer()));
}

// The item code of an opening group, and room for the widest field an item
// of a compiled FORM describes.
#define FORM_GROUP_CODE 4
#define FORM_FIELD_LIMIT 256

// Whether a number format's item holds its width and decimals.
static bool widthAndDecimals(int code)
{
    // The first test depends on the codes from FMT_GF to FMT_BH being consecutive, each with a
    // width byte and a decimals byte in its item.
    return (code >= FMT_GF && code <= FMT_BH) || code == FMT_GF_FIXED;
}

// Compiles the spec as a FORM, walks to its first real item, reads the width and decimals there
// and formats x with them. Later items of the spec are not looked at.
int32_t cnvrtFunction(const char* spec, int32_t specLength, double x, char* out, int32_t room)
{
    uint8_t compiled[COMPILED_FORM_CAPACITY];
    if (int error = compileFormText("FORM ", spec, specLength, compiled))
        return error;
    int variables = compiled[1];
    // Passes the length byte, the variable count, two bytes for each variable, one more byte if
    // there are variables, and two further bytes. The items begin at offset 4 without variables
    // and at offset 9 with two.
    const uint8_t* item = compiled + 2 + 2 * variables + (variables ? 1 : 0) + 2;
    const uint8_t* end = compiled + compiled[0] + 1;
    int used = 0;
    // An opening group is passed over to its first item. Repeat counts do not
    // matter here, but one read from a variable takes its place in the list.
    int code;
    do {
        if (item >= end)
            return -ERR_CONVERSION;
        // The top two bits tell how the repeat count is stored: 0x80 has one byte after the code,
        // 0xC0 two, 0x00 takes it from a variable and 0x40 has nothing to skip. The low six bits
        // are the item's code.
        int repeat = *item & 0xC0;
        code = *item++ & 0x3F;
        if (repeat == 0x80)
            item++;
        else if (repeat == 0xC0)
            item += 2;
        else if (repeat == 0x00)
            formVariableValue(compiled, &used);
    } while (code == FORM_GROUP_CODE);
    int width, decimals = 0;
    const char* picture = nullptr;
    if (code == FMT_PIC) {
        width = item[0];
        decimals = item[1];
        picture = reinterpret_cast<const char*>(item + 2);
    } else if (code == FMT_DT || code == FMT_DH || code == FMT_DL) {
        width = item[0];
    } else if (code == FMT_L || code == FMT_D || code == FMT_S) {
        width = 0;   // the format's own
    } else if (widthAndDecimals(code)) {
        // 255 marks a value held in a variable. The width has to be read before the decimals,
        // because both take the next entry of the same list.
        width = item[0] == 255 ? formVariableValue(compiled, &used) : item[0];
        decimals = item[1] == 255 ? formVariableValue(compiled, &used) : item[1];
    } else {
        return -ERR_CONVERSION;
    }
    uint8_t field[FORM_FIELD_LIMIT];
    // A variable can supply any number, or -1 when there is none, so the values are checked here
    // before the width is used to write into field.
    if (width < 0 || width >= FORM_FIELD_LIMIT || decimals < 0)
        return -ERR_CONVERSION;
    int written = numberToFieldText(code, field, &x, decimals, width, picture, getFieldsConfig(), getInputState(), 0);
    if (written <= 0)
        return -ERR_CONVERSION;
    return result(reinterpret_cast<const char*>(field), written, out, room);
}

#define MAT_PREFIX "MAT "
#define MAT_PREFIX_LENGTH 4
// A name of at most 255 characters and seven subscripts of a short each.
#define VARIABLE_TEXT_SIZE 320

// The entry's name, without the "MAT " of an array, into text; its length.
static int variableName(const uint8_t* counted, char* text)
{
    // The name is a length byte followed by its characters. The copy in text gets no NUL, so
    // callers work with the returned length.
    const char* name = reinterpret_cast<const char*>(counted + 1);
    int n = counted[0];
    if (n >= MAT_PREFIX_LENGTH && memcmp(name, MAT_PREFIX, MAT_PREFIX_LENGTH) == 0) {
        name += MAT_PREFIX_LENGTH;
        n -= MAT_PREFIX_LENGTH;
    }
    memcpy(text, name, n);
    return n;
}

// Appends an element's subscripts under the program's base, "(i,j)", at
// text + n; the new length.
static int subscriptText(const dictEntry* array, int32_t element, char* text, int n)
{
    int dims = array->dimCount();
    int32_t subscripts[MAX_DIMENSIONS];
    // The last subscript varies fastest, so the subscripts are peeled off from the end. In a 3 by
    // 4 array element 6 gives 6 % 4 = 2 and then 6 / 4 = 1, which reads "(1,2)" under base 0 and
    // "(2,3)" under base 1.
    for (int i = dims - 1; i >= 0; i--) {
        // A dimension of 0 counts as 1, which keeps the division below defined.
        int32_t size = maxOf(static_cast<int32_t>(array->currentDims[i]), 1);
        subscripts[i] = element % size;
        element /= size;
    }
    for (int i = 0; i < dims; i++)
        n += snprintf(text + n, VARIABLE_TEXT_SIZE - n, i ? ",%d" : "(%d", static_cast<int>(subscripts[i] + currentBase));
    return n + snprintf(text + n, VARIABLE_TEXT_SIZE - n, ")");
}

// Finds the variable that an address belongs to by searching the current program's dictionary, and
// gives its name, with subscripts for an array element. An address that matches nothing, a null
// one, or no current program gives "*CALCULATED".
int32_t variableText(const void* address, char* out, int32_t room)
{
    static const char calculated[] = "*CALCULATED";
    pcb* program = t.curpcb;
    const uint8_t* at = static_cast<const uint8_t*>(address);
    for (int i = DICT_BASE; program && at && i < DICT_BASE + program->dictEntryCount; i++) {
        dictEntry* entry = program->dictEntryAt(i);
        const uint8_t* name = program->dictName(i);
        if (!entry || !name || entry->isLiteral() || entry->isFunction())
            continue;
        char text[VARIABLE_TEXT_SIZE];
        int n;
        if (at == reinterpret_cast<const uint8_t*>(entry)) {
            n = variableName(name, text);   // the entry itself stands for its variable
        } else {
            uint8_t* data;
            int32_t size, count;
            dictEntryData(entry, &data, &size, &count);
            // The end of the data is not part of it, so an address just behind one variable is not
            // taken for that variable.
            if (!data || size <= 0 || count <= 0 || at < data || at >= data + static_cast<int64_t>(size) * count)
                continue;
            int64_t offset = at - data;
            if (offset % size)
                break;   // inside an element, not at one
            n = variableName(name, text);
            // With elements of 8 bytes an offset of 48 is element 6, which subscriptText turns
            // into subscripts.
            if (entry->isArray() && entry->dimCount() > 0)
                n = subscriptText(entry, static_cast<int32_t>(offset / size), text, n);
        }
        return result(text, n, out, room);
    }
    return result(calculated, sizeof calculated - 1, out, room);
}

// Without a number the name is that of the file of the last error. File 0 is "CON:" only under
// option 25; otherwise it is looked up like the rest, and a file with no name gives an empty
// result.
int32_t fileDollarFunction(bool hasNumber, int32_t fileNumber, char* out, int32_t room)
{
    const char* name;
    if (!hasNumber)
        name = lastErrorFileName();
    else if (fileNumber == 0 && optionSet[25])
        name = "CON:";
    else
        name = getOpenFileName(fileNumber);
    if (!name)
        name = "";
    return result(name, static_cast<int32_t>(strlen(name)), out, room);
}

// A name of the language in its operating-system form: "@:" names as the
// screen side resolves them, the others translated and made full.
static int osFileName(const char* name, char* path, int size)
{
    char expanded[FILEOS_MAX_PATH], work[FILEOS_MAX_PATH];
    // work is scratch space here and receives the translated name further down; its contents are
    // not needed in between.
    if (expandFileName(name, expanded, work, sizeof expanded) != 0)
        return -1;
    // Tested on the expanded name, and before the translation, which remote names do not go
    // through.
    if (isRemotePath(expanded))
        return remoteClientPath(expanded, path, size);
    if (qkTranslateName(expanded, work, sizeof work) != 0)
        return -1;
    return fileOsFullPath(work, path, size);
}

int32_t fileNameFunction(int code, const char* name, int32_t nameLength, char* out, int32_t room)
{
    // A name of exactly FILEOS_MAX_PATH bytes is refused too, since text must also hold the NUL.
    if (nameLength >= FILEOS_MAX_PATH)
        return -ERR_NAME_TOO_LONG;
    char text[FILEOS_MAX_PATH], path[FILEOS_MAX_PATH];
    memcpy(text, name, nameLength);
    text[nameLength] = 0;
    // SF_OS_FILENAME converts to the operating system's form; any other code converts the opposite
    // way.
    int failed = code == SF_OS_FILENAME ? osFileName(text, path, sizeof path) : osNameToQkName(text, path, sizeof path);
    if (failed)
        return -fileOsGetError();
    return result(path, static_cast<int32_t>(strlen(path)), out, room);
}

// ---- ENV$ and SETENV -------------------------------------------------------

static const char* const reservedEnvNames[RESERVED_ENV_COUNT] = {
    "GUIMODE", "LAST_TRAY_SELECTED", "LAST_MEDIA_SELECTED", "CLIPBOARD",
    "COLOR.NORMAL", "COLOR.NORMALTEXT", "COLOR.HIGHLIGHT", "COLOR.HIGHLIGHTTEXT", "COLOR.EDIT",
    "COLOR.EDITTEXT", "COLOR.3DLIGHT", "COLOR.3DDARK", "COLOR.3DREALLYDARK",
    "FONT.DEFAULT", "FONT.BUTTONDEFAULT", "FONT.GUIOFF", "FONT.GUIOFF3D",
    "CLIENT_PLATFORM", "SERVER_PLATFORM",
};

// One variable set by the program. Both strings are heap copies that belong to the table:
// setEnvValue creates them and freeEnvTable releases them.
struct EnvEntry {
    char* name;    // upper case
    char* value;
};
#define ENV_TABLE_GROWTH 100

// The first envCount of envCapacity entries are in use. The null start needs no special case,
// because the first insertion reallocates from null.
static EnvEntry* envTable = nullptr;
static int32_t envCount = 0;
static int32_t envCapacity = 0;

// Copies a NUL-terminated text: its length, -1 when it and its NUL do not fit.
static int32_t copyValue(const char* text, char* buffer, int32_t room)
{
    int32_t n = static_cast<int32_t>(strlen(text));
    // The NUL needs a place as well: a value of 5 characters fits a room of 6 but not of 5.
    if (n + 1 > room)
        return -1;
    memcpy(buffer, text, n + 1);
    return n;
}

// The position found here is used as an ENV_ constant by getReservedEnvValue and setEnvValue, so
// the name list must stay in the order of those constants. Case does not matter.
int32_t reservedEnvIndex(const char* name)
{
    for (int32_t i = 0; i < RESERVED_ENV_COUNT; i++)
        if (compareTextNoCase(name, reservedEnvNames[i]) == 0)
            return i;
    return -1;
}

int32_t getReservedEnvValue(int32_t index, char* buffer, int32_t room)
{
    char number[16];
    switch (index) {
    case ENV_GUIMODE:
        return copyValue(fieldsconfig.guiFlags & GUI_ON ? "ON" : "OFF", buffer, room);
    case ENV_LAST_TRAY_SELECTED:
        snprintf(number, sizeof number, "%i", lastTraySelected);
        return copyValue(number, buffer, room);
    case ENV_LAST_MEDIA_SELECTED:
        snprintf(number, sizeof number, "%i", lastMediaSelected);
        return copyValue(number, buffer, room);
    case ENV_CLIENT_PLATFORM: {
        const char* client = clientPlatformText();
        return copyValue(client ? client : "", buffer, room);
    }
    case ENV_SERVER_PLATFORM:
        return copyValue(platformText(), buffer, room);
    default: {
        // Clipboard, colours and fonts are the screen side's; its value
        // arrives without a NUL, which callers that print it need.
        int32_t n = remoteGetEnv(index, buffer, room);
        // A failed request to the screen side reads as an empty value, not as an unknown name.
        if (n < 0)
            return copyValue("", buffer, room);
        // An answer that fills the buffer completely leaves no place for the NUL and counts as not
        // fitting.
        if (n >= room)
            return -1;
        buffer[n] = 0;
        return n;
    }
    }
}

// "OPEN#" n ".FONT." and LABELS, TEXT or BUTTONS: the font the screen side
// uses for that kind (1, 2, 3) in window file n, which must be open.
static int32_t windowFontEnvValue(const char* name, char* buffer, int32_t room)
{
    static const char* const kinds[] = {"LABELS", "TEXT", "BUTTONS"};
    const char* p = name + 5;
    // -2 stands for "not such a name", which lets getEnvValue go on to the program's own table; -1
    // stands for a value that does not fit.
    if (!isdigit(static_cast<unsigned char>(*p)))
        return -2;
    long number = 0;
    // Stopping at 100000 keeps the number from overflowing. Digits left over then fail the
    // ".FONT." test, and a six-digit number is refused before the file lookup.
    while (isdigit(static_cast<unsigned char>(*p)) && number < 100000)
        number = number * 10 + (*p++ - '0');
    // The length is tested first so that the comparison has six characters to look at.
    // "OPEN#12.FONT.TEXT" gives number 12 and kind 2.
    if (strlen(p) < 6 || compareBytesNoCase(p, ".FONT.", 6) != 0)
        return -2;
    p += 6;
    int kind = 0;
    for (int k = 0; k < 3; k++)
        if (compareTextNoCase(p, kinds[k]) == 0)
            kind = k + 1;
    // The file is looked up only for a known kind and a number in range; a file that is open but
    // is not a window is treated like an unknown name.
    ufcb* unit = kind && number < 100000 ? findUfcb(static_cast<int>(number)) : nullptr;
    if (!unit || unit->uftype != UFTYPE_WINDOW)
        return -2;
    int32_t n = remoteWindowFont(unit, kind, buffer, room);
    if (n < 0)
        return n;
    if (n >= room)
        return -1;
    buffer[n] = 0;
    return n;
}

int32_t getSpecialEnvValue(const char* name, char* buffer, int32_t room)
{
    // Any other OPEN# name is unknown.
    if (strlen(name) >= 5 && compareBytesNoCase(name, "OPEN#", 5) == 0)
        return windowFontEnvValue(name, buffer, room);
    int32_t index = reservedEnvIndex(name);
    return index < 0 ? -2 : getReservedEnvValue(index, buffer, room);
}

static int32_t findEnvEntry(const char* name)
{
    for (int32_t i = 0; i < envCount; i++)
        if (compareTextNoCase(envTable[i].name, name) == 0)
            return i;
    return -1;
}

// Looks among the special names first and then in the program's table. Only -2 leads on to the
// table; a special value that does not fit returns its -1 at once.
int32_t getEnvValue(const char* name, char* buffer, int32_t room)
{
    int32_t n = getSpecialEnvValue(name, buffer, room);
    if (n != -2)
        return n;
    int32_t i = findEnvEntry(name);
    return i < 0 ? -2 : copyValue(envTable[i].value, buffer, room);
}

static bool isEnvName(const char* name)
{
    if (!*name)
        return false;
    // Letters, digits, '-' and '_' only. A name with a '.' or a space therefore never enters the
    // table.
    for (const char* p = name; *p; p++) {
        char c = *p;
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!ok)
            return false;
    }
    return true;
}

int setEnvValue(const char* name, const char* value)
{
    int32_t reserved = reservedEnvIndex(name);
    // The clipboard is the one reserved name that can be set. It goes straight to the screen side
    // and is not kept in the table, since reading it asks the screen side again.
    if (reserved == ENV_CLIPBOARD) {
        remoteSetEnv(ENV_CLIPBOARD, value);
        return 0;
    }
    if (reserved >= 0)
        return ERR_RESERVED_ENV_NAME;
    if (!isEnvName(name))
        return ERR_BAD_ENV_NAME;
    // Copied before the table is touched, so running out of memory leaves an existing entry with
    // its old value.
    char* copy = ZV_STRDUP(value);
    if (!copy)
        return ERR_OUT_OF_MEMORY;
    int32_t i = findEnvEntry(name);
    if (i >= 0) {
        ZV_FREE(envTable[i].value);
        envTable[i].value = copy;
    } else {
        if (envCount == envCapacity) {
            void* grown = ZV_REALLOC(envTable, (envCapacity + ENV_TABLE_GROWTH) * sizeof(EnvEntry));
            // A failed reallocation leaves the old block valid, so the table stays as it was and
            // just the new copy is released.
            if (!grown) {
                ZV_FREE(copy);
                return ERR_OUT_OF_MEMORY;
            }
            envTable = static_cast<EnvEntry*>(grown);
            envCapacity += ENV_TABLE_GROWTH;
        }
        char* upper = ZV_STRDUP(name);
        if (!upper) {
            ZV_FREE(copy);
            return ERR_OUT_OF_MEMORY;
        }
        upperCase(upper);
        // From here the entry owns both strings. The count goes up last, after every step that can
        // fail.
        envTable[envCount].name = upper;
        envTable[envCount].value = copy;
        envCount++;
    }
    // The icon is stored like any other value and then also sent to the screen side, whose answer
    // becomes the result. The entry stays even if that answer is an error.
    if (compareTextNoCase(name, "ICON") == 0)
        return remoteSetIcon(value);
    return 0;
}

int setEnvOneArgument(const char* name)
{
    // SCRN_SIZE_POSN is the one name accepted without a value; it acts on the screen side and
    // stores nothing here.
    if (compareTextNoCase(name, "SCRN_SIZE_POSN") != 0)
        return ERR_SETENV_ONE_ARGUMENT;
    remoteSaveScreenPosition();
    return 0;
}

int32_t envFunction(const char* name, int32_t length, char* out, int32_t room)
{
    while (length > 0 && name[0] == ' ') {
        name++;
        length--;
    }
    while (length > 0 && name[length - 1] == ' ')
        length--;
    // Checked after the spaces are cut, so they do not count, and before the copy, because key has
    // room for just MAX_ENV_NAME bytes and a NUL.
    if (length > MAX_ENV_NAME)
        return -ERR_CONVERSION;
    char key[MAX_ENV_NAME + 1];
    memcpy(key, name, length);
    key[length] = 0;
    // The value comes with a NUL that is not part of the result.
    char value[MAX_ENV_VALUE + 1];
    int32_t n = getEnvValue(key, value, sizeof value);
    if (n == -1)
        return room + 1;   // larger than any result: no room for it
    // A variable set to an empty text has n equal to 0 and ends here, so it hides a process
    // variable of the same name.
    if (n >= 0)
        return result(value, n, out, room);
    // Not the runtime's: the process environment, empty when unset. A name
    // with a NUL in it cannot be there.
    const char* processValue = strlen(key) == static_cast<size_t>(length) ? getenv(key) : nullptr;
    if (!processValue)
        return 0;
    return result(processValue, static_cast<int32_t>(strlen(processValue)), out, room);
}

int32_t envEntryCount()
{
    return envCount;
}

const char* getEnvNameAt(int32_t index)
{
    // The pointer is to the table's own string, which lasts until freeEnvTable. An index outside
    // the table gives null.
    return BETWEEN(0, envCount - 1, index) ? envTable[index].name : nullptr;
}

int32_t getEnvValueAt(int32_t index, char* buffer, int32_t room)
{
    // -2 means there is no such entry, -1 that its value does not fit the buffer.
    return BETWEEN(0, envCount - 1, index) ? copyValue(envTable[index].value, buffer, room) : -2;
}

void freeEnvTable()
{
    for (int32_t i = 0; i < envCount; i++) {
        ZV_FREE(envTable[i].name);
        ZV_FREE(envTable[i].value);
    }
    ZV_FREE(envTable);
    // Pointer and both counters are reset together, so a later setEnvValue starts a new table from
    // nothing.
    envTable = nullptr;
    envCount = envCapacity = 0;
}

// printers.cpp - printer translation tables: printer types, their key
// substitutions, and the translation of a printed line.
//
// Built-in code table: six offset bytes o0..o5 into the table, then the data:
//   [o0,o1) [o1,o2) [o2,o3)  the 10, 12 and 15 characters-per-inch strings
//   [o3,o4)                  line spacing: multiplier byte, form byte, prefix bytes
//   [o4,o5)                  page length: form byte, prefix bytes (o5 is the table's end)
// A form byte above 16 writes one raw byte; 16 or less two digit characters.
#include "interp/printers.h"

#include <cstdlib>
#include <initializer_list>
#include <cstring>
#include <strings.h>
#include <string>

#include "core/basic.h"
#include "core/countedtext.h"
#include "core/errors.h"
#include "core/scanning.h"
#include "core/utils.h"
#include "core/zvalloc.h"
#include "files/fileio.h"
#include "files/fileos.h"
#include "files/printchannel.h"
#include "files/qkname.h"
#include "files/qkshare.h"
#include "files/ufcb.h"
#include "interp/strfunc.h"
#include "interp/substitution.h"
#include "link/fieldsconfig.h"

// Row 0 never gets a name: its substitutions are the common ones, tried after those of the unit's
// own type, and index 0 in a unit means no type attached. Named types fill the rows from 1 upward
// without gaps, which the searches rely on.
PrinterType printerTypes[PRINTER_TYPE_COUNT];
PrinterSelection* printerSelections = nullptr;
// This flag and the next gate translatePrintLine: until a bracket key or a plus key has been
// defined, "[" and "+" are plain text and cost no lookup.
bool printerBracketKeys = false;
bool printerPlusEscapes = false;
const uint8_t* builtinPrinterCodes = nullptr;
const char* builtinPrinterCodesName = nullptr;

// The offsets count from the start of the table, so the data begins at 6. In EPSON the 15
// characters-per-inch string is [8,9), the one byte 0F, and line spacing is [9,13): multiplier D8,
// form 11, prefix 1B 33.
struct BuiltinCodes {
    const char* name;
    uint8_t bytes[20];
};
static const BuiltinCodes BUILTIN_CODES[] = {
    // The longer OKIDATA84 is tested before OKIDATA.
    {"OKIDATA84", {0x06, 0x07, 0x08, 0x09, 0x0E, 0x13, 0x1E, 0x1D, 0x1C, 0x90, 0x11, 0x1B, 0x25, 0x39, 0x02, 0x1B, 0x35, 0x1B, 0x46}},
    {"OKIDATA", {0x06, 0x07, 0x08, 0x09, 0x0E, 0x13, 0x1E, 0x1C, 0x1D, 0x90, 0x11, 0x1B, 0x25, 0x39, 0x02, 0x1B, 0x35, 0x1B, 0x46}},
    {"EPSON", {0x06, 0x07, 0x08, 0x09, 0x0D, 0x10, 0x12, 0x12, 0x0F, 0xD8, 0x11, 0x1B, 0x33, 0x11, 0x1B, 0x43}},
    {"IBMCOLOR", {0x06, 0x07, 0x09, 0x0A, 0x0E, 0x11, 0x12, 0x1B, 0x3A, 0x0F, 0x90, 0x11, 0x1B, 0x33, 0x11, 0x1B, 0x43}},
};

// A type name may have at most 66 characters. The capacity counts data bytes only, without the two
// length bytes in front.
enum { TYPE_NAME_LIMIT = 67, SUBSTITUTION_CAPACITY = 1024 };

// A counted string built on the stack.
struct CountedBuffer {
    uint8_t bytes[2 + SUBSTITUTION_CAPACITY];
    int length() const { return countedLength(bytes); }
    uint8_t* data() { return bytes + 2; }
    void setLength(int n) { setCountedLength(bytes, n); }
};

// Keeps ordinary text such as "+A" or "+5" out of the key lookup: a plus starts an escape only
// before a control byte or one from 209 up.
static bool isPlusEscapeByte(uint8_t b) { return b < 32 || b > 208; }

// ---- definitions -------------------------------------------------------------------

bool selectBuiltinPrinterCodes(const char* word)
{
    for (const BuiltinCodes& codes : BUILTIN_CODES)
        if (strcasecmp(word, codes.name) == 0) {
            // The pointers lead into the static table, so nothing is owned or freed. A word that
            // matches no entry leaves the earlier selection as it was.
            builtinPrinterCodes = codes.bytes;
            builtinPrinterCodesName = codes.name;
            printerPlusEscapes = true;
            return true;
        }
    return false;
}

void addPrinterSelection(const char* pattern, const char* typeName)
{
    PrinterSelection* node = static_cast<PrinterSelection*>(ZV_MALLOC(sizeof(PrinterSelection)));
    // The node owns copies of both strings; freePrinterTables releases them with it.
    node->pattern = ZV_STRDUP(pattern);
    node->typeName = ZV_STRDUP(typeName);
    // New nodes go to the front, so of two patterns that both fit a device the one added last
    // wins.
    node->next = printerSelections;
    printerSelections = node;
}

int printerTypeRow(const char* name)
{
    // 0 tells the caller that there is no row, either because the name is too long or because the
    // table is full.
    if (strlen(name) >= TYPE_NAME_LIMIT)
        return 0;
    if (int row = findPrinterType(name, 1))
        return row;
    // Taking the first unnamed row keeps the names contiguous; findPrinterType stops at the first
    // gap.
    for (int row = 1; row < PRINTER_TYPE_COUNT; row++)
        if (!printerTypes[row].name) {
            printerTypes[row].name = ZV_STRDUP(name);
            return row;
        }
    return 0;
}

int addPrinterSubstitution(int typeIndex, const void* key, int linesPerPage, const void* value, bool exact)
{
    PrinterType& type = printerTypes[typeIndex];
    if (!type.substitutions)
        type.substitutions = ZV_NEW StringMap();
    int keyLength = countedLength(key), valueLength = countedLength(value);
    const char* keyBytes = countedBytes(key);
    // A key with parameters is cut after its "(", so that the map can match it whatever the actual
    // parameters are. Key "[FONT(N)]" with value "<N>" is filed under "[FONT(", and the stored
    // value is the lines byte, then "N)]", then "<N>".
    const char* paren = static_cast<const char*>(memchr(keyBytes, '(', keyLength));
    int headLength = paren ? (int)(paren - keyBytes) + 1 : keyLength;
    int restLength = keyLength - headLength;
    CountedBuffer head, stored;
    memcpy(head.data(), keyBytes, headLength);
    head.setLength(headLength);
    // The stored text is cut to the buffer: the lines byte and the rest of the key come first, so
    // a value that is too long loses its end.
    int n = minOf(1 + restLength + valueLength, SUBSTITUTION_CAPACITY);
    stored.data()[0] = (uint8_t)linesPerPage;
    memcpy(stored.data() + 1, keyBytes + headLength, minOf(restLength, n - 1));
    if (n > 1 + restLength)
        memcpy(stored.data() + 1 + restLength, countedBytes(value), n - 1 - restLength);
    stored.setLength(n);
    type.substitutions->set(head.bytes, stored.bytes, exact);
    return 0;
}

int definePrinterKey(int typeIndex, const void* key, int linesPerPage, const void* value)
{
    const char* keyBytes = countedBytes(key);
    int keyLength = countedLength(key);
    bool plusKey = keyLength > 0 && keyBytes[0] == '+';
    if (plusKey)
        printerPlusEscapes = true;
    else
        printerBracketKeys = true;
    // The last argument must agree with what translatePrintLine passes when it looks a key up:
    // true for plus keys, false for bracket keys.
    addPrinterSubstitution(typeIndex, key, linesPerPage, value, plusKey);
    // These marks are copied into a unit when the type is attached, so a key defined later does
    // not reach units already attached.
    if (keyLength == 7 && compareBytesNoCase(keyBytes, "[INIT+]", 7) == 0)
        printerTypes[typeIndex].hasInit = 1;
    if (keyLength == 8 && compareBytesNoCase(keyBytes, "[RESET+]", 8) == 0)
        printerTypes[typeIndex].hasReset = 1;
    return 0;
}

// ---- attaching ---------------------------------------------------------------------

int findPrinterType(const char* name, int mode)
{
    // Mode 1 wants the whole name, ignoring case. Any other mode looks for the type's name inside
    // the given one, and the lowest row wins: with LASER in row 1 and LASERJET in row 2, a device
    // named LASERJET gets row 1.
    for (int row = 1; row < PRINTER_TYPE_COUNT && printerTypes[row].name; row++) {
        const char* typeName = printerTypes[row].name;
        if (mode == 1 ? strcasecmp(typeName, name) == 0 : findSubstring(name, typeName) != nullptr)
            return row;
    }
    return 0;
}

void setUnitPrinterType(ufcb* unit, int typeIndex)
{
    // A unit gets its type once; callers check ufprn_table before they come here.
    ZV_ASSERT(unit->ufprn_table == 0);
    unit->ufprn_table = typeIndex;
    unit->ufinitPending = printerTypes[typeIndex].hasInit;
    unit->ufresetPending = printerTypes[typeIndex].hasReset;
}

int attachPrinterTypeByName(ufcb* unit, const char* name, int mode)
{
    int row = findPrinterType(name, mode);
    if (row) {
        setUnitPrinterType(unit, row);
        return 0;
    }
    // A type asked for by its full name must exist. In the substring mode a miss only means that
    // the device has no table.
    return mode == 1 ? ERR_PRINTER_TYPE_UNDEFINED : 0;
}

int attachSelectedPrinterType(ufcb* unit, const char* deviceName)
{
    // The first fitting pattern decides. If its type is undefined the error is returned, and later
    // patterns are not tried.
    for (PrinterSelection* node = printerSelections; node; node = node->next)
        if (findSubstring(deviceName, node->pattern))
            return attachPrinterTypeByName(unit, node->typeName, 1);
    return 0;
}

int attachPrinterTable(ufcb* unit, const char* name)
{
    if (unit->ufprn_table)
        return 0;
    if (int error = attachSelectedPrinterType(unit, name))
        return error;
    // The call above returns 0 both when it attached a type and when no pattern fitted. Without
    // this test an attached unit would go on to a second attach and trip the assertion in
    // setUnitPrinterType.
    if (unit->ufprn_table)
        return 0;
    return attachPrinterTypeByName(unit, name, 2);
}

int attachPrinterTableForDevice(ufcb* unit, const char* deviceName, const char* printerName)
{
    if (int error = attachPrinterTable(unit, deviceName))
        return error;
    // If the device name already brought a table, this second call returns at once, so the device
    // name takes precedence over the printer name.
    return printerName ? attachPrinterTable(unit, printerName) : 0;
}

void installPrinterChannelHooks()
{
    printerChannelHooks.spoolPath = []() {
        return substitutionList ? lookupSubstitution(substitutionList, "[SPOOLPATH]") : nullptr;
    };
    printerChannelHooks.documentName = [](char* buffer, int32_t room) {
        return getEnvValue("PRINT_DOCUMENT_NAME", buffer, room);
    };
    printerChannelHooks.attachPrinterType = attachPrinterTableForDevice;
    printerChannelHooks.winDirectPrinting = [] { return getFieldsConfig()->winDirectPrinting != 0; };
}

// ---- translation -------------------------------------------------------------------

// Replaces every occurrence of formal (ignoring case) in the substitution by
// actual; an inserted text is not searched again.
static int substituteParameter(CountedBuffer& text, const char* formal, int formalLength, const char* actual,
                               int actualLength)
{
    // An empty formal, as from "()", would match at every position; with an empty actual the loop
    // below would never advance.
    if (formalLength == 0)
        return 0;
    int at = 0;
    while (at + formalLength <= text.length()) {
        if (compareBytesNoCase(text.data() + at, formal, formalLength) != 0) {
            at++;
            continue;
        }
        int length = text.length() + actualLength - formalLength;
        // Checked before any byte moves, so the text cannot grow past the buffer.
        if (length > PRINTER_VALUE_LIMIT)
            return ERR_PRINTER_VALUE_LONG;
        // The tail has to move first, or a longer actual would overwrite it. The ranges overlap,
        // hence memmove.
        memmove(text.data() + at + actualLength, text.data() + at + formalLength,
                text.length() - at - formalLength);
        memcpy(text.data() + at, actual, actualLength);
        text.setLength(length);
        at += actualLength;
    }
    return 0;
}

// One item of a parameter list at *cursor (up to "," or the closing ")");
// false when the list has no closing ")".
static bool nextParameter(const char** cursor, const char* end, const char** item, int* length, bool* lastItem)
{
    const char* p = *cursor;
    const char* q = p;
    // A parameter may be empty, but it cannot contain "," or ")", since there is no quoting.
    while (q < end && *q != ',' && *q != ')')
        q++;
    if (q >= end)
        return false;
    *item = p;
    *length = (int)(q - p);
    *lastItem = *q == ')';
    *cursor = q + 1;
    return true;
}

// A key cut at its "(": the actual list in text (after the head) replaces
// the formal list stored in value. *consumed counts the text through "]".
static int expandParameterizedKey(const char* text, int textLength, const char* value, int valueLength,
                                  CountedBuffer& substitution, int* consumed)
{
    // The text starts just after the "(", and the actual list must end in ")]". Once the head of a
    // key has matched, a missing end is an error, not plain text.
    const char* close = static_cast<const char*>(memchr(text, ']', textLength));
    if (!close || close == text || close[-1] != ')')
        return ERR_PRINTER_KEY_END;
    // The first "]" of the stored value parts the formal list from the replacement. With "N)]<N>"
    // and the text "12)]", the formal N becomes 12, the result is "<12>" and 4 bytes are consumed.
    const char* formalClose = static_cast<const char*>(memchr(value, ']', valueLength));
    const char* formalEnd = formalClose ? formalClose : value + valueLength;
    const char* replacement = formalClose ? formalClose + 1 : value + valueLength;
    int replacementLength = (int)(value + valueLength - replacement);
    if (replacementLength > PRINTER_VALUE_LIMIT)
        return ERR_PRINTER_VALUE_LONG;
    memcpy(substitution.data(), replacement, replacementLength);
    substitution.setLength(replacementLength);
    const char* formals = value;
    const char* actuals = text;
    for (;;) {
        const char *formal, *actual;
        int formalLength, actualLength;
        bool formalLast, actualLast;
        if (!nextParameter(&formals, formalEnd, &formal, &formalLength, &formalLast) ||
            !nextParameter(&actuals, close, &actual, &actualLength, &actualLast))
            return ERR_PRINTER_PARAMETERS;
        if (int error = substituteParameter(substitution, formal, formalLength, actual, actualLength))
            return error;
        // Pairing stops with the shorter list: formals left over stay in the replacement as
        // written, and actuals left over are ignored.
        if (formalLast || actualLast)
            break;
    }
    *consumed = (int)(close + 1 - text);
    return 0;
}

// The substitution of the key at the start of text, from the unit's type
// and then from row 0. *consumed is 0 when no key matched or on error.
static int lookupPrinterKey(const char* text, int length, int typeIndex, bool exact, CountedBuffer& substitution,
                            int* consumed, ufcb* unit)
{
    *consumed = 0;
    const void *from = nullptr, *to = nullptr;
    bool found = false;
    for (int row : {typeIndex, 0}) {
        StringMap* map = printerTypes[row].substitutions;
        if (map && map->matchPrefix(text, length, &from, &to, exact)) {
            found = true;
            break;
        }
        // A unit without a type has index 0 and would otherwise search row 0 twice.
        if (row == 0)
            break;
    }
    if (!found)
        return 0;
    int keyLength = countedLength(from);
    const char* value = countedBytes(to);
    int valueLength = countedLength(to);
    int used = keyLength;
    // A stored key ending in "(" was cut by addPrinterSubstitution, so its value still carries the
    // formal list. The + 1 here and below skips the lines byte.
    if (keyLength > 0 && countedBytes(from)[keyLength - 1] == '(') {
        int rest = 0;
        if (int error = expandParameterizedKey(text + keyLength, length - keyLength, value + 1, valueLength - 1,
                                               substitution, &rest))
            return error;
        used += rest;
    } else {
        memcpy(substitution.data(), value + 1, valueLength - 1);
        substitution.setLength(valueLength - 1);
    }
    // A lines byte of 0 leaves the unit's row count alone. It is applied only after the expansion
    // has succeeded.
    if (value[0])
        unit->ufrows = (uint8_t)value[0];
    *consumed = used;
    return 0;
}

// The printer set-up sequence "+" 02 05 00 p s l through the built-in table.
static void buildSetupSequence(const uint8_t* args, CountedBuffer& out)
{
    int n = 0;
    // With no built-in table selected the result is empty: the sequence is removed from the line
    // and nothing is sent for it.
    if (builtinPrinterCodes) {
        const uint8_t* t = builtinPrinterCodes;
        auto append = [&](int from, int to) {
            for (int k = from; k < to; k++)
                out.data()[n++] = t[k];
        };
        auto appendValue = [&](int form, int value) {
            if (form > 16) {
                out.data()[n++] = (uint8_t)value;
            } else {
                // Only the last two digits are written, with a leading zero: 6 gives "06".
                out.data()[n++] = (uint8_t)('0' + value / 10 % 10);
                out.data()[n++] = (uint8_t)('0' + value % 10);
            }
        };
        int p = args[0], s = args[1], l = args[2];
        if (p) {
            // 12 and 15 pick the second and third strings; any other nonzero value gets the first.
            // A zero argument skips its part altogether.
            int which = p == 12 ? 1 : p == 15 ? 2 : 0;
            append(t[which], t[which + 1]);
        }
        if (s) {
            // The prefix starts after the multiplier and form bytes. For EPSON and s = 16 the
            // value is 216 * 16 / 96 = 36, and since form 17 is above 16 the output is 1B 33 24.
            append(t[3] + 2, t[4]);
            appendValue(t[t[3] + 1], t[t[3]] * s / 96);
        }
        if (l) {
            // Here only the form byte precedes the prefix. For OKIDATA and l = 66, form 2 gives 1B
            // 35 1B 46 and then the characters "66".
            append(t[4] + 1, t[5]);
            appendValue(t[t[4]], l);
        }
    }
    out.setLength(n);
}

// One raw record: the unit's line buffer or, when given, other bytes.
static int writeRecord(ufcb* unit, const uint8_t* bytes, int length)
{
    // The text already stands at the start of the line buffer, so only its length has to be set.
    if (!bytes) {
        setCountedLength(unit->uflinebuf, length);
        return fileioRecord(unit, FILEIO_WRITE_RAW);
    }
    // The file's output table translates the bytes in place: a copy keeps the caller's.
    CountedBuffer record;
    memcpy(record.data(), bytes, length);
    return fileioWriteBytes(unit, record.data(), length);
}

int translatePrintLine(ufcb* unit)
{
    uint8_t* line = unit->uflinebuf + 2;
    int length = clampBetween(0, unit->ufreclen, countedLength(unit->uflinebuf));
    int cursor = 0, error = 0;
    CountedBuffer substitution;
    // Each key found splits the line: the text before it is written, then its substitution, and
    // the remainder moves to the front for another pass. "AB[X]CD" with [X] defined goes out as
    // "AB", the substitution, and "CD". Substitutions are written directly and are never searched
    // for keys themselves.
    while (!error) {
        if (cursor >= length) {
            // Nothing is written for an empty line or for one that ended with a key.
            if (length > 0)
                error = writeRecord(unit, nullptr, length);
            break;
        }
        uint8_t c = line[cursor];
        bool plus = c == '+' && printerPlusEscapes && cursor + 1 < length && isPlusEscapeByte(line[cursor + 1]);
        bool bracket = c == '[' && printerBracketKeys;
        if (!plus && !bracket) {
            cursor++;
            continue;
        }
        int consumed = 0;
        error = lookupPrinterKey(reinterpret_cast<const char*>(line + cursor), length - cursor, unit->ufprn_table,
                                 plus, substitution, &consumed, unit);
        if (error)
            break;
        // Defined keys come first; the built-in set-up applies only where none matched. The whole
        // sequence is 7 bytes, so 6 must follow the plus.
        if (consumed == 0 && plus && length - cursor - 1 >= 6 && line[cursor + 1] == 2 && line[cursor + 2] == 5 &&
            line[cursor + 3] == 0) {
            buildSetupSequence(line + cursor + 4, substitution);
            consumed = 7;
        }
        // A "[" or "+" that starts no known key stays in the line as text.
        if (consumed == 0) {
            cursor++;
            continue;
        }
        if (cursor > 0 && (error = writeRecord(unit, nullptr, cursor)) != 0)
            break;
        if (substitution.length() > 0 && (error = writeRecord(unit, substitution.data(), substitution.length())) != 0)
            break;
        int rest = cursor + consumed;
        // writeRecord takes text from the start of the buffer, so the remainder must be moved
        // there.
        memmove(line, line + rest, length - rest);
        length -= rest;
        cursor = 0;
    }
    // Reached after errors too, so the next line always starts from a blank, empty buffer.
    memset(line, ' ', unit->ufreclen);
    setCountedLength(unit->uflinebuf, 0);
    return error;
}

// ---- exit -------------------------------------------------------------------------

static int redirectHandle = -1;

void setRedirectFile(int handle)
{
    // The module owns one handle at a time: the earlier one is closed before the new one replaces
    // it.
    closeRedirectFile();
    redirectHandle = handle;
}

int redirectFileHandle()
{
    return redirectHandle;
}

void closeRedirectFile()
{
    // A negative handle means no redirection, which makes a repeated call harmless.
    if (redirectHandle < 0)
        return;
    qkshareClose(redirectHandle);
    redirectHandle = -1;
}

int writeRedirectedLine(const uint8_t* text, int length, int count)
{
    while (length > 0 && text[length - 1] == ' ')
        length--;
    std::string line(reinterpret_cast<const char*>(text), static_cast<size_t>(length));
    // A count of 0 returns to the line's start without a line feed, so the next text begins on the
    // same line. A negative count ends the line once; 2 ends it and adds one blank line.
    if (count == 0)
        line += '\r';
    for (int k = 0; k < (count < 0 ? 1 : count); k++)
        line += "\r\n";
    int64_t size = static_cast<int64_t>(line.size());
    // A short write counts as a failure as well.
    if (qkWrite(redirectHandle, line.data(), size) != size)
        return fileOsGetError();
    return 0;
}

void freePrinterTables()
{
    for (PrinterType& type : printerTypes) {
        ZV_FREE(type.name);
        ZV_DELETE(type.substitutions);
        // Clearing the name makes the row free again and ends the searches there; row 0 is cleared
        // along with the others.
        type = PrinterType{};
    }
    while (PrinterSelection* node = printerSelections) {
        // The link is read before the node is freed.
        printerSelections = node->next;
        ZV_FREE(node->pattern);
        ZV_FREE(node->typeName);
        ZV_FREE(node);
    }
    printerBracketKeys = printerPlusEscapes = false;
    builtinPrinterCodes = nullptr;
    builtinPrinterCodesName = nullptr;
}

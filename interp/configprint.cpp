// configprint.cpp - the printer and spooling configuration statements, and
// the reader of a printer substitution's value.
#include <cstdio>
#include <cstring>

#include "core/config.h"
#include "core/countedtext.h"
#include "core/scanning.h"
#include "core/zvalloc.h"
#include "files/printchannel.h"
#include "files/qkuser.h"
#include "interp/config.h"
#include "interp/printers.h"
#include "interp/substitution.h"

// ESC "%-12345X", the two PJL lines and ESC "E": what a value beginning with HP starts with.
static const char hpPreamble[] = "\x1b%-12345X@PJL SET PAGEPROTECT=OFF\n@PJL ENTER LANGUAGE=PCL\n\x1b" "E";

static bool isOctal(char c)
{
    return c >= '0' && c <= '7';
}

// Builds a counted text: the bytes go to out + 2 and the count is set at the end, so out needs
// limit + 2 bytes and holds no valid count after a -1. The value is a run of hex pairs and quoted
// strings, with blanks or commas allowed between them: 1B "E" gives the two bytes 27 and 69. A
// value too long is refused, not cut.
int parsePrinterValue(const char* text, uint8_t* out, int limit)
{
    uint8_t* bytes = out + 2;
    int length = 0;
    auto put = [&](int byte) {
        if (length >= limit)
            return false;
        bytes[length++] = static_cast<uint8_t>(byte);
        return true;
    };
    const char* p = skipBlanksAndComma(text);
    if ((p[0] == 'H' || p[0] == 'h') && (p[1] == 'P' || p[1] == 'p')) {
        for (const char* c = hpPreamble; *c; c++)
            if (!put(*c))
                return -1;
        p += 2;
    }
    for (;;) {
        p = skipBlanksAndComma(p);
        // Ends at the end of the text, at a control character or at a "!". A "!" inside quotes is
        // kept, because the quoted branch reads its own characters.
        if (static_cast<unsigned char>(*p) <= '!')
            break;
        if (*p == '"' || *p == '\'') {
            char quote = *p++;
            while (*p != quote) {
                if (!*p)
                    return -1;
                int byte = static_cast<unsigned char>(*p++);
                if (byte == '\\') {
                    // A backslash at the very end of the text fetches the terminating zero here,
                    // and case 0 returns before p is read again.
                    char e = *p++;
                    switch (e) {
                    case 0: return -1;
                    case 'E': case 'e': byte = 27; break;
                    case 'n': byte = 10; break;
                    case 't': byte = 9; break;
                    case 'b': byte = 8; break;
                    case 'r': byte = 13; break;
                    case 'f': byte = 12; break;
                    default:
                        if (isOctal(e)) {
                            if (!isOctal(p[0]) || !isOctal(p[1]))
                                return -1;
                            // Three octal digits are required: \033 gives 0 * 64 + 3 * 8 + 3 = 27.
                            // The mask keeps a larger number within a byte, so \777, which is 511,
                            // becomes 255.
                            byte = ((e - '0') * 64 + (p[0] - '0') * 8 + (p[1] - '0')) & 0xFF;
                            p += 2;
                        } else {
                            // Other escaped characters stand for themselves, which is how a
                            // backslash or the enclosing quote gets into a string.
                            byte = static_cast<unsigned char>(e);
                        }
                    }
                }
                if (!put(byte))
                    return -1;
            }
            p++;
            continue;
        }
        int high = hexDigitValue(static_cast<unsigned char>(p[0]));
        // A bad first digit makes low -1 as well, so the single test below refuses either digit.
        int low = high < 0 ? -1 : hexDigitValue(static_cast<unsigned char>(p[1]));
        if (low < 0 || !put(high * 16 + low))
            return -1;
        p += 2;
    }
    setCountedLength(out, length);
    return 0;
}

static bool isBuiltinPrinterWord(const char* p, const char** name)
{
    // OKIDATA84 stands before OKIDATA, its own beginning, so that the shorter name cannot be taken
    // for the longer one.
    static const char* const words[] = {"EPSON", "IBMCOLOR", "OKIDATA84", "OKIDATA"};
    for (const char* word : words)
        if (configWord(p, word)) {
            *name = word;
            return true;
        }
    return false;
}

// Takes three forms: TYPE name SELECT, which adds a selection; a built-in printer word alone; and
// a key with its value. The last is read strictly in the order type name, INIT or RESET, LPP, key,
// value, the first three being optional, and the table is touched only when the whole line has
// been understood.
int configPrinter(ConfigStatement& s)
{
    char* p = s.cursor;
    if (configWord(p, "TYPE")) {
        char* typeName = nextConfigToken(p);
        char* typeEnd = configTokenEnd(typeName);
        // The word after the name has to be found before the zero is written at typeEnd, since
        // that zero would stop the search.
        char* word = skipBlanksAndComma(typeEnd);
        *typeEnd = 0;
        if (!configWord(word, "SELECT") || !*typeName)
            return CONFIG_FAILED;
        addPrinterSelection(skipBlanksAndComma(word + 6), typeName);
        return CONFIG_ACCEPTED;
    }
    const char* second = nextConfigToken(p);
    const char* builtin;
    // A built-in word counts as one only with nothing but a "!" after it. Followed by a
    // definition, EPSON is read below as an ordinary type name.
    if ((!*second || *second == '!') && isBuiltinPrinterWord(p, &builtin)) {
        selectBuiltinPrinterCodes(builtin);
        return CONFIG_ACCEPTED;
    }
    char typeName[CONFIG_LINE_LIMIT + 1] = "";
    if (*p != '[' && !configWord(p, "2B") && !configWord(p, "INIT ") && !configWord(p, "RESET") &&
        !configWord(p, "LPP ")) {
        char* end = configTokenEnd(p);
        int length = static_cast<int>(end - p);
        if (length > 66)
            return CONFIG_FAILED;
        memcpy(typeName, p, length);
        typeName[length] = 0;
        p = skipBlanksAndComma(end);
    }
    bool init = false, reset = false;
    if (configWord(p, "INIT"))
        init = true, p = skipBlanksAndComma(p + 4);
    else if (configWord(p, "RESET"))
        reset = true, p = skipBlanksAndComma(p + 5);
    int32_t linesPerPage = 0;
    if (configWord(p, "LPP ")) {
        p = skipBlanksAndComma(p + 4);
        int used = parseNumberToken(p, &linesPerPage);
        if (!used || linesPerPage > 255)
            return CONFIG_FAILED;
        p = skipBlanksAndComma(p + used);
    }
    int row = 0;
    if (typeName[0]) {
        // Row 0 is the one used when no type is named, so a 0 from printerTypeRow can only mean
        // that the name was not accepted.
        row = printerTypeRow(typeName);
        if (!row)
            return CONFIG_FAILED;
    } else if (optionSet[28]) {
        // With OPTION 28 set, a definition has to name its printer type.
        return CONFIG_FAILED;
    }
    char key[CONFIG_LINE_LIMIT + 3];
    char* keyBytes = key + 2;
    int keyLength = 0;
    const char* valueText;
    if (init || reset) {
        keyLength = static_cast<int>(strlen(init ? "[INIT+]" : "[RESET+]"));
        memcpy(keyBytes, init ? "[INIT+]" : "[RESET+]", keyLength);
        valueText = p;
    } else if (*p == '[') {
        // The key keeps its brackets, so "[BOLD]," gives a length of 6. The comma must follow the
        // "]" directly, and a control character or a "." in the name refuses the line.
        const char* close = p + 1;
        while (*close && *close != ']') {
            if (static_cast<unsigned char>(*close) < ' ' || *close == '.')
                return CONFIG_FAILED;
            close++;
        }
        if (*close != ']' || close[1] != ',')
            return CONFIG_FAILED;
        keyLength = static_cast<int>(close - p + 1);
        memcpy(keyBytes, p, keyLength);
        valueText = close + 1;
    } else {
        if (!configWord(p, "2B"))
            return CONFIG_FAILED;
        // The leading 2B is the "+" itself, and the hex pairs after it complete the key: 2B01,1B45
        // makes the key "+" and byte 1, with the value bytes 27 and 69. The byte right after the
        // "+" may not lie between 32 and 208; later bytes are free of that rule.
        keyBytes[keyLength++] = '+';
        const char* h = p + 2;
        while (static_cast<unsigned char>(*h) > ' ' && *h != ',') {
            int32_t byte;
            if (parseHex(h, &byte, 2) != 2)
                return CONFIG_FAILED;
            if (keyLength == 1 && byte >= 32 && byte <= 208)
                return CONFIG_FAILED;
            keyBytes[keyLength++] = static_cast<char>(byte);
            h += 2;
        }
        // "+" alone would stand in front of every "+" escape of every line.
        if (*h != ',' || keyLength == 1)
            return CONFIG_FAILED;
        valueText = h;
    }
    setCountedLength(key, keyLength);
    uint8_t value[PRINTER_VALUE_LIMIT + 2];
    if (parsePrinterValue(s.written(valueText), value, PRINTER_VALUE_LIMIT) != 0)
        return CONFIG_FAILED;
    definePrinterKey(row, key, linesPerPage, value);
    return CONFIG_ACCEPTED;
}

int configPrintScreen(ConfigStatement& s)
{
    char* p = s.cursor;
    // Words are obeyed from left to right as they are read, so of REPLACE and APPEND the later one
    // wins.
    while (*p) {
        int32_t flag = 0;
        if (configWord(p, "REPLACE")) {
            printScreenFlags |= PRINTSCREEN_REPLACE;
        } else if (configWordNoCase(p, "APPEND")) {
            printScreenFlags &= ~PRINTSCREEN_REPLACE;
        } else if (configWordNoCase(p, "GUI")) {
            // GUI and NEWPAGE only note their bit here, because an OFF may follow. The end of the
            // loop looks at the next word and then clears or sets the bit.
            flag = PRINTSCREEN_GUI;
        } else if (configWord(p, "NEWPAGE")) {
            flag = PRINTSCREEN_NEWPAGE;
        } else if (configWordNoCase(p, "clear")) {
            printScreenOpen[0] = 0;
        } else {
            char word[CONFIG_LINE_LIMIT + 1];
            const char* written = s.written(p);
            int length = static_cast<int>(configTokenEnd(p) - p);
            // The length is measured in the cursor text but the bytes come from the written text,
            // so the two must match position for position.
            memcpy(word, written, length);
            word[length] = 0;
            if (isPrinterName(word)) {
                // "name=" and the name must fit the OPEN string: a longer name is refused, not cut.
                if (5 + length >= static_cast<int>(sizeof printScreenOpen))
                    return CONFIG_FAILED;
                memcpy(printScreenOpen, "name=", 5);
                memcpy(printScreenOpen + 5, word, length + 1);
            }
        }
        // A control character is no word: a line holding one is refused
        // rather than read at the same place for ever.
        char* next = nextConfigToken(p);
        if (next == p)
            return CONFIG_FAILED;
        p = next;
        if (flag) {
            if (configWord(p, "OFF")) {
                printScreenFlags &= ~flag;
                p = nextConfigToken(p);
            } else {
                printScreenFlags |= flag;
            }
        }
    }
    return CONFIG_ACCEPTED;
}

int configPrintDir(ConfigStatement& s)
{
    return replaceConfigText(&printDirectory, configFolderCopy(s.written(s.cursor)));
}

int configSpoolCmd(ConfigStatement& s)
{
    const char* text = s.written(s.cursor);
    // Counts brackets still open: "[x" leaves 1 and is refused, while a stray "]" is ignored
    // because the count does not go below 0.
    int open = 0;
    for (const char* c = text; *c; c++) {
        if (*c == '[')
            open++;
        else if (*c == ']' && open > 0)
            open--;
    }
    // A placeholder where the command interpreter could read its value as
    // code (behind a backslash, inside `...`, $(...) or ${...}) refuses the line.
    if (open || !spoolPlaceholdersHold(text))
        return CONFIG_FAILED;
    return replaceConfigText(&spoolCommand, ZV_STRDUP(text));
}

// A leading "@" selects the remote path's substitution instead of the ordinary one. It is brought
// to the form "@:" first, so "@spool" becomes "@:spool"; this can add one character, which the
// buffer size allows for.
int configSpoolPath(ConfigStatement& s)
{
    const char* folder = s.written(s.cursor);
    char path[CONFIG_LINE_LIMIT + 2];
    if (folder[0] == '@' && folder[1] != ':')
        snprintf(path, sizeof path, "@:%s", folder + 1);
    else
        snprintf(path, sizeof path, "%s", folder);
    const char* name = path[0] == '@' ? "[REMOTESPOOLPATH]" : "[SPOOLPATH]";
    return setSubstitution(substitutionList, name, path) == 0 ? CONFIG_ACCEPTED : CONFIG_FAILED;
}

int configPageOverflow(ConfigStatement& s)
{
    int32_t n;
    if (!parseNumberToken(s.cursor, &n))
        return CONFIG_FAILED;
    pageOverflowLines = n;
    return CONFIG_ACCEPTED;
}

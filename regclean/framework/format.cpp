// format.cpp - the format and scan engines, their conversion tables and the
// format data base.
#include "regclean/framework/format.h"

#include <algorithm>
#include <cstring>

#include "regclean/framework/codeset.h"
#include "regclean/framework/locale.h"
#include "regclean/framework/zafstring.h"

namespace {
// One table of conversions: filled from the start, the first entry of a
// letter wins, nothing is removed.
template <typename Function>
struct ConversionTable {
    struct Entry {
        char letter;
        Function function;
    };
    Entry entries[ZAF_CONVERSION_CAPACITY];
    int count = 0;

    // Null means the letter is unknown. zafFormat then prints the letter itself, while zafVScan
    // stops.
    Function Find(char letter) const
    {
        for (int i = 0; i < count; i++)
            if (entries[i].letter == letter)
                return entries[i].function;
        return nullptr;
    }
    // Does not look for the letter first: a second registration takes up a place and answers true,
    // yet Find goes on returning the earlier function. A replacement for a built-in letter must
    // therefore be registered before the built-ins are.
    bool Register(char letter, Function function)
    {
        if (count >= ZAF_CONVERSION_CAPACITY)
            return false;
        entries[count++] = Entry{letter, function};
        return true;
    }
};
ConversionTable<ZafOutputFunction> outputTable;
ConversionTable<ZafInputFunction> inputTable;
}

bool RegisterOutputConversion(char letter, ZafOutputFunction function)
{
    return outputTable.Register(letter, function);
}

bool RegisterInputConversion(char letter, ZafInputFunction function)
{
    return inputTable.Register(letter, function);
}

// How much of count fits before the terminator's place; cut records the rest.
long ZafFormatOutput::Room(long count)
{
    // end is the place kept for the terminator. In a buffer of 8 with 5 characters written, room
    // is 2, so a Put of 4 stores 2 and sets cut.
    long room = end - at;
    if (count > room) {
        cut = true;
        return room;
    }
    return count;
}

void ZafFormatOutput::Put(const char* text, long length)
{
    length = Room(length);
    if (length > 0) {
        memcpy(at, text, length);
        at += length;
    }
    *at = '\0';
}

void ZafFormatOutput::Put(const char* text)
{
    Put(text, static_cast<long>(strlen(text)));
}

void ZafFormatOutput::Fill(char c, long count)
{
    count = Room(count);
    if (count > 0) {
        memset(at, c, count);
        at += count;
    }
    *at = '\0';
}

// Digits of a width or precision; a value past a million is held there.
static int readNumber(const char*& p)
{
    long n = 0;
    // Holding n at a million on each step keeps the product from overflowing, while p still passes
    // all the digits. Without digits the answer is 0, so "%.f" has precision 0.
    while (*p >= '0' && *p <= '9')
        n = std::min(n * 10 + (*p++ - '0'), 1000000L);
    return static_cast<int>(n);
}

// The letters of a specification that only set a flag, of formats and of
// scans; each table ends with a letter 0.
struct FlagLetter {
    char letter;
    uint32_t flag;
};
// These letters are tested before the conversion table, so a conversion registered under one of
// them, 'a' for instance, is not reached. '0' is here too: in "%08d" the 0 sets the flag and the 8
// starts the width.
static const FlagLetter formatFlagLetters[] = {
    {'#', ZAF_FORMAT_ALTERNATE}, {'-', ZAF_FORMAT_LEFT}, {'0', ZAF_FORMAT_ZERO}, {',', ZAF_FORMAT_GROUPING},
    {'$', ZAF_FORMAT_CURRENCY}, {'@', ZAF_FORMAT_PARENTHESES}, {'a', ZAF_FORMAT_ALT_DIGITS},
    {'Z', ZAF_FORMAT_OBJECT}, {'h', ZAF_FORMAT_SHORT}, {'l', ZAF_FORMAT_LONG}, {'L', ZAF_FORMAT_LONG_DOUBLE},
    {'q', ZAF_FORMAT_QUAD}, {0, 0},
};
static const FlagLetter scanFlagLetters[] = {
    {'$', ZAF_SCAN_CURRENCY}, {'*', ZAF_SCAN_SUPPRESS}, {',', ZAF_SCAN_GROUPING}, {'@', ZAF_SCAN_PARENTHESES},
    {'L', ZAF_SCAN_LONG_DOUBLE}, {'Z', ZAF_SCAN_OBJECT}, {'h', ZAF_SCAN_SHORT}, {'l', ZAF_SCAN_LONG}, {0, 0},
};

// The flag a letter sets by itself; 0 when it sets none.
static uint32_t flagOf(const FlagLetter* table, char c)
{
    // The closing entry ends the search before it is compared, so a c of 0 gives no flag and
    // zafVScan can go on to handle the end of its format.
    for (; table->letter; table++)
        if (table->letter == c)
            return table->flag;
    return 0;
}

// %n: the characters so far into the next argument's 16- or 32-bit number.
static void storeCount(va_list* args, int count, bool shortNumber)
{
    if (shortNumber)
        *va_arg(*args, int16_t*) = static_cast<int16_t>(count);
    else
        *va_arg(*args, int32_t*) = count;
}

// Appends to out and returns the characters stored by this call, not the length the full text
// would have had, as C's snprintf does. args is a pointer so that each conversion function takes
// its own arguments and the next one continues after them.
int zafFormat(ZafFormatOutput& out, const char* format, va_list* args)
{
    char* start = out.at;
    const char* p = format;
    while (*p) {
        if (*p != '%') {
            const char* literal = p;
            while (*p && *p != '%')
                p++;
            out.Put(literal, p - literal);
            continue;
        }
        p++;
        uint32_t flags = 0;
        int width = 0, precision = -1;
        char letter = 0;
        while (*p && !letter) {
            char c = *p++;
            if (uint32_t flag = flagOf(formatFlagLetters, c)) {
                flags |= flag;
                continue;
            }
            switch (c) {
            // A plus sign beats a space in either order: it clears the space flag here, and a
            // later space is ignored.
            case '+': flags = (flags | ZAF_FORMAT_PLUS) & ~ZAF_FORMAT_SPACE; break;
            case ' ': if (!(flags & ZAF_FORMAT_PLUS)) flags |= ZAF_FORMAT_SPACE; break;
            case '*': {
                int w = va_arg(*args, int);
                // A negative width argument means left-aligned, as in C: -5 gives the flag and
                // width 5. INT32_MIN has no positive counterpart and is replaced before the limit
                // applies.
                if (w < 0) {
                    flags |= ZAF_FORMAT_LEFT;
                    w = w == INT32_MIN ? INT32_MAX : -w;
                }
                width = std::min(w, 1000000);
                break;
            }
            case '.':
                if (*p == '*') {
                    p++;
                    int v = va_arg(*args, int);
                    // A negative precision argument counts as no precision given, which -1 stands
                    // for.
                    precision = v < 0 ? -1 : std::min(v, 1000000);
                } else {
                    precision = readNumber(p);
                }
                break;
            default:
                if (c >= '1' && c <= '9') {
                    // Back to the first digit, which c has already consumed, so readNumber sees
                    // the whole number.
                    p--;
                    width = readNumber(p);
                } else {
                    letter = c;
                }
            }
        }
        if (!letter)
            break;   // the format ended inside a specification
        if (letter == 'n') {
            // A long or quad flag outranks a short one, so the 16-bit store needs the short flag
            // alone. The caller's pointer must match.
            storeCount(args, static_cast<int>(out.at - start),
                       (flags & ZAF_FORMAT_SHORT) && !(flags & (ZAF_FORMAT_LONG | ZAF_FORMAT_QUAD)));
        } else if (ZafOutputFunction function = outputTable.Find(letter)) {
            function(args, out, letter, flags, width, precision);
        } else {
            // An unknown letter prints itself and takes no argument, so the next conversion gets
            // the argument meant for it. "%%" prints one percent sign this way as long as no
            // function is registered for '%'.
            out.Put(&letter, 1);
        }
    }
    out.Terminate();
    return static_cast<int>(out.at - start);
}

bool FirstRegistration(bool& registered)
{
    if (registered)
        return false;
    // Set before the locale is made, so a nested call with the same flag during I18nInitialize
    // returns false instead of starting over.
    registered = true;
    if (!zafLocale)
        I18nInitialize(nullptr);
    return true;
}

// The built-in conversions, each set once per process.
static void registerBuiltIns()
{
    RegisterIntegerConversions();
    RegisterRealConversions();
    RegisterStringConversions();
}

int zafVsprintf(char* buffer, int bufferSize, const char* format, va_list args)
{
    if (!buffer || bufferSize <= 0)
        return 0;
    registerBuiltIns();
    // end is the last byte of the buffer, which leaves the terminator its place even when the text
    // is cut.
    ZafFormatOutput out{buffer, buffer + bufferSize - 1};
    va_list copy;
    // On x86-64 Linux va_list is an array type, so the parameter args is really a pointer and
    // &args would not be a va_list*. The local copy has an address that zafFormat can pass on.
    va_copy(copy, args);
    int n = zafFormat(out, format ? format : "", &copy);
    va_end(copy);
    return n;
}

int zafSprintf(char* buffer, int bufferSize, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = zafVsprintf(buffer, bufferSize, format, args);
    va_end(args);
    return n;
}

// Walks format and input together and returns the sum of what the conversions report up to the
// first mismatch. -1 means the format ended inside a specification; unlike C's sscanf, empty input
// does not give it by itself.
int zafVScan(const char* input, const char* format, va_list argList)
{
    // As for output: a scan before any format has run knows every letter.
    registerBuiltIns();
    va_list copy;
    va_copy(copy, argList);
    va_list* args = &copy;
    const char* start = input;
    const char* in = input;
    const char* p = format;
    int assigned = 0;
    while (*p) {
        // White space in the format matches a run of any length in the input, none included.
        if (zafIsSpace(static_cast<unsigned char>(*p))) {
            while (zafIsSpace(static_cast<unsigned char>(*p)))
                p++;
            while (zafIsSpace(static_cast<unsigned char>(*in)))
                in++;
            continue;
        }
        if (*p != '%') {
            // *p is not 0 here, so the end of the input is a mismatch and in does not run past its
            // terminator.
            if (*p != *in)
                break;
            p++, in++;
            continue;
        }
        p++;
        uint32_t flags = 0;
        int width = 0;
        bool ended = false, stop = false;
        while (!ended && !stop) {
            char c = *p++;
            if (uint32_t flag = flagOf(scanFlagLetters, c)) {
                flags |= flag;
                continue;
            }
            switch (c) {
            case '+': case '-': break;
            case '.':
                if (*p == '*')
                    p++;
                // A precision has no meaning for a scan: its digits are skipped and the width
                // before it is dropped too, so "%5.2f" reaches its function with width 0.
                while (*p >= '0' && *p <= '9')
                    p++;
                width = 0;
                break;
            case '%':
                if (*in != '%')
                    stop = true;
                else
                    in++;
                ended = true;
                break;
            case 'n':
                // A suppressed "%*n" stores nothing and takes no argument. In neither case does it
                // add to the assigned count.
                if (!(flags & ZAF_SCAN_SUPPRESS))
                    storeCount(args, static_cast<int>(in - start), (flags & ZAF_SCAN_SHORT) != 0);
                ended = true;
                break;
            case '\0':
                va_end(copy);
                return -1;
            default:
                if (c >= '0' && c <= '9') {
                    p--;
                    width = readNumber(p);
                    break;
                }
                ZafInputFunction function = inputTable.Find(c);
                // The function moves in past what it used. It also gets p, which stands just after
                // the letter, so it can consume more of the format. A negative result or an
                // unknown letter ends the scan, keeping the count so far.
                int result = function ? function(args, &in, c, flags, width, &p) : -1;
                if (result < 0)
                    stop = true;
                else
                    assigned += result;
                ended = true;
            }
        }
        if (stop)
            break;
    }
    va_end(copy);
    return assigned;
}

int zafScan(const char* input, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = zafVScan(input ? input : "", format ? format : "", args);
    va_end(args);
    return n;
}

// Copies the first line of text to out, which needs ZAF_FORMAT_LINE_SIZE bytes, and returns the
// start of the next line or null. "%d\n%x" copies "%d" and returns "%x". A cut line does not
// disturb the next, since the return value comes from the newline.
const char* FormatLine(char* out, const char* text)
{
    out[0] = '\0';
    if (!text || !*text)
        return nullptr;
    const char* newline = strchr(text, '\n');
    size_t length = newline ? static_cast<size_t>(newline - text) : strlen(text);
    // The line buffers hold 64 bytes: a longer line is cut.
    if (length > ZAF_FORMAT_LINE_SIZE - 1)
        length = ZAF_FORMAT_LINE_SIZE - 1;
    memcpy(out, text, length);
    out[length] = '\0';
    return newline ? newline + 1 : nullptr;
}

// ---- format data ----

ZAF_CLASS(ZafFormatData, 3101, ZafData)

static int formatWith(ZafFormatOutput& out, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = zafFormat(out, format, &args);
    va_end(args);
    return n;
}

// The line with "Z" after its first "%", so the conversion takes this object.
static void withObjectFlag(char line[ZAF_FORMAT_LINE_SIZE + 1])
{
    char* percent = strchr(line, '%');
    if (!percent)
        return;
    // The count includes the terminator, and the regions overlap, hence memmove. The text grows by
    // one, which is why the callers' buffers have one byte more than FormatLine fills: 63
    // characters, the Z and the terminator make 65.
    memmove(percent + 2, percent + 1, strlen(percent + 1) + 1);
    percent[1] = 'Z';
}

// Uses just the first line of format, so "%d" becomes "%Zd" and is given this object as its
// argument.
int ZafFormatData::FormatSelf(char* buffer, int bufferLength, const char* format)
{
    if (!buffer || bufferLength <= 0)
        return 0;
    char line[ZAF_FORMAT_LINE_SIZE + 1];
    FormatLine(line, format);
    withObjectFlag(line);
    ZafFormatOutput out{buffer, buffer + bufferLength - 1};
    int n = formatWith(out, line, static_cast<ZafFormatData*>(this));
    // A cut text answers 0 although the buffer holds its beginning, so a caller must go by the
    // answer and not by the buffer.
    return out.cut ? 0 : n;
}

// Tries the lines of format in turn, each from the start of text, until one gives a result other
// than 0. That includes -1 from a line that ends inside a specification, which keeps later lines
// from being tried.
int ZafFormatData::ScanSelf(const char* text, const char* format)
{
    if (!text)
        return 0;
    char line[ZAF_FORMAT_LINE_SIZE + 1];
    for (const char* rest = format; rest;) {
        rest = FormatLine(line, rest);
        // An empty line has no conversion to try; skipping it goes on to the next line, or ends
        // the loop when rest is null.
        if (!line[0])
            continue;
        withObjectFlag(line);
        if (int result = zafScan(text, line, static_cast<ZafFormatData*>(this)))
            return result;
    }
    return 0;
}

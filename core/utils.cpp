// utils.cpp - the methods of the shared value types (font flags, attributes,
// row/column pairs), C strings from counted bytes, and the clock, work-file
// names, key mapping and small text services of utils.h.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <strings.h>

#include "core/basic.h"
#include "core/countedtext.h"
#include "core/platform/platform.h"
#include "core/process.h"
#include "core/scanning.h"
#include "core/utils.h"
#include "core/valuetypes.h"
#include "core/zvalloc.h"

// Combines fonts, attributes and screen positions, and supplies small services for text, time,
// work files and key mapping. Font merges choose style bits group by group, while attribute merges
// add flags and take the values those flags announce. setWorkstationIdentity has to run before
// workFileName, which builds the stored numbers into the name. The key mapping lives in a table, a
// code array and a count that must change together, and setKeyboardMapping replaces them as a set.
tcb t;

// ---- FontFlags ----------------------------------------------------------

int16_t FontFlags::pickGroup(const FontFlags& other, int16_t mask) const
{
    // One bit set in this style claims the whole group, so bits of both fonts never mix: with mask
    // 0x0F, own 0x02 against 0x01 gives 0x02, and own 0 gives 0x01.
    return static_cast<int16_t>((styleWord & mask) ? (styleWord & mask) : (other.styleWord & mask));
}

// this is the more specific font; the fallback fills in what it leaves open.
FontFlags FontFlags::merge(const FontFlags& fallback) const
{
    FontFlags result;
    // A font with its own id keeps its slant and weight as they are, even when unset; only size
    // and width can still come from the fallback.
    if (fontIdWord != 0) {
        result.fontIdWord = fontIdWord;
        result.styleWord = styleWord;
    } else {
        result.fontIdWord = fallback.fontIdWord;
        // 0x3000 covers FONT_SIZEGLYPH and FONT_UNDER, which exclude nothing and are therefore
        // taken from both sides.
        result.styleWord = static_cast<int16_t>(pickGroup(fallback, FONT_SLANT_GROUP) | pickGroup(fallback, FONT_WEIGHT_GROUP)
                                                | (styleWord & 0x3000) | (fallback.styleWord & 0x3000));
    }
    // Where this font has a size or width, pickGroup returns the bits already present and the OR
    // changes nothing. With an own id, style 0x0402 and fallback 0x0121 give 0x0422: the width is
    // filled in, the fallback's size and italics are not.
    result.styleWord = static_cast<int16_t>(result.styleWord | pickGroup(fallback, FONT_SIZE_GROUP) | pickGroup(fallback, FONT_WIDTH_GROUP));
    return result;
}

// ---- Attribute ----------------------------------------------------------

// Overlays another attribute: flags are OR-ed; colours and font are taken
// only where the other one gives them.
void Attribute::merge(const Attribute& other)
{
    // Flags only accumulate, so a merge never takes ATTR_PROTECT away.
    flags |= other.flags;
    if (other.flags & ATTR_FG_RGB)
        foreground = other.foreground;
    if (other.flags & ATTR_BG_RGB)
        background = other.background;
    if (other.flags & ATTR_FONT)
        font.assign(other.font);
}

// What gives one side's colour: its RGB and Windows-colour flags, and the
// system colour numbers of a protected, a hilited, a sunken and a plain field.
struct ColorSide {
    int32_t rgbFlag, windowsFlag;
    int32_t protect, hilite, sunken, plain;
};

// The order of the tests is the precedence: protection beats RGB, and RGB beats the numbered
// colours. Without the Windows flag the palette slot is used as it stands. With it, hilite beats
// sunken, so a foreground with both gives 19.
static AttributeColor sideColor(int32_t flags, const ColorSide& side, int32_t rgb, int32_t pc)
{
    if (flags & ATTR_PROTECT)
        return {false, side.protect};
    if (flags & side.rgbFlag)
        return {true, rgb};
    if (!(flags & side.windowsFlag))
        return {false, pc};
    return {false, (flags & ATTR_HILITE) ? side.hilite : (flags & ATTR_SUNKEN) ? side.sunken : side.plain};
}

AttributeColor Attribute::foregroundColor() const
{
    static constexpr ColorSide side{ATTR_FG_RGB, ATTR_FG_WINDOWS, 16, 19, 25, 21};
    return sideColor(flags, side, foreground, flags & ATTR_FG_PC);
}

AttributeColor Attribute::backgroundColor() const
{
    static constexpr ColorSide side{ATTR_BG_RGB, ATTR_BG_WINDOWS, 17, 18, 24, 20};
    // The background slot lies in bits 4 to 7 and is shifted down to 0 to 15: flags 0x70 give slot
    // 7.
    return sideColor(flags, side, background, (flags >> 4) & 0xF);
}

// ---- RowCol -------------------------------------------------------------

RowCol& minRowCol(RowCol& result, const RowCol& a, const RowCol& b)
{
    // Both values are computed before set stores them, so result may be the same object as a or b.
    result.set(minOf(a.row, b.row), minOf(a.column, b.column));
    return result;
}

RowCol& maxRowCol(RowCol& result, const RowCol& a, const RowCol& b)
{
    result.set(maxOf(a.row, b.row), maxOf(a.column, b.column));
    return result;
}

bool rectanglesOverlap(RowCol start1, RowCol end1, RowCol start2, RowCol end2)
{
    RowCol start, end;
    // The common area runs from the larger start to the smaller end, and the corners are
    // inclusive. (1,1)-(2,5) and (2,5)-(4,8) share the one cell (2,5), so they overlap.
    return maxRowCol(start, start1, start2).lessOrEqual(minRowCol(end, end1, end2));
}

// ---- counted strings ----------------------------------------------------

char* bytesToCString(const char* bytes, int n)
{
    // The extra byte is for the NUL. The caller owns the text, and gets null when the allocation
    // fails.
    char* text = static_cast<char*>(ZV_MALLOC(n + 1));
    if (text)
        copyBytesToCString(bytes, n, text);
    return text;
}

// The buffer needs n + 1 bytes. NUL bytes within the source are copied too, so a C string reader
// stops at the first of them.
int copyBytesToCString(const char* bytes, int n, char* buffer)
{
    memcpy(buffer, bytes, n);
    buffer[n] = 0;
    return n;
}

// ---- clock ------------------------------------------------------------

int32_t dateTimeOffset = 0;

// File time (100-ns units since 1601) of 1970-01-01 04:00:00 UTC.
#define CLOCK_EPOCH_FILETIME 116444880000000000LL
#define FILETIME_UNITS_PER_SECOND 10000000.0
// Midnight of 1970-01-01 UTC, 144000000000 units or 14400 seconds before CLOCK_EPOCH_FILETIME, so
// the clock reads -14400 at that moment.
#define FILETIME_AT_UNIX_EPOCH 116444736000000000LL

double fileTimeToClockSeconds(int64_t fileTime)
{
    return static_cast<double>(fileTime - CLOCK_EPOCH_FILETIME) / FILETIME_UNITS_PER_SECOND;
}

double secondsSince1970()
{
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    // Seconds and nanoseconds both become 100-ns units here. dateTimeOffset is not part of the
    // result.
    int64_t fileTime = FILETIME_AT_UNIX_EPOCH + static_cast<int64_t>(now.tv_sec) * 10000000LL + now.tv_nsec / 100;
    return fileTimeToClockSeconds(fileTime);
}

// ---- text ---------------------------------------------------------------

int upperCase(char* text)
{
    // Each byte is replaced by one byte, so offsets stay the same, as mixedCasePosition requires
    // of an upper-case copy.
    int n = 0;
    for (; text[n]; n++)
        text[n] = static_cast<char>(asciiUpper(text[n]));
    return n;
}

int trimTrailingBlanks(char* text)
{
    int n = static_cast<int>(strlen(text));
    // The unsigned cast keeps bytes from 128 up, which could otherwise count as negative and be
    // trimmed.
    while (n > 0 && static_cast<unsigned char>(text[n - 1]) <= ' ')
        n--;
    text[n] = 0;
    return n;
}

// Stepping over the NUL lets repeated calls read a list of NUL-separated numbers: "12", NUL, "7"
// gives 12 and then 7. The caller must know how many there are, because the cursor ends up past
// the last NUL. Without a digit the result is 0.
int32_t nextNumberToken(char** cursor)
{
    int32_t value;
    *cursor += parseDigits(*cursor, &value);
    if (**cursor == 0)
        (*cursor)++;
    return value;
}

// ---- share modes and memory -------------------------------------------------

static const uint8_t shareConflictMasks[5] = {0x1F, 0x15, 0x17, 0x01, 0x07};

bool isShareConflict(int newMode, int openMode)
{
    // A mode outside 0 to 4 counts as a conflict, which also keeps the table index in range.
    if (!BETWEEN(0, 4, newMode) || !BETWEEN(0, 4, openMode))
        return true;
    // The open mode picks the mask and the new mode picks the bit: a mask of 0x15 refuses new
    // modes 0, 2 and 4.
    return (shareConflictMasks[openMode] >> newMode) & 1;
}

int64_t capToAvailableMemory(int64_t bytes)
{
    int64_t available = osAvailableMemory();
    // A reported amount of 0 or less sets no limit.
    return available > 0 && available < bytes ? available : bytes;
}

// ---- work files ---------------------------------------------------------------

static int32_t workstationWsid = 0;
static int32_t workstationSession = 0;

int32_t currentWsid()
{
    return workstationWsid;
}

int32_t currentSessionId()
{
    return workstationSession;
}

void setWorkstationIdentity(int32_t wsid, int32_t session)
{
    workstationWsid = wsid;
    workstationSession = session;
}

char* workFileName(char* buffer, size_t size, const char* folder, int sequence, const char* extension)
{
    // The folder must bring its own separator: "/tmp/", workstation 7, session 1, sequence 23 and
    // ".wrk" give "/tmp/w007123.wrk".
    snprintf(buffer, size, "%sw%03d%1d%d%s", folder, currentWsid(), currentSessionId(), sequence, extension);
    return buffer;
}

bool isWorkFileName(const char* name)
{
    const char* base = name;
    for (const char* c = name; *c; c++)
        if (*c == '\\' || *c == '/' || *c == ':')
            base = c + 1;
    if (base[0] != 'w' && base[0] != 'W')
        return false;
    size_t digits = strspn(base + 1, "0123456789");
    const char* extension = base + 1 + digits;
    // Five is the minimum because the name holds at least three digits of workstation id, one of
    // session and one of sequence.
    return digits >= 5 && (strcmp(extension, ".$$$") == 0 || strcasecmp(extension, ".wrk") == 0);
}

// ---- key mapping ----------------------------------------------------------------

#define MAX_KEY_CODES 200

int32_t keyMappingCount = 0;
KeyMapping* keyMappingTable = nullptr;
int16_t* keyMappingCodes = nullptr;

void clearKeyboardMapping()
{
    ZV_FREE_CLEAR(keyMappingTable);
    ZV_FREE_CLEAR(keyMappingCodes);
    // With the count at 0, setKeyboardMapping does not look into the freed table.
    keyMappingCount = 0;
}

int parseKeyCode(const char* text, int32_t* code)
{
    // A code has four digits when its first or second pair is "00", otherwise two: "003B" and
    // "4100" are single codes, "4142" is two. The length test keeps the second comparison inside
    // the text.
    bool four = strncmp(text, "00", 2) == 0 || (strlen(text) >= 4 && strncmp(text + 2, "00", 2) == 0);
    int digits = four ? 4 : 2;
    return parseHex(text, code, digits) == digits ? digits : 0;
}

// Builds new arrays beside the old ones and swaps them at the end, so bad text returns -1 with the
// old mapping intact. A key that is mapped again is left out of the copy and appended, which moves
// it to the end of the table.
int setKeyboardMapping(const char* text)
{
    if (strncmp(text, "CLEAR", 5) == 0) {
        clearKeyboardMapping();
        return 0;
    }
    int32_t key;
    int used = parseKeyCode(text, &key);
    if (used == 0)
        return -1;
    const char* p = skipBlanks(text + used);
    // Tested before any code is read, since the L of CLEAR is no hex digit and would fail the
    // parse.
    bool remove = strncmp(p, "CLEAR", 5) == 0;
    int16_t codes[MAX_KEY_CODES];
    int count = 0;
    if (!remove) {
        while (static_cast<unsigned char>(*p) > ' ') {
            int32_t code;
            int n = parseKeyCode(p, &code);
            // The limit is checked before the store, so the index stays below MAX_KEY_CODES.
            if (n == 0 || count == MAX_KEY_CODES)
                return -1;
            codes[count++] = static_cast<int16_t>(code);
            p += n;
        }
    }
    // The closing entry's firstCode equals the number of codes in use. The total still includes
    // codes of a key about to be replaced or removed, so it is an upper bound.
    int32_t oldCodes = keyMappingCount ? keyMappingTable[keyMappingCount].firstCode : 0;
    int32_t total = count + oldCodes;
    if (total == 0)
        return 0;
    // Two spare entries: one for a new key and one for the closing entry.
    KeyMapping* newKeyTable = static_cast<KeyMapping*>(ZV_MALLOC((keyMappingCount + 2) * sizeof(KeyMapping)));
    int16_t* newKeyTableData = static_cast<int16_t*>(ZV_MALLOC(total * sizeof(int16_t)));
    ZV_ASSERT(newKeyTable && newKeyTableData);
    int entries = 0;
    int32_t next = 0;
    for (int i = 0; i < keyMappingCount; i++) {
        if (keyMappingTable[i].key == key)
            continue;
        int32_t from = keyMappingTable[i].firstCode;
        // An entry ends where the next begins, and the last one ends at the closing entry. With
        // starts 0, 2 and a closing 5, the second key owns three codes.
        int32_t n = keyMappingTable[i + 1].firstCode - from;
        newKeyTable[entries].key = keyMappingTable[i].key;
        newKeyTable[entries].firstCode = next;
        memcpy(newKeyTableData + next, keyMappingCodes + from, n * sizeof(int16_t));
        next += n;
        entries++;
    }
    if (!remove) {
        newKeyTable[entries].key = key;
        newKeyTable[entries].firstCode = next;
        memcpy(newKeyTableData + next, codes, count * sizeof(int16_t));
        next += count;
        entries++;
    }
    newKeyTable[entries].key = 0;
    newKeyTable[entries].firstCode = next;
    // Only now may the old arrays go, because the loop above copies from them.
    clearKeyboardMapping();
    keyMappingTable = newKeyTable;
    keyMappingCodes = newKeyTableData;
    keyMappingCount = entries;
    return 0;
}

// ---- plain text services ------------------------------------------------------

char* copyText(char* destination, const char* source)
{
    return strcpy(destination, source);
}

char* appendText(char* destination, const char* source)
{
    return strcat(destination, source);
}

size_t textLength(const char* text)
{
    return strlen(text);
}

int compareBytesNoCase(const void* a, const void* b, size_t n)
{
    const unsigned char* pa = static_cast<const unsigned char*>(a);
    const unsigned char* pb = static_cast<const unsigned char*>(b);
    for (size_t i = 0; i < n; i++) {
        int d = asciiLower(pa[i]) - asciiLower(pb[i]);
        if (d)
            return d;
    }
    return 0;
}

// Folding to lower case also decides the order: an underscore (95) sorts before the letters, which
// start at 97.
int compareTextNoCase(const char* a, const char* b)
{
    const unsigned char* pa = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* pb = reinterpret_cast<const unsigned char*>(b);
    for (;; pa++, pb++) {
        int d = asciiLower(*pa) - asciiLower(*pb);
        // A shorter text sorts first, since its NUL meets a larger byte; two NULs together mean
        // equal.
        if (d || !*pa)
            return d;
    }
}

int compareBytes(const void* a, const void* b, size_t n)
{
    return memcmp(a, b, n);
}

char* copyTextBounded(char* destination, const char* source, size_t n)
{
    if (n == 0)
        return destination;
    // strncpy fills unused space with NULs, so all n bytes are written. With n = 4, "ABCDE"
    // becomes "ABC".
    strncpy(destination, source, n);
    destination[n - 1] = 0;
    return destination;
}

int startsWithName(const char* text, int textLength, const char* name, int nameLength)
{
    // The length test comes first, so no more than textLength bytes are compared. An empty name
    // returns 0, the same as a mismatch.
    if (textLength < nameLength || strncasecmp(text, name, nameLength) != 0)
        return 0;
    return nameLength;
}

char* findLastChar(const char* text, int c)
{
    return const_cast<char*>(strrchr(text, c));
}

// ---- font text -----------------------------------------------------------------------

int32_t fontFlagsText(const FontFlags& flags, char* out, int32_t size)
{
    static const struct { int16_t bit; const char* word; } words[] = {
        {FONT_MAX, "MAX"}, {FONT_LARGE, "LARGE"}, {FONT_MEDIUM, "MEDIUM"}, {FONT_SMALL, "SMALL"},
        {FONT_WIDTH_PLUS, "WIDTH+"}, {FONT_WIDTH, "WIDTH"}, {FONT_WIDTH_MINUS, "WIDTH-"}, {FONT_NOWIDTH, "NOWIDTH"},
        {FONT_ITAL, "ITAL"}, {FONT_SLANT, "SLANT"}, {FONT_BOLD, "BOLD"}, {FONT_LIGHT, "LIGHT"},
        {FONT_UNDER, "UNDER"}, {FONT_SIZEGLYPH, "SIZEGLYPH"},
    };
    if (size <= 0)
        return 0;
    out[0] = 0;
    if (flags.fontId() != 0 && coreHooks.fontFaceName) {
        coreHooks.fontFaceName(flags.fontId(), out, size);
        // Ends the text whatever the hook wrote, since strlen follows.
        out[size - 1] = 0;
    }
    size_t n = strlen(out);
    for (const auto& w : words) {
        if (!(flags.getStyle() & w.bit))
            continue;
        size_t length = strlen(w.word) + (n ? 1 : 0);
        // Leaves room for the NUL: after "MEDIUM", ":BOLD" makes 11 characters and needs a size of
        // 12. Stopping here, instead of trying shorter words, keeps the result a plain beginning
        // of the full text.
        if (n + length >= static_cast<size_t>(size))
            break;
        if (n)
            out[n++] = ':';
        memcpy(out + n, w.word, strlen(w.word) + 1);
        n += strlen(w.word);
    }
    return static_cast<int32_t>(n);
}

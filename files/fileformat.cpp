// fileformat.cpp - reader and writer of the stored forms of internal, key
// and external files, the key builder and translate tables.
//
// Header of internal files (kind 4, ISAM key files too) and B-tree key files
// (kind 7), at offset 0. int16 and int32 fields are in the byte order of the
// machine that made the file; a header-length field outside 15..256 means the
// other order, and the starred fields are then byte-reversed both ways.
//
//   offset        size       field
//   0             4          record count*
//   4             4          version*
//   8             1          kind: 4 or 7
//   9             2          record length* (data bytes, without the status byte)
//   11            2          header length* (15..256)
//   13            1          key-part count (0..6)
//   14            1          flags: 0x0F collating choice, 0x10 a key part has
//                            flag letters, 0x20 the chain word is kept
//   15            4 x count  key parts: int16 position* (from 1), byte length, byte flags
//   15 + 4 x count  4        chain word: first deleted record, big-endian (only
//                            when flag 0x20 is set and the header has room for it)
//   then          ..         zero bytes up to the header length (a file an earlier
//                            runtime appended to may hold its length at 48, 8 bytes,
//                            until its header is written again; nothing reads it)
//
// Records of internal files, from the header length on, record n at
// header length + (n - 1) x (record length + 1):
//
//   0             1          status: 0x20 active, 0x44 deleted (bit 0x40 or 0x04)
//   1             length     data; linked files: data 0..3 next, 4..7 previous
//                            record (big-endian, 0 none); a deleted record in the
//                            chain: data 0..3 the next deleted record (big-endian)
//
// External files: no header, no status byte, record n at (n - 1) x length.
//
// Translate table file: 256 bytes, byte i what input byte i becomes when read;
// optionally 256 more, byte i what byte i becomes when written.
//
// Key: the parts of the record one after the other, then the record number
// as 4 bytes in the file's own order.
#include "files/fileformat.h"

#include <cstring>

#include "core/basic.h"
#include "core/byteorder.h"
#include "core/config.h"
#include "core/errors.h"
#include "files/fileos.h"
#include "files/ufcb.h"


// Room the header needs besides the fixed bytes: the chain word, and for
// key parts their entries and the end mark.
#define KEY_PART_BYTES 4
#define KEY_PART_END_BYTES 2
#define KEY_RECORD_BYTES 4

int headerLengthForNewFile(int recordLength, int keyPartCount, bool chain, int kind)
{
    if (kind == FCB_KIND_BTREE)
        return HEADER_MAX_LENGTH;
    int start = recordLength + 1;
    int needed = HEADER_FIXED_BYTES + (chain ? CHAIN_WORD_BYTES : 0);
    if (keyPartCount > 0)
        needed += KEY_PART_END_BYTES + KEY_PART_BYTES * keyPartCount;
    if (start > HEADER_MAX_LENGTH)
        return HEADER_MAX_LENGTH;
    if (start < needed)
        return (needed + start - 1) / start * start;
    return start;
}

int chainWordOffset(const fcb* file)
{
    return HEADER_FIXED_BYTES + KEY_PART_BYTES * file->keyPartCount;
}

bool headerHasChainRoom(const fcb* file)
{
    return file->keyPartCount <= MAX_KEY_PARTS && chainWordOffset(file) + CHAIN_WORD_BYTES <= file->headerLength;
}

int keepDeletedChain(fcb* file)
{
    if (!headerHasChainRoom(file))
        return ERR_NOT_DATA_FILE;
    file->headerFlags |= HEADER_CHAIN;
    file->chainDeleted = CHAIN_DELETED_KEPT;
    return 0;
}

// ---- header ------------------------------------------------------------------

static void getField(void* value, const uint8_t* bytes, int width, bool reversed)
{
    memcpy(value, bytes, static_cast<size_t>(width));
    if (reversed)
        reverseBytes(value, width);
}

static void putField(uint8_t* bytes, const void* value, int width, bool reversed)
{
    memcpy(bytes, value, static_cast<size_t>(width));
    if (reversed)
        reverseBytes(bytes, width);
}

int readFileHeader(fcb* file, int handle)
{
    uint8_t bytes[HEADER_FIXED_BYTES];
    if (fileOsSeek(handle, 0, 0) < 0 || fileOsRead(handle, bytes, HEADER_FIXED_BYTES) != HEADER_FIXED_BYTES)
        return ERR_NOT_DATA_FILE;
    bool reversed = false;
    int16_t headerLength;
    getField(&headerLength, bytes + 11, 2, false);
    if (!BETWEEN(HEADER_FIXED_BYTES, HEADER_MAX_LENGTH, headerLength)) {
        reversed = true;
        getField(&headerLength, bytes + 11, 2, true);
        if (!BETWEEN(HEADER_FIXED_BYTES, HEADER_MAX_LENGTH, headerLength))
            return ERR_NOT_DATA_FILE;
    }
    uint8_t kind = bytes[8];
    uint8_t partCount = bytes[13];
    if ((kind != UFTYPE_INTERNAL && kind != FCB_KIND_BTREE) || partCount > MAX_KEY_PARTS ||
        HEADER_FIXED_BYTES + KEY_PART_BYTES * partCount > headerLength)
        return ERR_NOT_DATA_FILE;
    int32_t recordCount, version;
    int16_t recordLength;
    getField(&recordCount, bytes + 0, 4, reversed);
    getField(&version, bytes + 4, 4, reversed);
    getField(&recordLength, bytes + 9, 2, reversed);
    if (recordLength < 1 || recordCount < 0)
        return ERR_NOT_DATA_FILE;

    file->recordCount = recordCount;
    file->version = version;
    file->kind = kind;
    file->recordLength = recordLength;
    file->headerLength = headerLength;
    file->keyPartCount = partCount;
    file->headerFlags = bytes[14];
    file->swapped = reversed ? 1 : 0;
    file->collate = file->headerFlags & HEADER_COLLATE_MASK;
    file->keyFlagged = file->headerFlags & HEADER_KEY_FLAGS;
    // A chain flag in a header without room for the chain word is not
    // believed: that place holds the first record.
    if ((file->headerFlags & HEADER_CHAIN) && headerHasChainRoom(file)) {
        file->chainDeleted = CHAIN_DELETED_KEPT;
    } else {
        file->headerFlags &= static_cast<uint8_t>(~HEADER_CHAIN);
        file->chainDeleted = 0;
    }
    // B-tree key files lay out their nodes themselves.
    if (kind == UFTYPE_INTERNAL)
        file->recordAreaEnd = headerLength + static_cast<int64_t>(recordCount) * (recordLength + 1);
    file->filePos = HEADER_FIXED_BYTES;
    return 0;
}

int readHeaderKeyParts(fcb* file, int handle)
{
    int count = file->keyPartCount;
    if (count > MAX_KEY_PARTS || HEADER_FIXED_BYTES + KEY_PART_BYTES * count > file->headerLength)
        return ERR_NOT_DATA_FILE;
    bool chain = file->chainDeleted && headerHasChainRoom(file);
    int area = KEY_PART_BYTES * count + (chain ? CHAIN_WORD_BYTES : 0);
    uint8_t bytes[KEY_PART_BYTES * MAX_KEY_PARTS + CHAIN_WORD_BYTES];
    if (area > 0) {
        file->filePos = -1;
        if (fileOsSeek(handle, HEADER_FIXED_BYTES, 0) < 0 || fileOsRead(handle, bytes, area) != area)
            return ERR_NOT_DATA_FILE;
        file->filePos = HEADER_FIXED_BYTES + area;
    }
    KeyPart parts[MAX_KEY_PARTS];
    int32_t total = 0;
    for (int i = 0; i < count; i++) {
        const uint8_t* entry = bytes + KEY_PART_BYTES * i;
        getField(&parts[i].position, entry, 2, file->swapped != 0);
        parts[i].length = entry[2];
        parts[i].flags = entry[3];
        if (parts[i].position < 1 || parts[i].length < 1)
            return ERR_NOT_DATA_FILE;
        total += parts[i].length;
    }
    if (count > 0 && total > file->recordLength)
        return ERR_NOT_DATA_FILE;
    if (int error = resizeKeyPartTable(file, file->headerLength - HEADER_FIXED_BYTES))
        return error;
    memcpy(file->keyParts, parts, sizeof(KeyPart) * static_cast<size_t>(count));
    file->keyParts[count] = KeyPart{KEY_PART_END, 0, 0};
    file->keyPartsLength = total;
    file->deletedHead = chain ? getLink(bytes + KEY_PART_BYTES * count) : 0;
    return 0;
}

// The 15 fixed bytes in the order asked for; the chain flag only where the
// chain word has room.
static void fixedHeaderBytes(const fcb* file, uint8_t* bytes, bool reversed)
{
    putField(bytes + 0, &file->recordCount, 4, reversed);
    putField(bytes + 4, &file->version, 4, reversed);
    bytes[8] = file->kind;
    putField(bytes + 9, &file->recordLength, 2, reversed);
    putField(bytes + 11, &file->headerLength, 2, reversed);
    bytes[13] = file->keyPartCount;
    uint8_t flags = file->headerFlags & static_cast<uint8_t>(~HEADER_CHAIN);
    if (file->chainDeleted && headerHasChainRoom(file))
        flags |= HEADER_CHAIN;
    bytes[14] = flags;
}

int writeFileHeader(fcb* file, int handle, int native)
{
    if (!BETWEEN(HEADER_FIXED_BYTES, HEADER_MAX_LENGTH, file->headerLength) || file->keyPartCount > MAX_KEY_PARTS ||
        HEADER_FIXED_BYTES + KEY_PART_BYTES * file->keyPartCount > file->headerLength)
        return 1;
    bool reversed = file->swapped && !native;
    uint8_t bytes[HEADER_MAX_LENGTH] = {};
    fixedHeaderBytes(file, bytes, reversed);
    int count = file->keyPartCount;
    for (int i = 0; i < count && file->keyParts; i++) {
        uint8_t* entry = bytes + HEADER_FIXED_BYTES + KEY_PART_BYTES * i;
        putField(entry, &file->keyParts[i].position, 2, reversed);
        entry[2] = file->keyParts[i].length;
        entry[3] = file->keyParts[i].flags;
    }
    if (bytes[14] & HEADER_CHAIN)
        putLink(bytes + chainWordOffset(file), file->deletedHead);
    file->filePos = -1;
    if (fileOsSeek(handle, 0, 0) < 0)
        return 1;
    for (int remaining = file->headerLength; remaining > 0;) {
        int piece = minOf(remaining, HEADER_MAX_LENGTH);
        if (fileOsWrite(handle, bytes, piece) != piece)
            return 1;
        remaining -= piece;
    }
    file->filePos = file->headerLength;
    return 0;
}

int rewriteFixedHeader(fcb* file, int handle, int native)
{
    uint8_t bytes[HEADER_FIXED_BYTES];
    fixedHeaderBytes(file, bytes, file->swapped && !native);
    file->filePos = -1;
    if (fileOsSeek(handle, 0, 0) < 0 || fileOsWrite(handle, bytes, HEADER_FIXED_BYTES) != HEADER_FIXED_BYTES)
        return 1;
    file->filePos = HEADER_FIXED_BYTES;
    return 0;
}

// ---- records -------------------------------------------------------------------

int32_t storedRecordBytes(const fcb* file)
{
    return file->kind == UFTYPE_EXTERNAL ? file->recordLength : file->recordLength + 1;
}

int64_t recordOffset(const fcb* file, int32_t n)
{
    int64_t header = file->kind == UFTYPE_EXTERNAL ? 0 : file->headerLength;
    return header + static_cast<int64_t>(n - 1) * storedRecordBytes(file);
}

int32_t recordsInFile(const fcb* file, int64_t size)
{
    int64_t header = file->kind == UFTYPE_EXTERNAL ? 0 : file->headerLength;
    int32_t bytes = storedRecordBytes(file);
    if (bytes <= 0 || size <= header)
        return 0;
    int64_t records = (size - header) / bytes;
    return records > INT32_MAX ? INT32_MAX : static_cast<int32_t>(records);
}

int checkHeaderRecordCount(const fcb* file, int64_t size)
{
    return file->recordCount > recordsInFile(file, size) ? ERR_HEADER_COUNT : 0;
}

int readChainWord(fcb* file, int handle)
{
    uint8_t word[CHAIN_WORD_BYTES];
    file->filePos = -1;
    if (!headerHasChainRoom(file) || fileOsSeek(handle, chainWordOffset(file), 0) != chainWordOffset(file) ||
        fileOsRead(handle, word, CHAIN_WORD_BYTES) != CHAIN_WORD_BYTES)
        return -1;
    file->deletedHead = getLink(word);
    return 0;
}

int writeChainWord(fcb* file, int handle)
{
    uint8_t word[CHAIN_WORD_BYTES];
    putLink(word, file->deletedHead);
    file->filePos = -1;
    if (!headerHasChainRoom(file) || fileOsSeek(handle, chainWordOffset(file), 0) != chainWordOffset(file) ||
        fileOsWrite(handle, word, CHAIN_WORD_BYTES) != CHAIN_WORD_BYTES)
        return -1;
    return 0;
}

int32_t getLink(const uint8_t* bytes)
{
    return static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
                                static_cast<uint32_t>(bytes[2]) << 8 | bytes[3]);
}

void putLink(uint8_t* bytes, int32_t value)
{
    auto v = static_cast<uint32_t>(value);
    bytes[0] = static_cast<uint8_t>(v >> 24);
    bytes[1] = static_cast<uint8_t>(v >> 16);
    bytes[2] = static_cast<uint8_t>(v >> 8);
    bytes[3] = static_cast<uint8_t>(v);
}

// ---- keys ----------------------------------------------------------------------

static bool isDigit(uint8_t c)
{
    return c >= '0' && c <= '9';
}

// The base year's rule: years from the base year on sort first.
static int convertYear(int year)
{
    int base = baseYear % 100;
    if (!BETWEEN(0, 100, year))
        return year;
    return year < base ? year - base + 100 : year - base;
}

static void convertCharacterYear(uint8_t* field, int length)
{
    int first = 0;
    while (first < length && field[first] == ' ')
        first++;
    if (first < length) {
        bool digits = true;
        for (int i = first; i < length; i++)
            digits = digits && isDigit(field[i]);
        if (digits)
            memset(field, '0', static_cast<size_t>(first));
    }
    for (int i = 0; i < length; i++)
        if (!isDigit(field[i]) && field[i] != '/' && field[i] != ' ')
            return;
    if (length >= 6 && memcmp(field, "000000", 6) == 0)
        return;
    if (length >= 8 && memcmp(field, "00/00/00", 8) == 0)
        return;
    int width = minOf(length, 2);
    bool blank = true;
    int year = 0;
    for (int i = 0; i < width; i++) {
        if (field[i] == '/')
            return;
        if (field[i] != ' ') {
            blank = false;
            year = year * 10 + (field[i] - '0');
        }
    }
    if (blank)
        return;
    if (length == 1)
        year *= 10;
    year = convertYear(year);
    if (length == 1) {
        field[0] = static_cast<uint8_t>('0' + year / 10 % 10);
    } else {
        field[0] = static_cast<uint8_t>('0' + year / 10 % 10);
        field[1] = static_cast<uint8_t>('0' + year % 10);
    }
}

static uint64_t powerOf100(int d)
{
    uint64_t p = 1;
    while (d-- > 0)
        p *= 100;
    return p;
}

// A number whose year stands above unit (the digits below it kept): false
// when it holds no date (zero) or no two-digit year to convert.
static bool convertYearOfValue(uint64_t& value, uint64_t unit)
{
    if (value == 0)
        return false;
    uint64_t year = value / unit;
    if (year > 100)
        return false;
    value = static_cast<uint64_t>(convertYear(static_cast<int>(year))) * unit + value % unit;
    return true;
}

// Binary parts: an unsigned big-endian number of up to 8 bytes.
static void convertBinaryYear(uint8_t* field, int length)
{
    if (length > 8)
        return;
    uint64_t value = 0;
    for (int i = 0; i < length; i++)
        value = value << 8 | field[i];
    if (!convertYearOfValue(value, powerOf100(minOf(length - 1, 2))))
        return;
    for (int i = length - 1; i >= 0; i--, value >>= 8)
        field[i] = static_cast<uint8_t>(value);
}

// Packed parts: two digits a byte, the last nibble the sign, which is kept.
static void convertPackedYear(uint8_t* field, int length)
{
    int digits = 2 * length - 1;
    if (length < 1 || digits > 19)
        return;
    uint64_t value = 0;
    for (int i = 0; i < digits; i++) {
        int nibble = i % 2 == 0 ? field[i / 2] >> 4 : field[i / 2] & 0x0F;
        if (nibble > 9)
            return;
        value = value * 10 + static_cast<uint64_t>(nibble);
    }
    if (!convertYearOfValue(value, powerOf100(maxOf(length - 2, 0))))
        return;
    for (int i = digits - 1; i >= 0; i--, value /= 10) {
        auto digit = static_cast<uint8_t>(value % 10);
        if (i % 2 == 0)
            field[i / 2] = static_cast<uint8_t>((field[i / 2] & 0x0F) | digit << 4);
        else
            field[i / 2] = static_cast<uint8_t>((field[i / 2] & 0xF0) | digit);
    }
}

void convertDateKeyField(uint8_t* field, int length, int conversionType)
{
    if (length < 1)
        return;
    switch (conversionType) {
    case DATEKEY_BINARY: convertBinaryYear(field, length); break;
    case DATEKEY_PACKED: convertPackedYear(field, length); break;
    default: convertCharacterYear(field, length); break;
    }
}

void convertKeyPartBytes(uint8_t flags, uint8_t* bytes, int length, bool whole, int32_t collate)
{
    if (flags & KEYFLAG_UPPER) {
        for (int j = 0; j < length; j++)
            if (bytes[j] >= 'a' && bytes[j] <= 'z')
                bytes[j] = static_cast<uint8_t>(bytes[j] - 'a' + 'A');
    } else if ((flags & KEYFLAG_YEAR) && whole) {
        int type = flags & KEYFLAG_BINARY ? DATEKEY_BINARY : flags & KEYFLAG_PACKED ? DATEKEY_PACKED : DATEKEY_CHARACTER;
        convertDateKeyField(bytes, length, type);
    }
    if (collate != 0 && !(flags & (KEYFLAG_BINARY | KEYFLAG_PACKED)))
        for (int j = 0; j < length; j++)
            bytes[j] = alternateCollatingTable[bytes[j]];
}

static bool isDateCharacterPart(uint8_t flags)
{
    return (flags & KEYFLAG_YEAR) && !(flags & (KEYFLAG_BINARY | KEYFLAG_PACKED));
}

bool keyPartsFitRecord(const fcb* file, int recordLength)
{
    int count = file->keyPartCount;
    if (count > MAX_KEY_PARTS || (count > 0 && !file->keyParts))
        return false;
    for (int i = 0; i < count; i++) {
        const KeyPart& part = file->keyParts[i];
        if (part.position < 1 || part.length < 1 || part.position + part.length - 1 > recordLength)
            return false;
    }
    return true;
}

// The key builder; a bad date part fails it unless allowBad is set, when
// the part rules still apply (the year conversion leaves such a part as
// it is).
static int buildKey(uint8_t* key, const uint8_t* record, const KeyPart* parts, int partCount, int32_t recordNumber,
                    int reversed, int32_t collate, bool allowBad)
{
    int count = minOf(partCount, MAX_KEY_PARTS);
    int length = 0;
    bool bad = false;
    for (int i = 0; i < count; i++) {
        uint8_t* part = key + length;
        memcpy(part, record + parts[i].position - 1, parts[i].length);
        if (isDateCharacterPart(parts[i].flags))
            for (int j = 0; j < parts[i].length; j++)
                bad = bad || !(isDigit(part[j]) || part[j] == '/' || part[j] == ' ');
        length += parts[i].length;
    }
    putField(key + length, &recordNumber, KEY_RECORD_BYTES, reversed != 0);
    if (bad) {
        if (optionSet[27])
            return length;
        if (!allowBad)
            return -ERR_BAD_DATE_KEY;
    }
    uint8_t* part = key;
    for (int i = 0; i < count; part += parts[i].length, i++)
        convertKeyPartBytes(parts[i].flags, part, parts[i].length, true, collate);
    return length;
}

int buildRecordKey(uint8_t* key, const uint8_t* record, const KeyPart* parts, int partCount, int32_t recordNumber,
                   int reversed, int32_t collate)
{
    return buildKey(key, record, parts, partCount, recordNumber, reversed, collate, false);
}

int buildRecordKeyWithBadDate(uint8_t* key, const uint8_t* record, const KeyPart* parts, int partCount,
                              int32_t recordNumber, int reversed, int32_t collate)
{
    return buildKey(key, record, parts, partCount, recordNumber, reversed, collate, true);
}

int compareKeys(const uint8_t* a, const uint8_t* b, int length, int withRecord)
{
    int order = memcmp(a, b, static_cast<size_t>(maxOf(length, 0)));
    if (order != 0 || !withRecord)
        return order;
    int32_t recordA, recordB;
    memcpy(&recordA, a + length, sizeof recordA);
    memcpy(&recordB, b + length, sizeof recordB);
    return recordA < recordB ? -1 : recordA > recordB ? 1 : 0;
}

int parseKeyFlags(const char** cursor)
{
    int flags = 0;
    for (;; (*cursor)++) {
        switch (**cursor) {
        case 'u': case 'U': flags |= KEYFLAG_UPPER; break;
        case 'y': case 'Y': flags |= KEYFLAG_YEAR; break;
        case 'b': case 'B': flags |= KEYFLAG_BINARY; break;
        case 'p': case 'P': flags |= KEYFLAG_PACKED; break;
        default: return flags;
        }
    }
}

// ---- translate tables ------------------------------------------------------------

void makeOutputTranslateTable(const uint8_t* input, uint8_t* output)
{
    // A table that is not a permutation leaves some bytes unreached; they
    // stay as they are rather than whatever the buffer held.
    for (int i = 0; i < TRANSLATE_TABLE_BYTES; i++)
        output[i] = static_cast<uint8_t>(i);
    for (int i = 0; i < TRANSLATE_TABLE_BYTES; i++)
        output[input[i]] = static_cast<uint8_t>(i);
}

// progfile.cpp - the program file's writer and reader (layout: progfile.h).
//
// The writer measures every section before it writes anything, so the header
// it writes first is already the right one. The reader reads the file into
// scratch blocks, checks every count, size, offset and length against the
// sections they point into, and only then hands the blocks to the program:
// a refused file leaves the program as it was.
#include "compiler/progfile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "compiler/clausewalk.h"
#include "compiler/objcode.h"
#include "compiler/statement.h"
#include "compiler/stmtcodes.h"
#include "core/basic.h"
#include "core/countedtext.h"
#include "core/dictentry.h"
#include "core/errors.h"
#include "core/zvalloc.h"
#include "files/fileos.h"
#include "files/qkname.h"
#include "link/keyrequests.h"
#include "link/remote.h"

namespace {

// Stored record flags.
enum : uint8_t { SR_DIM_MASK = 0x07, SR_ARRAY = 0x10, SR_STRING = 0x40, SR_FUNCTION = 0x80 };
#define NUMBER_LENGTH_WORD 0x0808
#define ARRAY_RECORD 24
#define FUNCTION_RECORD 12
#define NUMBER_RECORD 12

void put16(uint8_t* p, int32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* p, int32_t v)
{
    put16(p, v);
    put16(p + 2, v >> 16);
}
int16_t get16(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }
int32_t get32(const uint8_t* p)
{
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8)
                                | (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}

// ---- the write buffer ----------------------------------------------------------

struct WriteState {
    int handle = -1;
    uint8_t* buffer = nullptr;
    int32_t capacity = 0;
    int32_t used = 0;
    int32_t counted = 0;   // bytes given since writeDictEntry last reset it
    bool failed = false;
};
WriteState writer;
// The writer's buffer when the whole one cannot be had.
uint8_t fallbackWriteBuffer[800];

int flushBuffered()
{
    if (writer.used > 0 && fileOsWrite(writer.handle, writer.buffer, writer.used) != writer.used)
        writer.failed = true;
    writer.used = 0;
    return writer.failed ? 1 : 0;
}

bool writeDirect(int handle, const void* bytes, int32_t length)
{
    return fileOsWrite(handle, bytes, length) == length;
}

int lastErrorOr(int fallback)
{
    int error = fileOsGetError();
    return error ? error : fallback;
}

}  // namespace

int writeBuffered(const void* bytes, int32_t length)
{
    writer.counted += length;
    if (writer.failed)
        return 1;
    if (writer.used + length > writer.capacity && flushBuffered())
        return 1;
    if (length >= writer.capacity) {
        if (!writeDirect(writer.handle, bytes, length))
            writer.failed = true;
        return writer.failed ? 1 : 0;
    }
    memcpy(writer.buffer + writer.used, bytes, static_cast<size_t>(length));
    writer.used += length;
    return 0;
}

int32_t storedRecordSize(const dictEntry* entry)
{
    if (entry->isFunction())
        return FUNCTION_RECORD;
    if (entry->isDeclaredArray())
        return ARRAY_RECORD;
    if (!entry->isString())
        return NUMBER_RECORD;
    return entry->isLiteral() ? 4 + entry->declaredLength : 6 + entry->declaredLength;
}

int writeDictEntry(const uint8_t* name, const dictEntry* entry, int32_t* written, int32_t* nameLength)
{
    writer.counted = 0;
    int32_t length = (name && !entry->isLiteral()) ? name[0] : 0;
    if (length)
        writeBuffered(name + 1, length);
    uint8_t record[6 + 32767 + 2] = {};
    record[0] = static_cast<uint8_t>(entry->declaredDimCount() & SR_DIM_MASK);
    if (entry->isDeclaredArray() || entry->isFunction())
        record[0] |= SR_ARRAY;
    if (entry->isString())
        record[0] |= SR_STRING;
    if (entry->isFunction())
        record[0] |= SR_FUNCTION;
    record[1] = static_cast<uint8_t>(length);
    put16(record + 2, entry->isString() ? entry->declaredLength : NUMBER_LENGTH_WORD);
    int32_t size = storedRecordSize(entry);
    if (entry->isFunction()) {
        record[0] &= static_cast<uint8_t>(~SR_DIM_MASK);
        put16(record + 8, entry->functionIndex);
    } else if (entry->isDeclaredArray()) {
        for (int i = 0; i < MAX_DIMENSIONS; i++)
            put16(record + 8 + 2 * i, i < entry->declaredDimCount() ? entry->declaredDims[i] : 0);
        if (entry->declaredDimCount() == 1)
            put16(record + 10, entry->implicitDim());
    } else if (!entry->isString()) {
        if (entry->isLiteral())
            memcpy(record + 4, &entry->value, 8);
    } else if (entry->isLiteral()) {
        int32_t n = minOf(maxOf(countedLength(entry->inPlaceValue()), 0), entry->declaredLength);
        memcpy(record + 4, entry->inPlaceValue() + 2, static_cast<size_t>(n));
    }
    writeBuffered(record, size);
    *written = writer.counted;
    *nameLength = length;
    return writer.failed ? 1 : 0;
}

namespace {

// What the writer puts in the file, measured before the first byte is written.
struct Measure {
    std::vector<int32_t> codeWord, sourceWord;   // by line index
    std::vector<int16_t> chain;
    int32_t codeBytes = 0, sourceBytes = 0, dictBytes = 0;
};

bool hasSourceSaved(const linetbl& line, bool objectOnly)
{
    return line.source && (!objectOnly || (line.lineFlags() & LF_INLINE_SOURCE));
}

int32_t sourceRecordLength(const linetbl& line)
{
    return fetchShort(line.source - 2);
}

void measureProgram(pcb* program, bool objectOnly, Measure& m)
{
    m.codeWord.assign(program->lineCount, 0);
    m.sourceWord.assign(program->lineCount, 0);
    int32_t steps = 0;
    for (int16_t i = program->firstLine; i >= 0 && i < program->lineCount && steps < program->lineCount;
         i = program->lineptr[i].next, steps++) {
        const linetbl& line = program->lineptr[i];
        m.chain.push_back(i);
        if (!line.code)
            continue;
        m.codeWord[i] = m.codeBytes + 1;
        m.codeBytes += line.code[-1] + 1;
        if (!hasSourceSaved(line, objectOnly))
            continue;
        int32_t length = sourceRecordLength(line);
        if (line.lineFlags() & LF_INLINE_SOURCE) {
            m.codeBytes = (m.codeBytes + 1) & ~1;
            m.sourceWord[i] = m.codeBytes + 2;
            m.codeBytes += length;
        } else {
            m.sourceWord[i] = m.sourceBytes + 2;
            m.sourceBytes += length;
        }
    }
    for (int index = DICT_BASE; index < DICT_BASE + program->dictEntryCount; index++) {
        const dictEntry* entry = program->dictEntryAt(index);
        if (!entry)
            continue;
        const uint8_t* name = program->dictName(index);
        m.dictBytes += ((name && !entry->isLiteral()) ? name[0] : 0) + storedRecordSize(entry);
    }
}

}  // namespace

int saveProgramFile(int handle, bool objectOnly)
{
    pcb* program = t.curpcb;
    Measure m;
    measureProgram(program, objectOnly, m);
    uint8_t header[PROGRAM_HEADER_SIZE] = {};
    put32(header + 0, m.codeBytes);
    put32(header + 4, objectOnly ? 0 : m.sourceBytes);
    header[8] = PROGRAM_FILE_MARK;
    header[9] = PROGRAM_FORMAT_NUMBER;
    header[10] = 3;
    header[11] = static_cast<uint8_t>(program->editFlags | (objectOnly ? PROGRAM_OBJECT_ONLY : 0));
    header[12] = program->optionBytes[0];
    header[13] = program->optionBytes[1];
    header[14] = program->optionBytes[2];
    header[15] = static_cast<uint8_t>((program->optionBytes[3] & 1) | (program->optionBytes[4] << 1));
    put32(header + 16, m.dictBytes);
    put16(header + 20, PROGRAM_HEADER_SIZE);
    put16(header + 22, program->headerWord);
    put16(header + 24, program->dictEntryCount);
    put16(header + 26, program->lineCount);
    put16(header + 28, program->firstLine);
    if (!writeDirect(handle, header, PROGRAM_HEADER_SIZE))
        return lastErrorOr(ERR_DISK_FULL);

    releaseArrayData(program);
    program->stateFlags |= STATE_ARRAYS_RELEASED;

    writer = WriteState{};
    writer.handle = handle;
    writer.buffer = static_cast<uint8_t*>(ZV_MALLOC(PROGRAM_WRITE_BUFFER));
    writer.capacity = PROGRAM_WRITE_BUFFER;
    bool smallBuffer = !writer.buffer;
    if (smallBuffer) {
        // Memory ran out with the header already written: the save goes on
        // in more, smaller writes rather than leave the file cut short.
        writer.buffer = fallbackWriteBuffer;
        writer.capacity = sizeof fallbackWriteBuffer;
    }

    int32_t codeOffset = 0, sourceOffset = 0;
    static const uint8_t zero = 0;
    for (int16_t i : m.chain) {
        const linetbl& line = program->lineptr[i];
        if (!line.code)
            continue;
        writeBuffered(line.code - 1, line.code[-1] + 1);
        codeOffset += line.code[-1] + 1;
        if (!hasSourceSaved(line, objectOnly))
            continue;
        int32_t length = sourceRecordLength(line);
        if (line.lineFlags() & LF_INLINE_SOURCE) {
            if (codeOffset & 1) {
                writeBuffered(&zero, 1);
                codeOffset++;
            }
            writeBuffered(line.source - 2, length);
            codeOffset += length;
        } else {
            sourceOffset += length;
        }
    }

    // A long save lets keys typed meanwhile into the type-ahead ring.
    remoteKeyboard(KEYBOARD_POLL, 0);

    uint8_t entryBytes[PROGRAM_LINE_ENTRY];
    for (int i = 0; i < program->lineCount; i++) {
        const linetbl& line = program->lineptr[i];
        put32(entryBytes, line.numberAndFlags);
        put32(entryBytes + 4, m.sourceWord[i]);
        put32(entryBytes + 8, m.codeWord[i]);
        put16(entryBytes + 12, m.codeWord[i] ? line.next : -1);
        writeBuffered(entryBytes, PROGRAM_LINE_ENTRY);
    }

    std::vector<uint8_t> offsets(static_cast<size_t>(program->dictEntryCount) * 4);
    int32_t dictOffset = 0;
    for (int index = DICT_BASE; index < DICT_BASE + program->dictEntryCount; index++) {
        const dictEntry* entry = program->dictEntryAt(index);
        uint8_t* slot = offsets.data() + 4 * (index - DICT_BASE);
        if (!entry) {
            put32(slot, -1);
            continue;
        }
        int32_t written, nameLength;
        writeDictEntry(program->dictName(index), entry, &written, &nameLength);
        put32(slot, dictOffset + nameLength);
        dictOffset += written;
    }
    if (!offsets.empty())
        writeBuffered(offsets.data(), static_cast<int32_t>(offsets.size()));
    flushBuffered();

    int error = 0;
    if (codeOffset != m.codeBytes) {
        fprintf(stderr, "\nERROR cbytes=%ld scodebytes=%ld\n", static_cast<long>(codeOffset), static_cast<long>(m.codeBytes));
        error = ERR_CODE_BYTES_MISMATCH;
    }
    if (!objectOnly && sourceOffset != m.sourceBytes) {
        fprintf(stderr, "\nERROR sbytes=%ld ssourcebytes=%ld\n", static_cast<long>(sourceOffset), static_cast<long>(m.sourceBytes));
        error = ERR_SOURCE_BYTES_MISMATCH;
    }
    if (!error && dictOffset != m.dictBytes) {
        // The dictionary came out another size than measured: the header
        // must name the real one.
        put32(header + 16, dictOffset);
        int64_t at = fileOsSeek(handle, 0, 1);
        if (at < 0 || fileOsSeek(handle, at - (PROGRAM_HEADER_SIZE + m.codeBytes + 14LL * program->lineCount
                                             + dictOffset + 4LL * program->dictEntryCount), 0) < 0
            || !writeDirect(handle, header, PROGRAM_HEADER_SIZE) || fileOsSeek(handle, at, 0) < 0)
            error = lastErrorOr(ERR_DISK_FULL);
    }
    remoteKeyboard(KEYBOARD_POLL, 0);
    if (!objectOnly && !error) {
        for (int16_t i : m.chain) {
            const linetbl& line = program->lineptr[i];
            if (line.code && line.source && !(line.lineFlags() & LF_INLINE_SOURCE))
                writeBuffered(line.source - 2, sourceRecordLength(line));
        }
        flushBuffered();
    }
    if (!error && writer.failed)
        error = lastErrorOr(ERR_DISK_FULL);
    if (!smallBuffer)
        ZV_FREE(writer.buffer);
    writer = WriteState{};
    if (!error) {
        program->codeBytes = m.codeBytes;
        if (!objectOnly)
            program->sourceBytes = m.sourceBytes;
    }
    return error;
}

// ---- reading --------------------------------------------------------------------

void storedEntrySizes(const uint8_t* record, int32_t* nameStorage, int32_t* entryStorage)
{
    *nameStorage = nameStorageSize(record[1]);
    bool stringScalar = (record[0] & SR_STRING) && !(record[0] & (SR_ARRAY | SR_FUNCTION));
    *entryStorage = roundUp(stringScalar ? inPlaceDataDictSize(get16(record + 2)) : DICT_ENTRY_HEADER, 4);
}

namespace {

// The record size the stored flags and length call for; -1 when they make no
// record (a negative string length).
int32_t expectedRecordSize(const uint8_t* record)
{
    uint8_t flags = record[0];
    if (flags & SR_FUNCTION)
        return FUNCTION_RECORD;
    if (flags & SR_ARRAY)
        return ARRAY_RECORD;
    if (!(flags & SR_STRING))
        return NUMBER_RECORD;
    int32_t length = get16(record + 2);
    if (length < 0)
        return -1;
    return (record[1] == 0 ? 4 : 6) + length;
}

// A name says what its entry holds: "MAT " in front for an array that is
// no function, "$" at the end for a string. Flags that say otherwise would
// have the code use an array as a scalar or a number as a string.
bool nameFitsFlags(const uint8_t* name, int length, uint8_t flags)
{
    bool matName = length > 4 && memcmp(name, "MAT ", 4) == 0;
    bool array = (flags & SR_ARRAY) && !(flags & SR_FUNCTION);
    bool string = name[length - 1] == '$';
    return matName == array && string == ((flags & SR_STRING) != 0);
}

}  // namespace

int readDictEntry(pcb* program, const uint8_t* record, int32_t recordBytes, uint8_t* name, dictEntry* entry)
{
    (void)program;
    int32_t size = expectedRecordSize(record);
    if (size < 0 || size > recordBytes)
        return -1;
    memset(entry, 0, DICT_ENTRY_HEADER);
    uint8_t flags = record[0];
    int nameLength = record[1];
    if (nameLength != 0 && !nameFitsFlags(record - nameLength, nameLength, flags))
        return -1;
    bool function = flags & SR_FUNCTION;
    bool array = flags & SR_ARRAY;
    if (flags & SR_STRING) {
        entry->setString(true);
        entry->declaredLength = entry->currentLength = get16(record + 2);
    }
    if (nameLength == 0)
        entry->setLiteral(true);
    else if (name) {
        name[0] = static_cast<uint8_t>(nameLength);
        memcpy(name + 1, record - nameLength, static_cast<size_t>(nameLength));
    }
    if (!array) {
        if (function)
            return -1;
        if (entry->isLiteral()) {
            if (entry->isString()) {
                storeShort(entry->inPlaceValue(), entry->declaredLength);
                memcpy(entry->inPlaceValue() + 2, record + 4, static_cast<size_t>(entry->declaredLength));
            } else {
                memcpy(&entry->value, record + 4, 8);
            }
        } else if (entry->isString()) {
            storeShort(entry->inPlaceValue(), 0);
        }
        return 0;
    }
    if (entry->isLiteral())
        return -1;
    entry->setDeclaredArray(true);
    if (function) {
        entry->setFunction(true);
        entry->functionIndex = get16(record + 8);
        return 0;
    }
    int dims = flags & SR_DIM_MASK;
    if (dims > MAX_DIMENSIONS)
        return -1;
    entry->setDeclaredDimCount(dims);
    for (int i = 0; i < MAX_DIMENSIONS; i++)
        entry->declaredDims[i] = get16(record + 8 + 2 * i);
    if (dims == 1) {
        int kind = entry->declaredDims[1];
        bool valid = kind == 0 || (kind == 1 && entry->declaredDims[0] == 10) || (kind == 2 && entry->declaredDims[0] == 11);
        if (!valid)
            return -1;
        entry->setImplicitDim(kind);
        entry->declaredDims[1] = 0;
    }
    entry->restoreDeclaredShape();
    return 0;
}

namespace {

struct Scratch {
    uint8_t* code = nullptr;
    uint8_t* rest = nullptr;   // line table, dictionary data, offset table
    linetbl* lines = nullptr;
    int32_t* pending = nullptr;
    uint8_t** names = nullptr;
    dictEntry** entries = nullptr;
    uint8_t* block = nullptr;
    ~Scratch()
    {
        ZV_FREE(code);
        ZV_FREE(rest);
        ZV_FREE(lines);
        ZV_FREE(pending);
        ZV_FREE(names);
        ZV_FREE(entries);
        ZV_FREE(block);
    }
};

// Reads exactly count bytes: 0, or the error (the last error, or 4270 for a
// file shorter than it claims).
int readExactly(int handle, void* into, int64_t count)
{
    if (count == 0)
        return 0;
    int64_t n = fileOsRead(handle, into, count);
    if (n == count)
        return 0;
    return n < 0 ? lastErrorOr(ERR_END_OF_FILE) : ERR_END_OF_FILE;
}

// A line number as the compiler writes it: 1 to 99999 in digits.
bool isLineNumberText(const uint8_t* text, int length)
{
    int32_t number = 0;
    for (int i = 0; i < length; i++) {
        if (text[i] < '0' || text[i] > '9' || number > 99999)
            return false;
        number = number * 10 + (text[i] - '0');
    }
    return number >= 1 && number <= 99999;
}

// The items of a source record from p, behind its digits, up to the end
// item: each ends before the record's last byte (a NUL, at last). A text
// holds no control byte, as the compiler writes it: readers that step
// over a text a byte at a time stop at the next item. A line number is
// read as one by the pass and the lister.
bool sourceItemsHold(const uint8_t* p, const uint8_t* last)
{
    while (*p != SRC_END) {
        uint8_t kind = *p;
        if (kind >= SRC_LINE_NUMBER && kind <= SRC_COMMENT) {
            if (last - p < 2 || (p[1] == 255 && last - p < 2 + 255))
                return false;
            int length = sourceTextLength(p);
            if (last - p < 2 + length)
                return false;
            for (int i = 0; i < length; i++)
                if (p[2 + i] < 32)
                    return false;
            if (kind == SRC_LINE_NUMBER && !isLineNumberText(p + 2, length))
                return false;
        } else if (kind < 8 && last - p < 2) {
            return false;
        }
        p += sourceItemLength(p);
    }
    return true;
}

bool validSourceRecord(const uint8_t* section, int64_t sectionBytes, int64_t rowsOffset)
{
    int64_t start = rowsOffset - 2;
    if (start < 0 || start + 9 > sectionBytes)
        return false;
    int32_t length = fetchShort(section + start);
    if (length < 9 || start + length > sectionBytes || section[start + length - 1] != 0)
        return false;
    return sourceItemsHold(section + start + 8, section + start + length - 1);
}

// ---- a file written in the other byte order ----------------------------------------
//
// Such a file holds every integer with its bytes reversed: the header's
// fields, the line table's entries, the dictionary's offsets and records,
// the length word of every source record, and in the object code every
// operand word and the FORM items' 16-bit values. The reader turns each
// section into this order as it reads it, checking every position it goes
// by against the section, so that the checks that follow see the file as
// if it had been written here.

void reverse2(uint8_t* p) { std::swap(p[0], p[1]); }
void reverse4(uint8_t* p)
{
    std::swap(p[0], p[3]);
    std::swap(p[1], p[2]);
}
void reverse8(uint8_t* p)
{
    for (int i = 0; i < 4; i++)
        std::swap(p[i], p[7 - i]);
}

// The header size (32) stands as 00 20 where the other order wrote it.
bool otherByteOrder(const uint8_t* header)
{
    return header[20] == 0 && header[21] >= PROGRAM_HEADER_SIZE;
}

void reverseHeader(uint8_t* header)
{
    reverse4(header + 0);
    reverse4(header + 4);
    reverse4(header + 16);
    for (int at = 20; at <= 28; at += 2)
        reverse2(header + at);
}

bool reverseWords(uint8_t** p, int words, const uint8_t* end, bool turn = true)
{
    if (words < 0 || *p + 2 * words > end)
        return false;
    for (int i = 0; i < words; i++, *p += 2)
        if (turn)
            reverse2(*p);
    return true;
}

// The items of a compiled FORM up to their end byte, their 16-bit values
// turned round unless only checked; false when an item is unknown or runs
// past the end.
bool reverseFormItems(uint8_t* p, const uint8_t* end, bool turn = true)
{
    enum { POS = 1, SKIP = 3, GROUP_END = 5, PIC = 6, LITERAL = 7, V = 8, CR = 11, GF = 14, BH = 23, L = 24,
           FILLER = 31, DT = 28, DL = 30 };
    for (;;) {
        if (p >= end)
            return false;
        uint8_t item = *p++;
        if (item == 0)
            return true;
        int code = item & 0x3F;
        if ((item & 0xC0) == 0x80)
            p++;
        else if ((item & 0xC0) == 0xC0 && !reverseWords(&p, 1, end, turn))
            return false;
        if (p > end)
            return false;
        if (code == PIC) {
            if (p + 2 > end || p + 2 + (p[0] & 0x7F) > end)
                return false;
            int width = p[0];
            if ((width & 0x80) && memchr(p + 2, '^', width & 0x7F))
                width &= 0x7F;   // the width byte also marks an exponent
            p += 2 + width;
        } else if (code == LITERAL) {
            if (p >= end)
                return false;
            p += 1 + p[0];
        } else if (code >= V && code <= CR) {
            if (!reverseWords(&p, 1, end, turn))
                return false;
        } else if (code >= DT && code <= DL) {
            p += 1;
        } else if (code >= GF && code <= BH) {
            p += 2;
        } else if (!((code >= POS && code <= GROUP_END) || code == 12 || code == 13 || (code >= L && code <= 27)
                     || code == FILLER)) {
            return false;
        }
    }
}

// One clause, as skipClause walks it: its operand words turned round. The
// next clause, or null when the clause does not hold together.
uint8_t* reverseClause(uint8_t* p, const uint8_t* end)
{
    return walkClause(
        p, end, [end](uint8_t** at, int words) { return reverseWords(at, words, end); },
        [end](uint8_t* form) -> uint8_t* {
            return form + 2 <= end && reverseFormItems(form + 2, end) ? const_cast<uint8_t*>(end) : nullptr;
        });
}

// A source record's length word at start, turned round and checked.
bool reverseSourceRecord(uint8_t* section, int64_t sectionBytes, int64_t start)
{
    if (start < 0 || start + 2 > sectionBytes)
        return false;
    reverse2(section + start);
    return validSourceRecord(section, sectionBytes, start + 2);
}

// The line table, the dictionary and the code of the lines on the chain.
// 0, or 9309 when a position read on the way lies outside its section.
int reverseSections(uint8_t* code, int64_t codeBytes, uint8_t* table, int64_t lineCount, int64_t entrySize,
                    uint8_t* dictData, int64_t dictBytes, int64_t dictCount, int16_t firstLine)
{
    for (int64_t i = 0; i < lineCount; i++) {
        uint8_t* e = table + i * entrySize;
        reverse4(e);
        reverse4(e + 4);
        reverse4(e + 8);
        reverse2(e + 12);
    }
    uint8_t* offsets = dictData + dictBytes;
    for (int64_t k = 0; k < dictCount; k++) {
        uint8_t* slot = offsets + 4 * k;
        reverse4(slot);
        int64_t offset = get32(slot);
        if (offset == -1)
            continue;
        if (offset < 0 || offset + 4 > dictBytes)
            return ERR_PROGRAM_FILE_DAMAGED;
        uint8_t* record = dictData + offset;
        reverse2(record + 2);
        int32_t size = expectedRecordSize(record);
        if (size < 0 || offset + size > dictBytes)
            return ERR_PROGRAM_FILE_DAMAGED;
        if (record[0] & (SR_FUNCTION | SR_ARRAY)) {
            reverse4(record + 4);
            for (int at = 8; at < size; at += 2)
                reverse2(record + at);
        } else if (!(record[0] & SR_STRING)) {
            reverse8(record + 4);
        }
    }
    std::vector<uint8_t> seen(static_cast<size_t>(lineCount), 0);
    for (int64_t i = firstLine, steps = 0; i >= 0; steps++) {
        if (i >= lineCount || seen[i] || steps >= lineCount)
            return ERR_PROGRAM_FILE_DAMAGED;
        seen[i] = 1;
        const uint8_t* e = table + i * entrySize;
        int64_t codeWord = get32(e + 8), sourceWord = get32(e + 4);
        if (codeWord < 1 || codeWord > codeBytes || codeWord + code[codeWord - 1] > codeBytes)
            return ERR_PROGRAM_FILE_DAMAGED;
        uint8_t* p = code + codeWord;
        const uint8_t* end = p + code[codeWord - 1];
        while (p < end && *p < 64)
            if (!(p = reverseClause(p, end)))
                return ERR_PROGRAM_FILE_DAMAGED;
        if (sourceWord != 0 && ((get32(e) >> 24) & LF_INLINE_SOURCE)
            && !reverseSourceRecord(code, codeBytes, sourceWord - 2))
            return ERR_PROGRAM_FILE_DAMAGED;
        i = get16(e + 12);
    }
    return 0;
}

// The source section's records one after another, turned round.
bool reverseSourceSection(uint8_t* section, int64_t bytes)
{
    for (int64_t at = 0; at < bytes;) {
        if (!reverseSourceRecord(section, bytes, at))
            return false;
        at += fetchShort(section + at);
    }
    return true;
}

// ---- checking the object code -----------------------------------------------------
//
// The interpreter walks object code as the compiler and the whole-program
// pass leave it and checks little of it as it runs. A file's code is
// therefore checked once, before the program takes it: every clause of
// every chained line holds together within its line (tokens, counts, words,
// FORM items), every operand word of an expression names an entry of the
// dictionary and every reference token an entry of its kind, and every jump
// within a line, or to a clause of another line, lands on a clause start.

struct CodeCheck {
    const linetbl* lines;
    int64_t lineCount;
    dictEntry* const* entries;
    int64_t dictCount;
    std::vector<std::vector<int32_t>> starts;   // by line index: its clause offsets
    std::vector<std::vector<int32_t>> statements;   // and their statement tokens' offsets
};

bool namesEntry(const CodeCheck& c, int word)
{
    int64_t k = word - DICT_BASE;
    return k >= 0 && k < c.dictCount && c.entries[k];
}

// The words behind the token at *p: *p is moved past the token (and its
// count byte), -1 when it does not fit before end.
int checkedWords(const uint8_t** p, const uint8_t* end)
{
    if (*p >= end || (codeBytePointerBits(**p) == PTR_COUNT && *p + 1 >= end))
        return -1;
    int words = nextPointerCount(p);
    return words > 0 && *p + 2 * words > end ? -1 : words;
}

// The tokens from the statement token up to the end-of-clause token, as the
// run steps over them: true when they end before end.
bool clauseEndsBefore(const uint8_t* p, const uint8_t* end)
{
    while (p < end) {
        if (codeBytePointerBits(*p) == PTR_END)
            return true;
        int words = checkedWords(&p, end);
        if (words < 0)
            return false;
        p += 2 * words;
    }
    return false;
}

bool isArrayEntry(const dictEntry* e)
{
    return !e->isFunction() && (e->isArray() || e->isDeclaredArray());
}

// The expression of a clause from its tokens at p up to the 0 that ends
// it: *p is left on that 0. False when a token does not hold or a word
// names no entry.
bool checkExpression(const CodeCheck& c, const uint8_t** at, const uint8_t* end)
{
    const uint8_t* p = *at;
    while (p < end && *p != 0) {
        int code = codeByteValue(*p);
        if (codeBytePointerBits(*p) == PTR_END)
            return false;
        const uint8_t* token = p;
        int words = checkedWords(&p, end);
        if (words < 0)
            return false;
        bool reference = code >= TOK_USER_FUNCTION && code <= TOK_LIBRARY_FUNCTION && code != TOK_ARRAY_SHORT;
        if (reference && words == 0) {
            // The argument byte, then the word the token names and the operands behind it.
            if (p >= end || *p == 0 || codeBytePointerBits(*p) == PTR_NONE || codeBytePointerBits(*p) == PTR_END)
                return false;
            words = checkedWords(&p, end);
            if (words < 1)
                return false;
            int named = static_cast<uint16_t>(fetchShort(p));
            if (code == TOK_ARRAY_ELEMENT || code == TOK_ARRAY_REDIM || code == TOK_ARRAY_RANGE) {
                if (!namesEntry(c, named) || !isArrayEntry(c.entries[named - DICT_BASE]))
                    return false;
            } else if (code == TOK_USER_FUNCTION || code == TOK_LIBRARY_FUNCTION) {
                if (!namesEntry(c, named) || !c.entries[named - DICT_BASE]->isFunction())
                    return false;
            } else if (named >= DICT_BASE) {
                return false;   // a built-in function's code
            }
            p += 2;
            words--;
        } else if (code == TOK_ARRAY_SHORT) {
            // The subscript byte, which may be 0, and the operands behind it.
            if (codeBytePointerBits(*token) != PTR_NONE || p >= end || codeBytePointerBits(*p) == PTR_END)
                return false;
            words = checkedWords(&p, end);
            if (words < 0)
                return false;
        }
        for (int i = 0; i < words; i++, p += 2) {
            int word = static_cast<uint16_t>(fetchShort(p));
            if ((word >= DICT_BASE || code == 23) && !namesEntry(c, word))
                return false;
        }
    }
    if (p >= end)
        return false;
    *at = p;
    return true;
}

// One clause at p: the start of the next, or null when it does not hold.
const uint8_t* checkClause(const CodeCheck& c, const uint8_t* p, const uint8_t* end, const uint8_t** statement)
{
    if (p + 1 >= end || *p >= 64)
        return nullptr;
    bool expression;
    int n = readClauseCount(&p, &expression);
    if (p + 2 * n > end)
        return nullptr;
    for (int i = 0; i < n; i++, p += 2) {
        int word = static_cast<uint16_t>(fetchShort(p));
        if (word >= DICT_BASE && !namesEntry(c, word))
            return nullptr;
    }
    if (expression) {
        if (!checkExpression(c, &p, end))
            return nullptr;
        p++;
    }
    if (p >= end)
        return nullptr;
    *statement = p;
    if (codeByteValue(*p) == ST_FORM) {
        // FORM items to the end of the line; the run steps over them as tokens.
        if (p + 2 > end || !reverseFormItems(const_cast<uint8_t*>(p + 2), end, false) || !clauseEndsBefore(p, end))
            return nullptr;
        return end;
    }
    if (!clauseEndsBefore(p, end))
        return nullptr;
    while (p < end && codeBytePointerBits(*p) != PTR_END) {
        int words = checkedWords(&p, end);
        p += 2 * words;
    }
    p++;
    while (p < end && codeBytePointerBits(*p) == PTR_END)
        p++;
    return p;
}

bool isClauseStart(const CodeCheck& c, int64_t line, int64_t offset)
{
    if (line < 0 || line >= c.lineCount)
        return true;   // not a line: the run refuses it (213)
    const std::vector<int32_t>& starts = c.starts[line];
    return std::binary_search(starts.begin(), starts.end(), offset);
}

// A line and negated clause offset as the pass writes them for FOR, NEXT
// and LOOP: a clause start of that line when the line is one.
bool namesClause(const CodeCheck& c, const uint8_t* words, const uint8_t* end)
{
    return words + 4 <= end && (fetchShort(words) < 0 || isClauseStart(c, fetchShort(words), -fetchShort(words + 2)));
}

// Whether offset is a token of one of the line's clauses, from its statement
// token to its last: the run goes on from there to that clause's end.
bool isTokenOfClause(const CodeCheck& c, int16_t line, const uint8_t* code, const uint8_t* end, int64_t offset)
{
    for (int32_t statement : c.statements[line]) {
        for (const uint8_t* q = code + statement; q < end && q - code <= offset;) {
            if (q - code == offset)
                return true;
            int words = checkedWords(&q, end);
            if (words < 0)
                break;
            q += 2 * words;
        }
    }
    return false;
}

// ON ... GOTO at p: a negative word of its list, or of its NONE target,
// other than -1 (a reference the pass has not resolved) jumps into a clause
// of this line.
bool checkOnGotoTargets(const CodeCheck& c, int16_t line, const uint8_t* code, const uint8_t* end, const uint8_t* p)
{
    const uint8_t* q = p + 1;
    int words = checkedWords(&q, end);
    if (words < 0)
        return true;   // no list: the clause ends here
    std::vector<int16_t> targets;
    for (int i = 0; i < words; i++)
        targets.push_back(fetchShort(q + 2 * i));
    const uint8_t* none = q + 2 * words;
    if (none + 3 <= end && *none == (PTR_ONE | ON_NONE_TOKEN))
        targets.push_back(fetchShort(none + 1));
    for (int16_t target : targets)
        if (target < -1 && !isTokenOfClause(c, line, code, end, -static_cast<int64_t>(target)))
            return false;
    return true;
}

// The jumps a flow statement at p (its token) makes within lines: an IF's
// or DO's when its condition is false lands on a clause start or where the
// line's run ends; an ON ... GOTO's into a clause; FOR, NEXT and LOOP name
// clause starts.
bool checkJumps(const CodeCheck& c, int16_t line, const uint8_t* code, const uint8_t* end, const uint8_t* p)
{
    int statement = codeByteValue(*p);
    int bits = codeBytePointerBits(*p);
    if (statement == ST_GOTO && bits == PTR_NONE)
        return checkOnGotoTargets(c, line, code, end, p);
    if ((statement == ST_IF || statement == ST_DO) && bits == PTR_ONE) {
        int16_t target = fetchShort(p + 1);
        if (target >= 0 || target == -2)
            return true;
        // A byte of 64 or more where a clause would start ends the line's run.
        int64_t at = (p + 3 - target) - code;
        return at >= end - code || code[at] >= 64 || isClauseStart(c, line, at);
    }
    if ((statement == ST_FOR || statement == ST_NEXT) && bits == PTR_COUNT)
        return namesClause(c, p + 2, end);
    if (statement == ST_LOOP) {
        // As the run reads it: a record of line and negated offset behind the
        // token, or a distance word to such a record.
        if (p + 6 > end)
            return false;
        if (p[0] == 0xFE && p[5] != (PTR_ONE | ST_GOTO))
            return namesClause(c, p + 2, end);
        bool isWhile = p[0] == 0xFE;
        const uint8_t* q = p + (isWhile ? 2 : 1);
        int16_t f = fetchShort(q);
        q += 2;
        if (isWhile && !namesClause(c, q + 2, end))
            return false;
        if (f == -2)
            return true;
        const uint8_t* r = q - f;
        int offsetAt = isWhile ? 4 : 5;
        return r >= code && r + offsetAt + 2 <= end
               && (fetchShort(r + 2) < 0 || isClauseStart(c, fetchShort(r + 2), -fetchShort(r + offsetAt)));
    }
    return true;
}

// The code of every chained line: 0, or 9309.
int checkProgramCode(CodeCheck& c, int16_t firstLine)
{
    c.starts.assign(static_cast<size_t>(c.lineCount), {});
    c.statements.assign(static_cast<size_t>(c.lineCount), {});
    std::vector<int16_t> chain;
    for (int16_t i = firstLine; i >= 0; i = c.lines[i].next)
        chain.push_back(i);
    for (int16_t i : chain) {
        const uint8_t* code = c.lines[i].code;
        const uint8_t* end = code + code[-1];
        for (const uint8_t* p = code; p < end && *p < 64;) {
            c.starts[i].push_back(static_cast<int32_t>(p - code));
            const uint8_t* statement = nullptr;
            if (!(p = checkClause(c, p, end, &statement)))
                return ERR_PROGRAM_FILE_DAMAGED;
            c.statements[i].push_back(static_cast<int32_t>(statement - code));
        }
    }
    for (int16_t i : chain) {
        const uint8_t* code = c.lines[i].code;
        const uint8_t* end = code + code[-1];
        for (int32_t offset : c.statements[i])
            if (!checkJumps(c, i, code, end, code + offset))
                return ERR_PROGRAM_FILE_DAMAGED;
    }
    // A call reads the words of the clause behind its definition line's
    // prefix: that clause must be one the run reaches, checked above, and
    // its first word, the entry that takes the result, must name one. A line
    // index past the table or below 0, or a clause of no word, the call
    // refuses itself.
    for (int64_t k = 0; k < c.dictCount; k++) {
        const dictEntry* e = c.entries[k];
        if (!e || !e->isFunction() || e->functionIndex < 0 || e->functionIndex >= c.lineCount)
            continue;
        if (!isClauseStart(c, e->functionIndex, DEF_PREFIX_BYTES))
            return ERR_PROGRAM_FILE_DAMAGED;
        const uint8_t* clause = c.lines[e->functionIndex].code + DEF_PREFIX_BYTES;
        if (clause[0] >= 1 && !namesEntry(c, static_cast<uint16_t>(fetchShort(clause + 1))))
            return ERR_PROGRAM_FILE_DAMAGED;
    }
    return 0;
}

}  // namespace

int loadProgramFile(int handle, pcb* program, int libraryKind, bool withoutSource, bool mark, const char* name)
{
    // A file refused for what it is: the status line names it.
    auto refuse = [name](int error) {
        if (name)
            showProgramName(name);
        return error;
    };
    int64_t fileLength = fileOsLength(handle);
    if (fileLength < 0 || fileOsSeek(handle, 0, 0) < 0)
        return lastErrorOr(ERR_END_OF_FILE);
    uint8_t fileHeader[PROGRAM_HEADER_SIZE];
    int error = readExactly(handle, fileHeader, PROGRAM_HEADER_SIZE);
    if (error)
        return error;
    uint8_t header[PROGRAM_HEADER_SIZE];
    memcpy(header, fileHeader, PROGRAM_HEADER_SIZE);
    const bool reversed = otherByteOrder(header);
    if (reversed)
        reverseHeader(header);
    if (header[8] != PROGRAM_FILE_MARK)
        return refuse(ERR_NOT_DATA_FILE);
    if (!BETWEEN(PROGRAM_FORMAT_OLDEST, PROGRAM_FORMAT_NUMBER, header[9])) {
        program->stateFlags |= STATE_BAD_FORMAT;
        return refuse(ERR_PROGRAM_FORMAT);
    }
    if (libraryKind != 0 && !(header[11] & EDIT_PASS_VALID))
        return refuse(ERR_LIBRARY_PASS_NOT_CURRENT);
    uint8_t retain = static_cast<uint8_t>(header[15] >> 1);
    if (retain && (program->libraryFlags & 0x40))
        return ERR_RETAIN_CONFLICT;
    if (program->lineCount > 0 || program->dictEntryCount > 0)
        return ERR_PROGRAM_NOT_EMPTY;

    const int64_t codeBytes = get32(header + 0), sourceBytes = get32(header + 4), dictBytes = get32(header + 16);
    const int64_t headerSize = get16(header + 20), dictCount = get16(header + 24), lineCount = get16(header + 26);
    const int16_t firstLine = get16(header + 28);
    // Every size must be one the writer can make, and the sections must
    // fill the file exactly; nothing is divided by a count before it is known
    // to be positive.
    if (codeBytes <= 0 || sourceBytes < 0 || dictBytes < 0 || headerSize < PROGRAM_HEADER_SIZE || dictCount < 0
        || dictCount > MAX_DICTIONARY_ELEMENTS - 1 || lineCount <= 0 || lineCount > MAX_LINE_TABLE || firstLine < 0
        || firstLine >= lineCount)
        return ERR_PROGRAM_FILE_DAMAGED;
    int64_t tableBytes = fileLength - headerSize - codeBytes - dictBytes - sourceBytes - 4 * dictCount;
    if (tableBytes <= 0 || tableBytes % lineCount != 0)
        return ERR_PROGRAM_FILE_DAMAGED;
    int64_t entrySize = tableBytes / lineCount;
    if (entrySize != PROGRAM_LINE_ENTRY && entrySize != PROGRAM_LINE_ENTRY_WIDE)
        return ERR_PROGRAM_FILE_DAMAGED;

    Scratch s;
    int64_t restBytes = tableBytes + dictBytes + 4 * dictCount;
    s.code = static_cast<uint8_t*>(ZV_MALLOC(codeBytes));
    s.rest = static_cast<uint8_t*>(ZV_MALLOC(restBytes));
    if (!s.code || !s.rest)
        return ERR_OUT_OF_MEMORY;
    if (fileOsSeek(handle, headerSize, 0) < 0)
        return lastErrorOr(ERR_END_OF_FILE);
    if ((error = readExactly(handle, s.code, codeBytes)) != 0 || (error = readExactly(handle, s.rest, restBytes)) != 0)
        return error;
    if (reversed && (error = reverseSections(s.code, codeBytes, s.rest, lineCount, entrySize, s.rest + tableBytes,
                                             dictBytes, dictCount, firstLine)) != 0)
        return error;

    // The line table and its chain.
    int32_t capacity = minOf(static_cast<int32_t>(lineCount) + (libraryKind == 0 ? 210 : 10), MAX_LINE_TABLE);
    s.lines = static_cast<linetbl*>(ZV_CALLOC(capacity, sizeof(linetbl)));
    s.pending = static_cast<int32_t*>(ZV_CALLOC(lineCount, sizeof(int32_t)));
    std::vector<uint8_t> onChain(static_cast<size_t>(lineCount), 0);
    if (!s.lines || !s.pending)
        return ERR_OUT_OF_MEMORY;
    const uint8_t* table = s.rest;
    for (int64_t i = 0; i < lineCount; i++) {
        s.lines[i].numberAndFlags = get32(table + i * entrySize);
        s.lines[i].next = -1;
    }
    int64_t steps = 0;
    bool sourcePending = false;
    for (int32_t i = firstLine;; steps++) {
        if (i < 0 || i >= lineCount || onChain[i] || steps >= lineCount)
            return ERR_PROGRAM_FILE_DAMAGED;   // outside the table, or a cycle
        onChain[i] = 1;
        const uint8_t* e = table + i * entrySize;
        int64_t sourceWord = get32(e + 4), codeWord = get32(e + 8);
        int16_t next = get16(e + 12);
        linetbl& line = s.lines[i];
        if (codeWord < 1 || codeWord > codeBytes)
            return ERR_PROGRAM_FILE_DAMAGED;
        int32_t length = s.code[codeWord - 1];
        if (length < 1 || codeWord + length > codeBytes)
            return ERR_PROGRAM_FILE_DAMAGED;
        line.code = s.code + codeWord;
        line.next = next < 0 ? static_cast<int16_t>(-2) : next;
        if (sourceWord != 0) {
            if (line.lineFlags() & LF_INLINE_SOURCE) {
                if (sourceWord - 2 < codeWord + length || !validSourceRecord(s.code, codeBytes, sourceWord))
                    return ERR_PROGRAM_FILE_DAMAGED;
                line.source = s.code + sourceWord;
            } else if (!withoutSource) {
                if (sourceWord < 2 || sourceWord - 2 + 9 > sourceBytes)
                    return ERR_PROGRAM_FILE_DAMAGED;
                s.pending[i] = static_cast<int32_t>(sourceWord);
                sourcePending = true;
            }
        }
        if (next < 0)
            break;
        i = next;
    }

    // The dictionary: offsets checked and sizes summed first, then one block
    // for every name and entry.
    const uint8_t* dictData = s.rest + tableBytes;
    const uint8_t* offsetTable = dictData + dictBytes;
    int32_t limit = minOf(static_cast<int32_t>(dictCount) + 20, MAX_DICTIONARY_ELEMENTS);
    int64_t nameTotal = 0, entryTotal = 0, placed = 0;
    for (int64_t k = 0; k < dictCount; k++) {
        int64_t offset = get32(offsetTable + 4 * k);
        if (offset == -1)
            continue;
        if (offset < 0 || offset + 4 > dictBytes)
            return ERR_PROGRAM_FILE_DAMAGED;
        const uint8_t* record = dictData + offset;
        int32_t size = expectedRecordSize(record);
        if (size < 0 || offset + size > dictBytes || offset < record[1])
            return ERR_PROGRAM_FILE_DAMAGED;
        int32_t nameStorage, entryStorage;
        storedEntrySizes(record, &nameStorage, &entryStorage);
        nameTotal += nameStorage;
        entryTotal += entryStorage;
        placed += roundUp(entryStorage, 8) + nameStorage;
    }
    s.names = static_cast<uint8_t**>(ZV_CALLOC(limit, sizeof(uint8_t*)));
    s.entries = static_cast<dictEntry**>(ZV_CALLOC(limit, sizeof(dictEntry*)));
    s.block = static_cast<uint8_t*>(ZV_CALLOC(1, static_cast<size_t>(8 + placed + 4)));
    if (!s.names || !s.entries || !s.block)
        return ERR_OUT_OF_MEMORY;
    // Entries first, each on 8 bytes, then the names.
    uint8_t* entryPlace = s.block + 8;
    uint8_t* namePlace = s.block + 8;
    for (int64_t k = 0; k < dictCount; k++) {
        int64_t offset = get32(offsetTable + 4 * k);
        if (offset != -1) {
            int32_t nameStorage, entryStorage;
            storedEntrySizes(dictData + offset, &nameStorage, &entryStorage);
            namePlace += roundUp(entryStorage, 8);
        }
    }
    for (int64_t k = 0; k < dictCount; k++) {
        int64_t offset = get32(offsetTable + 4 * k);
        if (offset == -1)
            continue;
        const uint8_t* record = dictData + offset;
        int32_t nameStorage, entryStorage;
        storedEntrySizes(record, &nameStorage, &entryStorage);
        dictEntry* entry = reinterpret_cast<dictEntry*>(entryPlace);
        if (readDictEntry(program, record, static_cast<int32_t>(dictBytes - offset), namePlace, entry) < 0)
            return ERR_PROGRAM_FILE_DAMAGED;
        s.entries[k] = entry;
        if (!entry->isLiteral()) {
            s.names[k] = namePlace;
            namePlace += nameStorage;
        }
        entryPlace += roundUp(entryStorage, 8);
    }

    CodeCheck check{s.lines, lineCount, s.entries, dictCount, {}, {}};
    if ((error = checkProgramCode(check, firstLine)) != 0)
        return error;

    // The file holds up: the program takes the blocks.
    freePCBTables(program);
    program->codeBlock = s.code;
    program->lineptr = s.lines;
    program->line_lim = capacity;
    program->lineCount = static_cast<int32_t>(lineCount);
    program->firstLine = firstLine;
    program->ltblsize = static_cast<int32_t>(entrySize);
    program->dictNamePointer = s.names;
    program->dictEntryPointer = s.entries;
    program->dict_lim = limit;
    program->dictEntryCount = static_cast<int32_t>(dictCount);
    program->dictBlocks = s.block;
    program->nameBytes = static_cast<int32_t>(nameTotal);
    program->entryBytes = static_cast<int32_t>(entryTotal);
    program->codeBytes = static_cast<int32_t>(codeBytes);
    program->sourceBytes = static_cast<int32_t>(sourceBytes);
    program->formatNumber = static_cast<int8_t>(header[9]);
    program->editFlags = header[11];
    program->optionBytes[0] = header[12];
    program->optionBytes[1] = header[13];
    program->optionBytes[2] = header[14];
    program->optionBytes[3] = header[15] & 1;
    program->optionBytes[4] = retain;
    program->headerWord = get16(header + 22);
    memcpy(program->fileHeader, fileHeader, PROGRAM_HEADER_SIZE);
    program->fileLength = fileLength;
    program->fileTime = 0;
    fileOsGetFileTime(handle, &program->fileTime);
    program->pendingSource = sourcePending ? s.pending : nullptr;
    if (!sourcePending)
        ZV_FREE(s.pending);
    // The program owns these now; the rest of the file's sections go with s.
    s.code = nullptr;
    s.lines = nullptr;
    s.pending = nullptr;
    s.names = nullptr;
    s.entries = nullptr;
    s.block = nullptr;
    // Until loadProgramSource has looked, the source counts as still in the
    // file, whether or not the file holds any.
    program->stateFlags = STATE_ARRAYS_RELEASED | STATE_SOURCE_IN_FILE;
    if (mark)
        program->stateFlags |= STATE_CHAIN_PASSES;
    if (libraryKind == 1)
        program->libraryFlags |= 0x80;
    return 0;
}

int loadProgramSource(pcb* program)
{
    if (!(program->stateFlags & STATE_SOURCE_IN_FILE))
        return -ERR_SOURCE_ALREADY_READ;
    char path[FILEOS_MAX_PATH];
    int handle = qkNameToOsName(program->progname, path, sizeof(path)) < 0 ? -1 : fileOsOpen(path, 0, OFW_EXISTING);
    if (handle < 0)
        return -lastErrorOr(ERR_END_OF_FILE);
    uint8_t header[PROGRAM_HEADER_SIZE];
    int error = readExactly(handle, header, PROGRAM_HEADER_SIZE);
    if (error) {
        fileOsClose(handle);
        return -error;
    }
    // The source belongs to this code only when the file is still the one
    // the code was read from: the same header (sizes, counts, first line),
    // length and last-write time.
    uint64_t time = 0;
    fileOsGetFileTime(handle, &time);
    int64_t length = fileOsLength(handle);
    if (memcmp(header, program->fileHeader, PROGRAM_HEADER_SIZE) != 0 || time != program->fileTime
        || length != program->fileLength) {
        fprintf(stderr, "\nERROR bm cbytes=%ld sv cbytes=%ld   bm sbytes=%ld  sv sbytes=%ld\n\n",
                static_cast<long>(program->codeBytes), static_cast<long>(get32(header)),
                static_cast<long>(program->sourceBytes), static_cast<long>(get32(header + 4)));
        fileOsClose(handle);
        return -ERR_PROGRAM_FILE_CHANGED;
    }
    // The header as it stands in the file was compared; its numbers are read in this order.
    const bool reversed = otherByteOrder(header);
    if (reversed)
        reverseHeader(header);
    int64_t at = get16(header + 20) + static_cast<int64_t>(get32(header)) + get32(header + 16)
                 + 4LL * get16(header + 24) + static_cast<int64_t>(get16(header + 26)) * program->ltblsize;
    // A program loaded without its source takes nothing from the section.
    int64_t bytes = program->pendingSource ? program->sourceBytes : 0;
    uint8_t* section = static_cast<uint8_t*>(ZV_MALLOC(maxOf(static_cast<int32_t>(bytes), 1)));
    if (!section) {
        fileOsClose(handle);
        return -ERR_OUT_OF_MEMORY;
    }
    if (fileOsSeek(handle, at, 0) < 0 || (error = readExactly(handle, section, bytes)) != 0) {
        error = error ? error : lastErrorOr(ERR_END_OF_FILE);
        ZV_FREE(section);
        fileOsClose(handle);
        return -error;
    }
    fileOsClose(handle);
    if (reversed && !reverseSourceSection(section, bytes)) {
        ZV_FREE(section);
        return -ERR_PROGRAM_FILE_CHANGED;
    }
    // Lines entered since the load have their own source; only the others
    // take theirs from the section.
    int32_t loadedLines = get16(header + 26);
    auto pendingOffset = [&](int16_t i) {
        return program->pendingSource && i < loadedLines && !program->lineptr[i].source ? program->pendingSource[i] : 0;
    };
    int32_t steps = 0;
    for (int16_t i = program->firstLine; i >= 0 && steps < program->lineCount; i = program->lineptr[i].next, steps++) {
        int32_t offset = pendingOffset(i);
        if (offset && !validSourceRecord(section, bytes, offset)) {
            ZV_FREE(section);
            return -ERR_PROGRAM_FILE_CHANGED;
        }
    }
    steps = 0;
    for (int16_t i = program->firstLine; i >= 0 && steps < program->lineCount; i = program->lineptr[i].next, steps++) {
        int32_t offset = pendingOffset(i);
        if (offset)
            program->lineptr[i].source = section + offset;
    }
    ZV_FREE(program->sourceBlock);
    program->sourceBlock = section;
    ZV_FREE(program->pendingSource);
    program->pendingSource = nullptr;
    program->stateFlags &= static_cast<uint8_t>(~STATE_SOURCE_IN_FILE);
    return 0;
}

const uint8_t* lineSourceText(pcb* program, const linetbl* entry)
{
    (void)program;
    return entry->source;
}

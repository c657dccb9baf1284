// keysort.cpp - the key sort of INDEX and SORT: the stable in-memory merge
// sort and the merge of sorted runs from one work file.
//
// Work file (written by the callers' first runs and by the merge passes):
//   offset  width        field
//   0       4            record count n of the run (int32, machine order)
//   4       n x r        the run's sort records, ascending (r = key + 4)
//   ...                  further runs
//   end     4            0: no further run
// A pass appends its runs after the input region and the next pass writes
// from the start of the region the last one read, so the file holds two
// regions that take turns.
#include "files/keysort.h"

#include <algorithm>
#include <cstring>

#include "core/common.h"
#include "core/errors.h"
#include "core/platform/platform.h"
#include "core/zvalloc.h"
#include "files/fileos.h"
#include "files/qkshare.h"

int sortKeyLength = 0;

namespace {

constexpr int64_t SMALL_MERGE_MEMORY = 2097152;
constexpr int64_t MERGE_UNIT = 524288;
constexpr int MAX_MERGERS = 100;
constexpr int SMALL_MERGERS = 4;

uint32_t readUnsigned32(const uint8_t* bytes)
{
    uint32_t value;
    memcpy(&value, bytes, sizeof value);
    return value;
}

// Merges a[0..n1) and b[0..n2) into out, the left side first among equals.
void mergeBlocks(const uint8_t* a, int64_t n1, const uint8_t* b, int64_t n2, uint8_t* out, size_t size,
                 int (*compare)(const void*, const void*))
{
    while (n1 > 0 && n2 > 0) {
        if (compare(b, a) < 0) {
            memcpy(out, b, size);
            b += size;
            n2--;
        } else {
            memcpy(out, a, size);
            a += size;
            n1--;
        }
        out += size;
    }
    if (n1 > 0)
        memcpy(out, a, static_cast<size_t>(n1) * size);
    if (n2 > 0)
        memcpy(out, b, static_cast<size_t>(n2) * size);
}

struct Merger {
    int64_t offset = 0;             // the run's next record in the file
    int64_t recordsNotInBuffer = 0;
    int64_t recordsInBuffer = 0;
    uint8_t* buffer = nullptr;
    int64_t capacity = 0;           // records of room
    uint8_t* current = nullptr;
};

struct BufferWrite {
    int64_t offset = 0;
    int64_t writeCount = 0;
    uint8_t* buffer = nullptr;
    int64_t size = 0;
    int handle = 0;
};

struct MergerSorter {
    Merger mergers[MAX_MERGERS];
    Merger* sorted[MAX_MERGERS] = {};
    int mergerCount = 0;
    int sortedMergersCount = 0;
    int64_t remainingRecords = 0;
    int recordSize = 0;
    int outputFlag = 0;
};

// Whether a read or write of the work file moved all count bytes: a short
// one is a damaged work file (a failed one has set its error).
bool wholeTransfer(int64_t done, int64_t count)
{
    if (done == count)
        return true;
    if (done >= 0)
        setRuntimeError(ERR_DISK_FULL);
    return false;
}

bool readExactly(int handle, void* buffer, int64_t count, int64_t offset)
{
    return wholeTransfer(qkshareReadAt(handle, buffer, count, offset), count);
}

bool writeExactly(int handle, const void* bytes, int64_t count, int64_t offset)
{
    return wholeTransfer(qkshareWriteAt(handle, bytes, count, offset), count);
}

bool flushWrite(BufferWrite& out)
{
    if (out.writeCount == 0)
        return true;
    if (!writeExactly(out.handle, out.buffer, out.writeCount, out.offset))
        return false;
    out.offset += out.writeCount;
    out.writeCount = 0;
    return true;
}

bool appendWrite(BufferWrite& out, const uint8_t* bytes, int64_t count)
{
    while (count > 0) {
        int64_t room = out.size - out.writeCount;
        int64_t part = count < room ? count : room;
        memcpy(out.buffer + out.writeCount, bytes, static_cast<size_t>(part));
        out.writeCount += part;
        bytes += part;
        count -= part;
        if (out.writeCount == out.size && !flushWrite(out))
            return false;
    }
    return true;
}

bool loadMerger(Merger& m, int recordSize, int handle)
{
    int64_t count = m.recordsNotInBuffer < m.capacity ? m.recordsNotInBuffer : m.capacity;
    if (!readExactly(handle, m.buffer, count * recordSize, m.offset))
        return false;
    m.offset += count * recordSize;
    m.recordsNotInBuffer -= count;
    m.recordsInBuffer = count;
    m.current = m.buffer;
    return true;
}

// Puts a merger among the sorted ones in front of the first whose current
// record is not less than its own.
void placeMerger(MergerSorter& s, Merger* m)
{
    int low = 0, high = s.sortedMergersCount;
    while (low < high) {
        int middle = (low + high) / 2;
        if (compareSortRecords(s.sorted[middle]->current, m->current) < 0)
            low = middle + 1;
        else
            high = middle;
    }
    memmove(&s.sorted[low + 1], &s.sorted[low], sizeof(Merger*) * static_cast<size_t>(s.sortedMergersCount - low));
    s.sorted[low] = m;
    s.sortedMergersCount++;
}

// Sends the batch's records, smallest first, to the output or the buffer.
int mergeBatch(MergerSorter& s, BufferWrite& out, bool lastPass, const MergeOutput* output, int handle)
{
    while (s.remainingRecords > 0 && s.sortedMergersCount > 0) {
        Merger* m = s.sorted[0];
        if (lastPass) {
            if (output->write(m->current, output->state) == -1)
                return -1;
        } else if (!appendWrite(out, m->current, s.recordSize)) {
            return -1;
        }
        s.remainingRecords--;
        s.sortedMergersCount--;
        memmove(&s.sorted[0], &s.sorted[1], sizeof(Merger*) * static_cast<size_t>(s.sortedMergersCount));
        m->recordsInBuffer--;
        m->current += s.recordSize;
        if (m->recordsInBuffer == 0) {
            if (m->recordsNotInBuffer == 0)
                continue;
            if (!loadMerger(*m, s.recordSize, handle))
                return -1;
        }
        placeMerger(s, m);
    }
    return 0;
}

// Divides the memory between the output buffer and the mergers: false when
// a merger would not hold one record.
bool divideMemory(MergerSorter& s, BufferWrite& out, uint8_t* memory, int64_t memorySize)
{
    int64_t r = s.recordSize;
    int64_t mergerBytes;
    if (memorySize < SMALL_MERGE_MEMORY) {
        out.size = memorySize / 5;
        s.mergerCount = SMALL_MERGERS;
        mergerBytes = memorySize / 5;
    } else {
        int64_t units = memorySize / MERGE_UNIT;
        int64_t outUnits = units / 10 > 1 ? units / 10 : 1;
        int64_t v = units - outUnits;
        out.size = outUnits * MERGE_UNIT;
        s.mergerCount = static_cast<int>(v < MAX_MERGERS ? v : MAX_MERGERS);
        mergerBytes = v <= MAX_MERGERS ? MERGE_UNIT : (memorySize - out.size) / MAX_MERGERS;
    }
    if (s.mergerCount < 2 || mergerBytes / r < 1 || out.size < 1)
        return false;
    out.buffer = memory;
    uint8_t* next = memory + out.size;
    for (int i = 0; i < s.mergerCount; i++) {
        s.mergers[i].buffer = next;
        s.mergers[i].capacity = mergerBytes / r;
        next += mergerBytes;
    }
    return true;
}

} // namespace

int compareSortRecords(const void* a, const void* b)
{
    const auto* x = static_cast<const uint8_t*>(a);
    const auto* y = static_cast<const uint8_t*>(b);
    int order = memcmp(x, y, static_cast<size_t>(sortKeyLength));
    if (order)
        return order;
    uint32_t rx = readUnsigned32(x + sortKeyLength), ry = readUnsigned32(y + sortKeyLength);
    return rx < ry ? -1 : rx > ry ? 1 : 0;
}

uint64_t sortKeyPrefix(const uint8_t* key, int keyLength)
{
    uint8_t bytes[8] = {};
    memcpy(bytes, key, static_cast<size_t>(keyLength < 8 ? keyLength : 8));
    uint64_t value;
    memcpy(&value, bytes, sizeof value);
    return __builtin_bswap64(value);
}

namespace {

// Entries of fewer records than this are sorted by comparisons.
constexpr int64_t RADIX_SMALL = 48;

struct EntryLess {
    int keyLength;
    bool byNumber;
    bool operator()(const SortEntry& a, const SortEntry& b) const
    {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        if (keyLength > 8) {
            int c = memcmp(a.record + 8, b.record + 8, static_cast<size_t>(keyLength - 8));
            if (c != 0)
                return c < 0;
        }
        if (byNumber) {
            uint32_t x = readUnsigned32(a.record + keyLength), y = readUnsigned32(b.record + keyLength);
            if (x != y)
                return x < y;
        }
        return a.record < b.record;
    }
};

// Sorts the entries whose prefixes agree above bit shift + 8: one byte of
// the prefix at a time from the most significant, each byte's records
// moved in place to their bucket, then each bucket on the next byte. Every
// two entries differ in the order (at last by where their records lie), so
// the result does not depend on how equal prefixes were moved.
void radixSort(SortEntry* entries, int64_t count, int shift, const EntryLess& less)
{
    for (;;) {
        if (count <= RADIX_SMALL || shift < 0) {
            std::sort(entries, entries + count, less);
            return;
        }
        int64_t counts[256] = {};
        for (int64_t i = 0; i < count; i++)
            counts[(entries[i].prefix >> shift) & 0xFF]++;
        int used = 0;
        for (int64_t c : counts)
            used += c != 0;
        if (used == 1) {
            shift -= 8;
            continue;
        }
        int64_t next[256], end[256];
        int64_t at = 0;
        for (int b = 0; b < 256; b++) {
            next[b] = at;
            at += counts[b];
            end[b] = at;
        }
        for (int b = 0; b < 256; b++)
            while (next[b] < end[b]) {
                SortEntry moving = entries[next[b]];
                int digit = static_cast<int>((moving.prefix >> shift) & 0xFF);
                while (digit != b) {
                    std::swap(moving, entries[next[digit]++]);
                    digit = static_cast<int>((moving.prefix >> shift) & 0xFF);
                }
                entries[next[b]++] = moving;
            }
        int64_t first = 0;
        for (int b = 0; b < 256; b++) {
            if (counts[b] > 1)
                radixSort(entries + first, counts[b], shift - 8, less);
            first += counts[b];
        }
        return;
    }
}

} // namespace

void sortEntries(SortEntry* entries, int64_t count, int keyLength, bool byNumber)
{
    radixSort(entries, count, 56, EntryLess{keyLength, byNumber});
}

void sortKeyRecords(uint8_t* records, uint8_t* scratch, SortEntry* entries, int64_t count, int keyLength)
{
    size_t size = static_cast<size_t>(keyLength) + 4;
    for (int64_t i = 0; i < count; i++) {
        const uint8_t* record = records + static_cast<size_t>(i) * size;
        entries[i] = {sortKeyPrefix(record, keyLength), record};
    }
    sortEntries(entries, count, keyLength, true);
    for (int64_t i = 0; i < count; i++)
        memcpy(scratch + static_cast<size_t>(i) * size, entries[i].record, size);
    if (count > 0)
        memcpy(records, scratch, static_cast<size_t>(count) * size);
}

void mergeSortArrayWith(void* elements, void* scratch, int64_t count, int size,
                        int (*compare)(const void*, const void*))
{
    auto* source = static_cast<uint8_t*>(elements);
    auto* target = static_cast<uint8_t*>(scratch);
    size_t s = static_cast<size_t>(size);
    for (int64_t width = 1; width < count; width *= 2) {
        for (int64_t start = 0; start < count; start += 2 * width) {
            int64_t n1 = count - start < width ? count - start : width;
            int64_t rest = count - start - n1;
            int64_t n2 = rest < width ? rest : width;
            mergeBlocks(source + start * size, n1, source + (start + n1) * size, n2, target + start * size, s,
                        compare);
        }
        uint8_t* swap = source;
        source = target;
        target = swap;
    }
    if (source != elements && count > 0)
        memcpy(elements, source, static_cast<size_t>(count) * s);
}

int mergeSortArray(void* elements, int64_t count, int size, int (*compare)(const void*, const void*))
{
    if (count < 2)
        return 0;
    void* scratch = ZV_MALLOC(static_cast<size_t>(count) * static_cast<size_t>(size));
    if (!scratch)
        return ERR_OUT_OF_MEMORY;
    mergeSortArrayWith(elements, scratch, count, size, compare);
    ZV_FREE(scratch);
    return 0;
}

int mergeRuns(int handle, int64_t firstOffset, int64_t endOffset, uint8_t* memory, int64_t memorySize,
              int64_t totalRecords, int recordSize, int outputFlag, const MergeOutput* output)
{
    auto* s = ZV_NEW MergerSorter();
    if (!s) {
        setRuntimeError(ERR_OUT_OF_MEMORY);
        return -1;
    }
    s->recordSize = recordSize;
    s->outputFlag = outputFlag;
    BufferWrite out;
    out.handle = handle;
    int result = 0;
    if (!divideMemory(*s, out, memory, memorySize)) {
        setRuntimeError(ERR_OUT_OF_MEMORY);
        result = -1;
    }
    int64_t inputOffset = firstOffset, outputOffset = endOffset;
    bool finished = totalRecords == 0 || result != 0;
    while (!finished) {
        int64_t passInput = inputOffset, passOutput = outputOffset;
        out.offset = outputOffset;
        out.writeCount = 0;
        bool inputEnded = false;
        int64_t passRecords = 0;
        while (!inputEnded && result == 0) {
            processPendingEvents();
            s->remainingRecords = 0;
            s->sortedMergersCount = 0;
            for (int i = 0; i < s->mergerCount && !inputEnded; i++) {
                uint8_t countBytes[4];
                if (!readExactly(handle, countBytes, 4, inputOffset)) {
                    result = -1;
                    break;
                }
                int32_t count = static_cast<int32_t>(readUnsigned32(countBytes));
                if (count < 0) {
                    setRuntimeError(ERR_DISK_FULL);
                    result = -1;
                    break;
                }
                if (count == 0) {
                    inputEnded = true;
                    break;
                }
                Merger& m = s->mergers[i];
                m.offset = inputOffset + 4;
                m.recordsNotInBuffer = count;
                inputOffset += 4 + static_cast<int64_t>(count) * recordSize;
                s->remainingRecords += count;
                if (!loadMerger(m, recordSize, handle)) {
                    result = -1;
                    break;
                }
                placeMerger(*s, &m);
            }
            if (result != 0 || s->remainingRecords == 0)
                break;
            passRecords += s->remainingRecords;
            bool lastPass = s->remainingRecords == totalRecords;
            if (!lastPass) {
                int32_t header = static_cast<int32_t>(s->remainingRecords);
                if (!appendWrite(out, reinterpret_cast<const uint8_t*>(&header), 4)) {
                    result = -1;
                    break;
                }
            }
            if (mergeBatch(*s, out, lastPass, output, handle) != 0) {
                result = -1;
                break;
            }
            if (lastPass)
                finished = true;
        }
        if (result != 0 || finished)
            break;
        if (passRecords != totalRecords) {
            // A pass that found no run although records were promised: the
            // counts of the work file do not add up.
            setRuntimeError(ERR_DISK_FULL);
            result = -1;
            break;
        }
        int32_t endMarker = 0;
        if (!appendWrite(out, reinterpret_cast<const uint8_t*>(&endMarker), 4) || !flushWrite(out)) {
            result = -1;
            break;
        }
        inputOffset = passOutput;
        outputOffset = passInput;
    }
    ZV_DELETE(s);
    return result;
}

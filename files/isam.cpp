// isam.cpp - ISAM index files: the probe table, the search and step engine,
// and the keyed READ, WRITE, DELETE and REWRITE of a file number.
//
// Key file: an internal file (kind 4) of record length R = key length K + 4;
// its header's version word holds S, the records of the sorted area.
//
//   records 1 .. S      sorted area, written by INDEX in order of key and
//                       record number
//   records S + 1 ..    overflow area, appended unsorted by WRITE
//
// Key record (R + 1 bytes):
//
//   offset   size    field
//   0        1       status: 0x20 live, 0x44 deleted (either bit), 0x02 first
//                    of a group of equal keys, 0x01 no overflow entry sorts
//                    before this sorted record. INDEX writes "#" and "!",
//                    WRITE " ".
//   1        K       key bytes as the key builder makes them
//   1 + K    4       data record number, in the file's byte order
//
// Invariant kept by WRITE and DELETE: the first live sorted record after any
// live overflow entry has bit 0x01 clear (an overflow entry after every live
// sorted record needs nothing: the end always counts as marked). A search
// therefore scans the overflow only where the sorted record it lands on says
// that overflow entries may lie before it.
//
// In memory a key record keeps its record number in this machine's order;
// the one reader and the one writer below convert.
#include "files/isam.h"

#include <cstring>
#include <vector>

#include "core/byteorder.h"
#include "core/config.h"
#include "core/errors.h"
#include "core/zvalloc.h"
#include "files/fileformat.h"
#include "files/fileos.h"
#include "files/keyjournal.h"
#include "files/qkshare.h"
#include "files/ufcb.h"

#define ISAM_PROBES 16
// Records read at once by an overflow scan.
#define SCAN_RECORDS 4096

namespace {

// The probe table, the key file's index work area; the probe records and the
// remembered gap (low and high entry) follow it in the same block.
struct IsamIndex {
    int32_t probeCount;
    int32_t sorted;                     // S when the table was built
    int32_t probeRecord[ISAM_PROBES];
    int32_t gapKnown;
};

// One key file's view for an operation.
struct KeyFile {
    fcb* file;
    IsamIndex* index;
    int keyLength;                      // K
    int recordBytes;                    // R + 1
    int32_t sorted;                     // S, never beyond the records on file
    int32_t records;                    // N
};

uint8_t* probeAt(const KeyFile& k, int i)
{
    return reinterpret_cast<uint8_t*>(k.index + 1) + static_cast<size_t>(i) * k.recordBytes;
}
uint8_t* gapLow(const KeyFile& k) { return probeAt(k, ISAM_PROBES); }
uint8_t* gapHigh(const KeyFile& k) { return probeAt(k, ISAM_PROBES + 1); }

int transferError()
{
    int error = fileOsGetError();
    return error == 0 || error == ERR_END_OF_FILE ? ERR_PARTIAL_RECORD : error;
}

int64_t keyRecordOffset(const KeyFile& k, int32_t n)
{
    return k.file->headerLength + static_cast<int64_t>(n - 1) * k.recordBytes;
}

// The one reader of key records: R + 1 bytes of record n into out.
int readKeyRecord(const KeyFile& k, int handle, int32_t n, uint8_t* out)
{
    int64_t offset = keyRecordOffset(k, n);
    if (qkshareReadAt(handle, out, k.recordBytes, offset) != k.recordBytes) {
        k.file->filePos = -1;
        return transferError();
    }
    k.file->filePos = offset + k.recordBytes;
    if (k.file->swapped)
        reverseBytes4(out + 1 + k.keyLength);
    return 0;
}

// Every write of a key file: inside a journaled change the old bytes go to
// the journal first; a lone write across a page boundary (an appended key
// record) is made a change of its own. The bytes written, or -1.
int64_t putBytes(const KeyFile& k, const uint8_t* bytes, int64_t length, int64_t offset)
{
    fcb* file = k.file;
    bool own = false;
    if (file->journal) {
        if (!keyJournalActive(file) && keyJournalCrossesPage(offset, length)) {
            keyJournalBegin(file, -1, true);
            own = true;
        }
        if (keyJournalActive(file) && keyJournalSave(file, offset, length, nullptr) != 0) {
            if (own)
                keyJournalEnd(file, false);
            return -1;
        }
    }
    int64_t put = qkshareWriteAt(file->handle, bytes, length, offset);
    if (own && keyJournalEnd(file, put == length) != 0)
        return -1;
    return put;
}

// The one writer: record n from a key record in memory form.
int writeKeyRecord(const KeyFile& k, int32_t n, const uint8_t* record)
{
    std::vector<uint8_t> bytes(record, record + k.recordBytes);
    if (k.file->swapped)
        reverseBytes4(bytes.data() + 1 + k.keyLength);
    int64_t offset = keyRecordOffset(k, n);
    if (putBytes(k, bytes.data(), k.recordBytes, offset) != k.recordBytes) {
        k.file->filePos = -1;
        return transferError();
    }
    k.file->filePos = offset + k.recordBytes;
    return 0;
}

int writeStatus(const KeyFile& k, int32_t n, uint8_t status)
{
    int64_t offset = keyRecordOffset(k, n);
    if (putBytes(k, &status, 1, offset) != 1) {
        k.file->filePos = -1;
        return transferError();
    }
    k.file->filePos = offset + 1;
    return 0;
}

// N from the file's length; with exact set the length must be the header
// plus whole records (4271).
int countRecords(KeyFile& k, bool exact)
{
    int64_t size = fileOsLength(k.file->handle);
    if (size < 0)
        return transferError();
    int64_t body = size - k.file->headerLength;
    if (body < 0 || (exact && body % k.recordBytes != 0))
        return ERR_PARTIAL_RECORD;
    int64_t n = body / k.recordBytes;
    if (n > INT32_MAX)
        return ERR_PARTIAL_RECORD;
    k.records = static_cast<int32_t>(n);
    k.sorted = k.index->sorted < k.records ? k.index->sorted : k.records;
    k.file->recordCount = k.records;
    k.file->recordAreaEnd = k.file->headerLength + n * k.recordBytes;
    return 0;
}

int keyPartSum(const fcb* file)
{
    int sum = 0;
    for (int i = 0; file->keyParts && i < file->keyPartCount && i < MAX_KEY_PARTS; i++)
        sum += file->keyParts[i].length;
    return sum;
}

int prepare(fcb* file, KeyFile& k, bool exact)
{
    if (!file || file->kind != UFTYPE_INTERNAL || file->handle == 0)
        return ERR_FILE_NOT_OPEN;
    if (!file->indexWork) {
        int error = openIsamIndex(file, file->handle);
        if (error)
            return error;
    }
    k.file = file;
    k.index = static_cast<IsamIndex*>(file->indexWork);
    k.keyLength = file->recordLength - 4;
    k.recordBytes = file->recordLength + 1;
    return countRecords(k, exact);
}

bool isLive(const uint8_t* record) { return !isDeletedRecordStatus(record[0]); }

// Order of a record against a target: over length key bytes, or over the
// whole key and the record number.
int compareTo(const KeyFile& k, const uint8_t* record, const uint8_t* target, int length, bool withRecord)
{
    return withRecord ? compareKeys(record + 1, target, k.keyLength, 1) : compareKeys(record + 1, target, length, 0);
}

// The first sorted position whose record is not less than the target (S + 1
// when none): the probes bound a binary search to one sixteenth of the area.
int lowerBound(const KeyFile& k, const uint8_t* target, int length, bool withRecord, int32_t* position)
{
    *position = k.sorted + 1;
    if (k.sorted == 0)
        return 0;
    int i = 0;
    while (i < k.index->probeCount && compareTo(k, probeAt(k, i), target, length, withRecord) < 0)
        i++;
    if (i == k.index->probeCount)
        return 0;
    int32_t low = i == 0 ? 0 : k.index->probeRecord[i - 1];
    int32_t high = k.index->probeRecord[i] < k.sorted ? k.index->probeRecord[i] : k.sorted;
    std::vector<uint8_t> record(static_cast<size_t>(k.recordBytes));
    while (high - low >= 2) {
        int32_t middle = low + (high - low) / 2;
        if (int error = readKeyRecord(k, k.file->handle, middle, record.data()))
            return error;
        if (compareTo(k, record.data(), target, length, withRecord) >= 0)
            high = middle;
        else
            low = middle;
    }
    *position = high;
    return 0;
}

// From position on, the first live sorted record into record; S + 1 when none.
int firstLiveFrom(const KeyFile& k, int32_t* position, uint8_t* record)
{
    for (; *position <= k.sorted; ++*position) {
        if (int error = readKeyRecord(k, k.file->handle, *position, record))
            return error;
        if (isLive(record))
            return 0;
    }
    return 0;
}

// Back from position, the last live sorted record; 0 when none.
int lastLiveFrom(const KeyFile& k, int32_t* position, uint8_t* record)
{
    for (; *position >= 1; --*position) {
        if (int error = readKeyRecord(k, k.file->handle, *position, record))
            return error;
        if (isLive(record))
            return 0;
    }
    return 0;
}

// Visits every live overflow record (number and bytes in memory form).
template <typename Visit> int scanOverflow(const KeyFile& k, Visit visit)
{
    std::vector<uint8_t> block(static_cast<size_t>(k.recordBytes) * SCAN_RECORDS);
    for (int32_t first = k.sorted + 1; first <= k.records; first += SCAN_RECORDS) {
        int32_t count = k.records - first + 1 < SCAN_RECORDS ? k.records - first + 1 : SCAN_RECORDS;
        int64_t bytes = static_cast<int64_t>(count) * k.recordBytes;
        int64_t offset = keyRecordOffset(k, first);
        if (qkshareReadAt(k.file->handle, block.data(), bytes, offset) != bytes) {
            k.file->filePos = -1;
            return transferError();
        }
        k.file->filePos = offset + bytes;
        for (int32_t i = 0; i < count; i++) {
            uint8_t* record = block.data() + static_cast<size_t>(i) * k.recordBytes;
            if (k.file->swapped)
                reverseBytes4(record + 1 + k.keyLength);
            if (isLive(record))
                visit(first + i, record);
        }
    }
    return 0;
}

// ---- the file number's state ------------------------------------------------

struct State {
    uint8_t* bytes;
    int recordBytes;
    int32_t& inOverflow() const { return *reinterpret_cast<int32_t*>(bytes + 4); }
    uint8_t* record() const { return bytes + 8; }
    int32_t position() const
    {
        int32_t p;
        memcpy(&p, bytes + 8 + recordBytes, sizeof p);
        return p;
    }
    void setPosition(int32_t p) const { memcpy(bytes + 8 + recordBytes, &p, sizeof p); }
    bool clear() const { return position() == 0 && inOverflow() == 0; }
};

int32_t recordNumberOf(const KeyFile& k, const uint8_t* record)
{
    int32_t n;
    memcpy(&n, record + 1 + k.keyLength, sizeof n);
    return n;
}

// A candidate entry: a sorted record, an overflow record, or an end sentinel.
struct Candidate {
    std::vector<uint8_t> record;
    int32_t position = 0;               // sorted position (for overflow entries: of the sorted record after it)
    int32_t keyRecord = 0;              // its record number in the key file, 0 for a sentinel
    bool overflow = false;
    bool sentinel() const { return keyRecord == 0; }
};

void take(const KeyFile& k, const Candidate& c, const State& s, int32_t* keyRecord, int32_t* dataRecord)
{
    memcpy(s.record(), c.record.data(), static_cast<size_t>(k.recordBytes));
    s.inOverflow() = c.overflow ? 1 : 0;
    s.setPosition(c.position);
    *keyRecord = c.keyRecord;
    *dataRecord = recordNumberOf(k, c.record.data());
}

// Takes the candidate of a backward step, an overflow entry as standing
// before sorted position overflowPosition; end of file for a sentinel.
int takeBackward(const KeyFile& k, Candidate& c, const State& s, int32_t overflowPosition, int32_t* keyRecord,
                 int32_t* dataRecord)
{
    if (c.sentinel())
        return ERR_END_OF_FILE;
    if (c.overflow)
        c.position = overflowPosition;
    take(k, c, s, keyRecord, dataRecord);
    return 0;
}

// The candidate at the first live sorted record from position on (forward)
// or the last one up to it; a sentinel where there is none.
int candidateFrom(const KeyFile& k, int32_t position, bool forward, Candidate* c)
{
    c->record.resize(static_cast<size_t>(k.recordBytes));
    c->position = position;
    int error = forward ? firstLiveFrom(k, &c->position, c->record.data())
                        : lastLiveFrom(k, &c->position, c->record.data());
    if (error)
        return error;
    if (forward ? c->position <= k.sorted : c->position >= 1)
        c->keyRecord = c->position;
    return 0;
}

// Of the overflow entries that wanted accepts, the one nearest the
// candidate's side replaces it: an entry that sorts before it (forward) or
// after it (backward), any for a sentinel.
template <typename Wanted> int takeNearestOverflow(const KeyFile& k, bool forward, Candidate* c, Wanted wanted)
{
    return scanOverflow(k, [&](int32_t n, const uint8_t* record) {
        if (!wanted(record))
            return;
        if (!c->sentinel()) {
            int order = compareKeys(record + 1, c->record.data() + 1, k.keyLength, 1);
            if (forward ? order >= 0 : order <= 0)
                return;
        }
        memcpy(c->record.data(), record, static_cast<size_t>(k.recordBytes));
        c->keyRecord = n;
        c->overflow = true;
    });
}

int search(const KeyFile& k, int mode, const uint8_t* key, int length, const State& s, int32_t* keyRecord,
           int32_t* dataRecord, bool withRecord)
{
    Candidate c;
    int32_t position;
    if (int error = lowerBound(k, key, length, withRecord, &position))
        return error;
    if (int error = candidateFrom(k, position, true, &c))
        return error;
    if (c.sentinel() || !(c.record[0] & ISAM_NO_OVERFLOW_BEFORE)) {
        int error = takeNearestOverflow(k, true, &c, [&](const uint8_t* record) {
            return compareTo(k, record, key, length, withRecord) >= 0;
        });
        if (error)
            return error;
    }
    if (c.sentinel())
        return ERR_KEY_NOT_FOUND;
    if (withRecord && compareKeys(c.record.data() + 1, key, k.keyLength, 1) != 0)
        return ERR_KEY_NOT_FOUND;
    if (mode == ISAM_KEY_EQUAL && memcmp(c.record.data() + 1, key, static_cast<size_t>(length)) != 0)
        return ERR_KEY_NOT_FOUND;
    take(k, c, s, keyRecord, dataRecord);
    return 0;
}

int stepNext(const KeyFile& k, const State& s, int32_t* keyRecord, int32_t* dataRecord)
{
    bool fromStart = s.clear();
    std::vector<uint8_t> current(s.record(), s.record() + k.recordBytes);
    Candidate c;
    const int32_t from = fromStart ? 1 : s.inOverflow() ? s.position() : s.position() + 1;
    if (int error = candidateFrom(k, from < 1 ? 1 : from, true, &c))
        return error;
    if (c.sentinel() || !(c.record[0] & ISAM_NO_OVERFLOW_BEFORE)) {
        int error = takeNearestOverflow(k, true, &c, [&](const uint8_t* record) {
            return fromStart || compareKeys(record + 1, current.data() + 1, k.keyLength, 1) > 0;
        });
        if (error)
            return error;
    }
    if (c.sentinel())
        return ERR_END_OF_FILE;
    take(k, c, s, keyRecord, dataRecord);
    return 0;
}

int stepPrevious(const KeyFile& k, const State& s, int32_t* keyRecord, int32_t* dataRecord)
{
    if (s.clear())
        return ERR_END_OF_FILE;
    std::vector<uint8_t> current(s.record(), s.record() + k.recordBytes);
    // The current sorted record's mark may have been cleared since it was read.
    bool scan = s.inOverflow() != 0;
    if (!scan && s.position() >= 1 && s.position() <= k.sorted) {
        std::vector<uint8_t> fresh(static_cast<size_t>(k.recordBytes));
        if (int error = readKeyRecord(k, k.file->handle, s.position(), fresh.data()))
            return error;
        scan = !(fresh[0] & ISAM_NO_OVERFLOW_BEFORE);
    } else if (!scan) {
        scan = true;
    }
    Candidate c;
    if (int error = candidateFrom(k, (s.position() > k.sorted + 1 ? k.sorted + 1 : s.position()) - 1, false, &c))
        return error;
    if (scan) {
        int error = takeNearestOverflow(k, false, &c, [&](const uint8_t* record) {
            return compareKeys(record + 1, current.data() + 1, k.keyLength, 1) < 0;
        });
        if (error)
            return error;
    }
    return takeBackward(k, c, s, c.position + 1, keyRecord, dataRecord);
}

// The greatest entry: the last live sorted record, or an overflow entry
// beyond it (which then lies before the end of the sorted area).
int stepLast(const KeyFile& k, const State& s, int32_t* keyRecord, int32_t* dataRecord)
{
    Candidate c;
    if (int error = candidateFrom(k, k.sorted, false, &c))
        return error;
    if (int error = takeNearestOverflow(k, false, &c, [](const uint8_t*) { return true; }))
        return error;
    return takeBackward(k, c, s, k.sorted + 1, keyRecord, dataRecord);
}

// ---- gap marking --------------------------------------------------------------

bool inRememberedGap(const KeyFile& k, const uint8_t* entry)
{
    // Compared with record numbers: an entry of the low key with a smaller
    // record number may sort before a sorted record inside the gap.
    return k.index->gapKnown && compareKeys(entry, gapLow(k) + 1, k.keyLength, 1) >= 0 &&
           compareKeys(entry, gapHigh(k) + 1, k.keyLength, 1) < 0;
}

int markGap(const KeyFile& k, const uint8_t* entry)
{
    if (k.sorted == 0 || inRememberedGap(k, entry))
        return 0;
    if (compareKeys(entry, probeAt(k, k.index->probeCount - 1) + 1, k.keyLength, 1) > 0)
        return 0;
    int32_t position;
    if (int error = lowerBound(k, entry, k.keyLength, true, &position))
        return error;
    std::vector<uint8_t> record(static_cast<size_t>(k.recordBytes));
    if (int error = firstLiveFrom(k, &position, record.data()))
        return error;
    if (position > k.sorted)
        return 0;
    if (record[0] & ISAM_NO_OVERFLOW_BEFORE) {
        if (int error = writeStatus(k, position, static_cast<uint8_t>(record[0] & ~ISAM_NO_OVERFLOW_BEFORE)))
            return error;
        record[0] &= static_cast<uint8_t>(~ISAM_NO_OVERFLOW_BEFORE);
    }
    gapLow(k)[0] = ISAM_LIVE;
    memcpy(gapLow(k) + 1, entry, static_cast<size_t>(k.keyLength) + 4);
    memcpy(gapHigh(k), record.data(), static_cast<size_t>(k.recordBytes));
    k.index->gapKnown = 1;
    return 0;
}

// ---- key files of a data file and their update markers --------------------------

// The ISAM key files kept by WRITE and DELETE through unit: those of the data
// file's keyed file numbers, and unit's own, each once.
std::vector<fcb*> isamKeyFiles(ufcb* unit)
{
    std::vector<fcb*> files;
    auto add = [&](fcb* f) {
        if (!f || f->kind != UFTYPE_INTERNAL || f->keyPartCount == 0)
            return;
        for (fcb* seen : files)
            if (seen == f)
                return;
        files.push_back(f);
    };
    add(unit->ufkbfcb);
    int guard = 0;
    for (ufcb* u = unit->uffcb ? unit->uffcb->firstIndexUser : nullptr; u && guard < 10000; u = u->ufnextindex, guard++)
        add(u->ufkbfcb);
    return files;
}

// Whether index changes through unit take the update marker: always unless
// the file is held NOSHR, because two workstations that append at once would
// compute the same key record number.
bool takesMarker(const ufcb* unit)
{
    return unit->uflocking != 0 || (unit->ufshare & 0x0F) != SHARE_NOSHR;
}

// A change a dead process left half made is rolled back under the marker.
int recoverUnderMarker(fcb* f)
{
    bool rolledBack = false;
    int error = keyJournalRecover(f, &rolledBack);
    if (rolledBack && f->indexWork)
        static_cast<IsamIndex*>(f->indexWork)->gapKnown = 0;
    return error;
}

// The entry of a data record for a key file: key, then the record number in
// machine order. 0, 4120, or 4122 when a key part lies outside the record.
int buildEntry(const fcb* keyFile, const uint8_t* data, int dataLength, int32_t recordNumber, uint8_t* entry)
{
    for (int i = 0; i < keyFile->keyPartCount && i < MAX_KEY_PARTS; i++) {
        const KeyPart& part = keyFile->keyParts[i];
        if (part.position < 1 || part.position - 1 + part.length > dataLength)
            return ERR_NOT_DATA_FILE;
    }
    int length = buildRecordKey(entry, data, keyFile->keyParts, keyFile->keyPartCount, recordNumber, 0,
                                keyFile->collate);
    if (length < 0)
        return -length;
    if (length != keyFile->recordLength - 4)
        return ERR_NOT_DATA_FILE;
    return 0;
}

// The key record that holds this entry: record n when it does, else a search.
int locateEntry(fcb* keyFile, int32_t hint, const uint8_t* entry, int32_t* found)
{
    if (hint > 0) {
        KeyFile k{};
        if (int error = prepare(keyFile, k, false))
            return error;
        if (hint <= k.records) {
            std::vector<uint8_t> record(static_cast<size_t>(k.recordBytes));
            if (int error = readKeyRecord(k, keyFile->handle, hint, record.data()))
                return error;
            if (isLive(record.data()) && compareKeys(record.data() + 1, entry, k.keyLength, 1) == 0) {
                *found = hint;
                return 0;
            }
        }
    }
    return findIsamKey(keyFile, entry, found);
}

// The search key of a keyed read made by the key-part rules, over its own length.
void convertSearchKey(const fcb* keyFile, uint8_t* key, int length)
{
    int start = 0;
    for (int i = 0; i < keyFile->keyPartCount && i < MAX_KEY_PARTS && start < length; i++) {
        const KeyPart& part = keyFile->keyParts[i];
        int n = part.length < length - start ? part.length : length - start;
        convertKeyPartBytes(part.flags, key + start, n, n == part.length, keyFile->collate);
        start += part.length;
    }
}

int ensureState(ufcb* unit, const fcb* keyFile)
{
    int need = isamStateBytes(keyFile);
    if (unit->uflastkey) {
        int32_t capacity;
        memcpy(&capacity, unit->uflastkey, sizeof capacity);
        if (capacity >= need)
            return 0;
        ZV_FREE(unit->uflastkey);
        unit->uflastkey = nullptr;
    }
    unit->uflastkey = static_cast<uint8_t*>(ZV_CALLOC(1, static_cast<size_t>(need)));
    if (!unit->uflastkey)
        return ERR_OUT_OF_MEMORY;
    memcpy(unit->uflastkey, &need, sizeof need);
    return 0;
}

} // namespace

int isamStateBytes(const fcb* keyFile)
{
    return keyFile->recordLength + 16;
}

int openIsamIndex(fcb* keyFile, int handle)
{
    int keyLength = keyFile->recordLength - 4;
    if (keyLength < 1 || keyPartSum(keyFile) != keyLength)
        return ERR_NOT_DATA_FILE;
    int recordBytes = keyFile->recordLength + 1;
    ZV_FREE(keyFile->indexWork);
    keyFile->indexWork = ZV_CALLOC(1, sizeof(IsamIndex) + static_cast<size_t>(ISAM_PROBES + 2) * recordBytes);
    if (!keyFile->indexWork)
        return ERR_OUT_OF_MEMORY;
    KeyFile k{keyFile, static_cast<IsamIndex*>(keyFile->indexWork), keyLength, recordBytes, 0, 0};
    int64_t size = fileOsLength(handle);
    if (size < 0)
        return transferError();
    int64_t records = size > keyFile->headerLength ? (size - keyFile->headerLength) / recordBytes : 0;
    int32_t sorted = keyFile->version;
    if (sorted < 0 || sorted > records)
        return ERR_HEADER_COUNT;
    k.index->sorted = sorted;
    k.index->probeCount = sorted > 0 ? ISAM_PROBES : 1;
    if (sorted == 0)
        return 0;
    for (int i = 0; i < ISAM_PROBES; i++) {
        int32_t n = i == 0 ? 1 : static_cast<int32_t>(static_cast<int64_t>(i) * sorted / (ISAM_PROBES - 1));
        if (n < 1)
            n = 1;
        k.index->probeRecord[i] = n;
        int64_t offset = keyRecordOffset(k, n);
        bool locked = offset <= UINT32_MAX;
        if (locked && qkshareLockRange(handle, static_cast<uint32_t>(offset), static_cast<uint32_t>(recordBytes),
                                       keyFile->lockWait) != 0)
            return ERR_SHARE_SET_BUSY;
        int error = readKeyRecord(k, handle, n, probeAt(k, i));
        if (locked)
            qkshareUnlockRange(handle, static_cast<uint32_t>(offset), static_cast<uint32_t>(recordBytes));
        if (error)
            return error;
    }
    return 0;
}

int searchIsam(fcb* keyFile, int mode, const uint8_t* key, int keyLength, uint8_t* state, int32_t* keyRecord,
               int32_t* dataRecord, int matchRecord)
{
    KeyFile k{};
    if (int error = prepare(keyFile, k, false))
        return error;
    State s{state, k.recordBytes};
    *keyRecord = 0;
    *dataRecord = 0;
    switch (mode) {
    case ISAM_KEY_EQUAL:
    case ISAM_KEY_NOT_LESS: {
        int length = matchRecord ? k.keyLength : keyLength < k.keyLength ? keyLength : k.keyLength;
        if (length < 0)
            length = 0;
        return search(k, mode, key, length, s, keyRecord, dataRecord, matchRecord != 0);
    }
    case ISAM_NEXT:
        return stepNext(k, s, keyRecord, dataRecord);
    case ISAM_PREVIOUS:
        return stepPrevious(k, s, keyRecord, dataRecord);
    case ISAM_LAST:
        return stepLast(k, s, keyRecord, dataRecord);
    case ISAM_CURRENT:
        if (s.clear())
            return ERR_END_OF_FILE;
        *dataRecord = recordNumberOf(k, s.record());
        return 0;
    default:
        return ERR_BAD_FILE_ACTION;
    }
}

int appendIsamKey(fcb* keyFile, const uint8_t* entry, int32_t* keyRecord)
{
    KeyFile k{};
    if (int error = prepare(keyFile, k, true))
        return error;
    // The gap is marked first: a mark without its overflow entry only costs
    // a scan, while an entry without its mark could not be found.
    if (int error = markGap(k, entry))
        return error;
    std::vector<uint8_t> record(static_cast<size_t>(k.recordBytes));
    record[0] = ISAM_STATUS_OVERFLOW;
    memcpy(record.data() + 1, entry, static_cast<size_t>(k.keyLength) + 4);
    int32_t n = k.records + 1;
    if (int error = writeKeyRecord(k, n, record.data()))
        return error;
    k.records = n;
    keyFile->recordCount = n;
    keyFile->recordAreaEnd = keyRecordOffset(k, n + 1);
    *keyRecord = n;
    return 0;
}

int removeIsamKey(fcb* keyFile, int32_t keyRecord)
{
    KeyFile k{};
    if (int error = prepare(keyFile, k, true))
        return error;
    if (keyRecord < 1 || keyRecord > k.records)
        return ERR_KEY_NOT_FOUND;
    std::vector<uint8_t> record(static_cast<size_t>(k.recordBytes));
    if (int error = readKeyRecord(k, keyFile->handle, keyRecord, record.data()))
        return error;
    if (!isLive(record.data()))
        return 0;
    // The mark is passed on first: killed between the two writes, the file
    // holds one mark more, never an overflow entry without its mark.
    bool passMark = keyRecord <= k.sorted && !(record[0] & ISAM_NO_OVERFLOW_BEFORE);
    if (passMark) {
        int32_t next = keyRecord + 1;
        if (int error = firstLiveFrom(k, &next, record.data()))
            return error;
        if (next <= k.sorted && (record[0] & ISAM_NO_OVERFLOW_BEFORE))
            if (int error = writeStatus(k, next, static_cast<uint8_t>(record[0] & ~ISAM_NO_OVERFLOW_BEFORE)))
                return error;
    }
    if (int error = writeStatus(k, keyRecord, ISAM_DELETED))
        return error;
    return countRecords(k, true);
}

int findIsamKey(fcb* keyFile, const uint8_t* entry, int32_t* keyRecord)
{
    KeyFile k{};
    if (int error = prepare(keyFile, k, false))
        return error;
    std::vector<uint8_t> state(static_cast<size_t>(isamStateBytes(keyFile)));
    int32_t dataRecord;
    return searchIsam(keyFile, ISAM_KEY_EQUAL, entry, k.keyLength, state.data(), keyRecord, &dataRecord, 1);
}

int readByKeyIsam(ufcb* keyUnit, int mode, KeyRead keyRead, IndexedRecordReader readRecord)
{
    fcb* keyFile = keyUnit->ufkbfcb;
    if (!keyFile)
        return ERR_FILE_NOT_OPEN;
    if (int error = ensureState(keyUnit, keyFile))
        return error;
    int stateBytes = isamStateBytes(keyFile);
    std::vector<uint8_t> saved(keyUnit->uflastkey, keyUnit->uflastkey + stateBytes);
    int32_t savedCurrent = keyUnit->ufcurrent;
    // Without a search key the search is for the empty key.
    static const uint8_t noSearchKey[2] = {0, 0};
    const uint8_t* counted = keyUnit->ufsearchkey ? keyUnit->ufsearchkey : noSearchKey;
    int16_t length;
    memcpy(&length, counted, sizeof length);
    if (length < 0)
        length = 0;
    if (length > keyFile->recordLength - 4)
        length = static_cast<int16_t>(keyFile->recordLength - 4);
    std::vector<uint8_t> key(counted + 2, counted + 2 + length);
    convertSearchKey(keyFile, key.data(), length);

    bool keyOnly = keyRead == KEYREAD_KEY_ONLY;
    int32_t keyRecord = 0, dataRecord = 0;
    int error = searchIsam(keyFile, mode, key.data(), length, keyUnit->uflastkey, &keyRecord, &dataRecord, 0);
    if (error == 0 && keyOnly) {
        if (!keyUnit->uflinebuf) {
            error = ERR_FILE_NOT_OPEN;
        } else {
            // Key, record number and sorted position; only key and record
            // number when the record buffer is shorter than that.
            int whole = keyFile->recordLength + 4;
            int bytes = keyUnit->ufreclen >= whole ? whole : keyFile->recordLength;
            if (bytes > keyUnit->ufreclen)
                bytes = keyUnit->ufreclen;
            memcpy(keyUnit->uflinebuf + 2, keyUnit->uflastkey + 9, static_cast<size_t>(bytes));
            auto stored = static_cast<int16_t>(bytes);
            memcpy(keyUnit->uflinebuf, &stored, sizeof stored);
            keyUnit->ufcurrent = dataRecord;
        }
    } else if (error == 0) {
        std::vector<uint8_t> copy(keyUnit->uflastkey, keyUnit->uflastkey + stateBytes);
        bool backwards = mode == ISAM_PREVIOUS || mode == ISAM_LAST;
        int32_t stepKeyRecord = keyRecord;
        for (;;) {
            keyUnit->ufcurrent = dataRecord;
            error = readRecord(keyUnit, keyFile, copy.data() + 9, keyFile->recordLength - 4);
            if (error != ERR_NO_SUCH_RECORD)
                break;
            error = searchIsam(keyFile, backwards ? ISAM_PREVIOUS : ISAM_NEXT, nullptr, 0, copy.data(), &stepKeyRecord,
                               &dataRecord, 0);
            if (mode == ISAM_KEY_EQUAL &&
                (error != 0 || memcmp(copy.data() + 9, key.data(), static_cast<size_t>(length)) != 0)) {
                error = ERR_KEY_NOT_FOUND;
                break;
            }
            if (error)
                break;
            keyRecord = stepKeyRecord;
        }
        if (error == 0)
            memcpy(keyUnit->uflastkey, copy.data(), static_cast<size_t>(stateBytes));
    }
    if (error) {
        keyUnit->ufcurrent = savedCurrent;
        memcpy(keyUnit->uflastkey, saved.data(), static_cast<size_t>(stateBytes));
        if (error == ERR_END_OF_FILE && (mode == ISAM_KEY_EQUAL || mode == ISAM_KEY_NOT_LESS))
            error = ERR_KEY_NOT_FOUND;
        return error;
    }
    if (mode != ISAM_CURRENT)
        keyUnit->uffirst = keyRecord;
    // KREC: the key record of the entry read.
    keyUnit->ufkrec = keyUnit->uffirst;
    keyUnit->ufbykey = 1;
    return 0;
}

int IsamKeyMarkers::lock(const std::vector<fcb*>& files)
{
    for (fcb* f : files) {
        if (int error = keyMarkerTake(f)) {
            release();
            return error;
        }
        held.push_back(f);
        if (int error = recoverUnderMarker(f)) {
            release();
            return error;
        }
    }
    return 0;
}

int IsamKeyMarkers::lockForWrite(ufcb* unit)
{
    return takesMarker(unit) ? lock(isamKeyFiles(unit)) : 0;
}

void IsamKeyMarkers::release()
{
    for (fcb* f : held)
        keyMarkerGive(f);
    held.clear();
}

int addIsamKeys(ufcb* unit)
{
    if (!unit->uffcb || !unit->uflinebuf)
        return ERR_FILE_NOT_OPEN;
    std::vector<fcb*> files = isamKeyFiles(unit);
    int32_t recordNumber = unit->ufcurrent;
    const uint8_t* data = unit->uflinebuf + 2;
    std::vector<std::pair<fcb*, int32_t>> added;
    int error = 0;
    for (fcb* keyFile : files) {
        std::vector<uint8_t> entry(static_cast<size_t>(keyFile->recordLength));
        int32_t keyRecord = 0;
        error = buildEntry(keyFile, data, unit->ufreclen, recordNumber, entry.data());
        if (error == 0)
            error = appendIsamKey(keyFile, entry.data(), &keyRecord);
        if (error) {
            keyFile->filePos = -1;
            break;
        }
        added.emplace_back(keyFile, keyRecord);
        if (keyFile == unit->ufkbfcb)
            unit->uffirst = keyRecord;
    }
    if (error) {
        // The entries already added go again: the caller takes the record back.
        for (auto& [keyFile, keyRecord] : added)
            removeIsamKey(keyFile, keyRecord);
        return error;
    }
    return 0;
}

namespace {

// The stored record's entry in each key file, found before anything changes.
int findRecordEntries(ufcb* unit, const std::vector<fcb*>& files, std::vector<int32_t>& found)
{
    fcb* data = unit->uffcb;
    if (!data || data->handle == 0)
        return ERR_FILE_NOT_OPEN;
    int32_t recordNumber = unit->ufcurrent;
    if (recordNumber < 1 || unit->ufreclen < 1)
        return ERR_NO_SUCH_RECORD;
    // The keys come from the record as stored, not from whatever the record
    // buffer holds now.
    std::vector<uint8_t> stored(static_cast<size_t>(unit->ufreclen));
    int64_t offset = recordOffset(data, recordNumber) + 1;
    data->filePos = -1;
    if (qkshareReadAt(data->handle, stored.data(), unit->ufreclen, offset) != unit->ufreclen)
        return transferError();
    found.assign(files.size(), 0);
    for (size_t i = 0; i < files.size(); i++) {
        std::vector<uint8_t> entry(static_cast<size_t>(files[i]->recordLength));
        if (int error = buildEntry(files[i], stored.data(), unit->ufreclen, recordNumber, entry.data()))
            return error;
        int32_t hint = files[i] == unit->ufkbfcb ? unit->uffirst : 0;
        if (int error = locateEntry(files[i], hint, entry.data(), &found[i]))
            return error;
    }
    return 0;
}

} // namespace

int deleteIsamKeys(ufcb* unit)
{
    std::vector<fcb*> files = isamKeyFiles(unit);
    IsamKeyMarkers markers;
    if (takesMarker(unit))
        if (int error = markers.lock(files))
            return error;
    std::vector<int32_t> found;
    if (int error = findRecordEntries(unit, files, found))
        return error;
    for (size_t i = 0; i < files.size(); i++)
        if (int error = removeIsamKey(files[i], found[i]))
            return error;
    return 0;
}

int rewriteIsamKey(int32_t keyRecord, const uint8_t* oldKeyRecord, const uint8_t* newKeyRecord, int keyLength,
                   fcb* keyFile, ufcb* unit)
{
    if (!keyFile || !unit || keyLength != keyFile->recordLength - 4)
        return ERR_NOT_DATA_FILE;
    int16_t newLength;
    memcpy(&newLength, newKeyRecord, sizeof newLength);
    if (newLength < 1 + keyLength)
        return ERR_NOT_DATA_FILE;
    // Both entries belong to the record being rewritten, whatever byte order
    // the record numbers after the keys were given in.
    int32_t recordNumber = unit->ufcurrent;
    std::vector<uint8_t> oldEntry(oldKeyRecord + 1, oldKeyRecord + 1 + keyLength);
    std::vector<uint8_t> newEntry(newKeyRecord + 3, newKeyRecord + 3 + keyLength);
    for (std::vector<uint8_t>* entry : {&oldEntry, &newEntry})
        entry->insert(entry->end(), reinterpret_cast<uint8_t*>(&recordNumber),
                      reinterpret_cast<uint8_t*>(&recordNumber) + sizeof recordNumber);
    // One marker over the deletion and the append: between them another
    // workstation would compute the same key record number.
    IsamKeyMarkers markers;
    if (takesMarker(unit))
        if (int error = markers.lock({keyFile}))
            return error;
    // One change: killed between the two, the record would have no entry.
    keyJournalBegin(keyFile, -1, true);
    int32_t old = 0;
    int error = locateEntry(keyFile, keyRecord, oldEntry.data(), &old);
    if (error == 0)
        error = removeIsamKey(keyFile, old);
    else if (error == ERR_KEY_NOT_FOUND)
        error = 0;
    int32_t added = 0;
    if (error == 0)
        error = appendIsamKey(keyFile, newEntry.data(), &added);
    int closing = keyJournalEnd(keyFile, error == 0);
    if ((error || closing) && keyFile->indexWork)
        static_cast<IsamIndex*>(keyFile->indexWork)->gapKnown = 0;
    if (error == 0)
        error = closing;
    if (error)
        return error;
    if (unit->ufkbfcb == keyFile)
        unit->uffirst = added;
    return 0;
}

// One ISAM key file's entry of record `record` (data bytes `data`), through
// the key file's own file number, which decides whether its update marker is
// taken: op 1 appends it, -1 marks it deleted, 0 only looks for it.
static int changeIsamRecordKey(ufcb* keyUnit, const uint8_t* data, int32_t record, int op, int32_t hint)
{
    fcb* keyFile = keyUnit ? keyUnit->ufkbfcb : nullptr;
    if (!keyFile || keyFile->recordLength < 5)
        return ERR_NOT_DATA_FILE;
    std::vector<uint8_t> entry(static_cast<size_t>(keyFile->recordLength));
    if (int error = buildEntry(keyFile, data, keyUnit->ufreclen, record, entry.data()))
        return error;
    IsamKeyMarkers markers;
    if (op != 0 && takesMarker(keyUnit))
        if (int error = markers.lock({keyFile}))
            return error;
    int32_t keyRecord = 0;
    int error = op > 0 ? appendIsamKey(keyFile, entry.data(), &keyRecord) : locateEntry(keyFile, hint, entry.data(), &keyRecord);
    if (error == 0 && op < 0)
        error = removeIsamKey(keyFile, keyRecord);
    if (error && op != 0)
        keyFile->filePos = -1;
    return error;
}

int addIsamRecordKey(ufcb* keyUnit, const uint8_t* data, int32_t record)
{
    return changeIsamRecordKey(keyUnit, data, record, 1, 0);
}

int removeIsamRecordKey(ufcb* keyUnit, const uint8_t* data, int32_t record)
{
    return changeIsamRecordKey(keyUnit, data, record, -1, 0);
}

int findIsamRecordKey(ufcb* keyUnit, const uint8_t* data, int32_t record, int32_t keyRecord)
{
    return changeIsamRecordKey(keyUnit, data, record, 0, keyRecord);
}

void resetIsamPosition(ufcb* unit)
{
    if (!unit || !unit->uflastkey)
        return;
    int32_t capacity;
    memcpy(&capacity, unit->uflastkey, sizeof capacity);
    if (capacity > 4)
        memset(unit->uflastkey + 4, 0, static_cast<size_t>(capacity) - 4);
}

void forgetIsamCopies(fcb* keyFile)
{
    if (keyFile && keyFile->indexWork)
        static_cast<IsamIndex*>(keyFile->indexWork)->gapKnown = 0;
}

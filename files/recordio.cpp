// recordio.cpp - the dispatcher's actions on the records of one file number
// (READ, RESTORE, WRITE, REWRITE, DELETE) and the record-lock bookkeeping of
// a file number.
//
// Where a record lies:
//
//   file kind        record n (from 1)                         record as stored
//   internal         header length + (n - 1) x ufrecbytes      status byte, then ufreclen data bytes
//   external         (n - 1) x ufrecbytes                      ufreclen data bytes
//   byte mode        ufcurrent - 1                             as above
//   display          the byte position ufcurrent (from 0)      up to ufreclen bytes of text
//
// The record buffer is a counted buffer (int16 length, then the data); an
// internal record moves between file and buffer with its status byte in the
// byte just before the data, the high byte of the length word. A linked
// file's record carries its next and previous record in its first 8 data
// bytes, and the header's chain word names the first deleted record, whose
// first 4 data bytes name the next one (all big-endian, fileformat.h).
#include "files/recordio.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "core/basic.h"
#include "core/config.h"
#include "core/countedtext.h"
#include "core/errors.h"
#include "core/zvalloc.h"
#include "files/btree.h"
#include "files/fileformat.h"
#include "files/fileos.h"
#include "files/isam.h"
#include "files/keyedchange.h"
#include "files/keyjournal.h"
#include "files/qkname.h"
#include "files/qkshare.h"
#include "files/ufcb.h"


// The next and previous link at the front of a linked record's data.
#define LINK_BYTES 8
#define NEXT_LINK 0
#define PREVIOUS_LINK 4
// Data bytes the null-record check looks at.
#define NULL_CHECK_BYTES 8
// Slots added to a file number's list of locked records at a time.
#define LOCK_SLOTS_STEP 4
// Where the stored key record (lead byte, key bytes, record number) of the
// current entry lies in a keyed file number's last-key buffer, after its
// capacity and one word of the index code's own.
#define LASTKEY_RECORD_OFFSET 8
// The longest key a REWRITE can build: the work string holds the lead byte,
// the key and its record number.
#define MAX_REWRITE_KEY (KEY_RECORD_BYTES - 2 - 1 - 4)

// ---- positions and transfers ----------------------------------------------------

static bool lockingOn(const ufcb* unit)
{
    return unit->uftype != UFTYPE_WINDOW && unit->uflocking;
}

// Another open may change the file behind this file number's back.
static bool isShared(const ufcb* unit)
{
    return unit->ufshare != SHARE_NOSHR;
}

static bool isInternal(const ufcb* unit)
{
    return unit->uftype == UFTYPE_INTERNAL;
}

// The data file's header lock (its update marker) for one scope. take()
// takes it unless this process holds it already through the file's handle
// (a keyed append holds it from the journaling of its slot to the record's
// write); only the scope that took it gives it back, by giveBack() or at
// its end. It goes through the counted taker (updateMarkerTake), which
// checks that no key file's marker is taken while it is held.
class HeaderLock {
public:
    explicit HeaderLock(fcb* file) : file(file) {}
    ~HeaderLock() { giveBack(); }
    HeaderLock(const HeaderLock&) = delete;
    HeaderLock& operator=(const HeaderLock&) = delete;
    // 0, or 61 when the lock cannot be had in 15 seconds.
    int take()
    {
        if (qkMarkerHeld(file->handle))
            return 0;
        if (int error = updateMarkerTake(file->handle, MarkerOf::DATA_FILE))
            return error;
        taken = true;
        return 0;
    }
    void giveBack()
    {
        if (taken)
            updateMarkerGive(file->handle, MarkerOf::DATA_FILE);
        taken = false;
    }

private:
    fcb* file;
    bool taken = false;
};

static bool holdsRecords(const ufcb* unit)
{
    return unit->uftype == UFTYPE_INTERNAL || unit->uftype == UFTYPE_EXTERNAL;
}

static bool isIsamKeyFile(const fcb* keyFile)
{
    return keyFile->kind == UFTYPE_INTERNAL;
}

// The thread's last error as a runtime number, or fallback when there is none.
static int mappedError(int fallback)
{
    int error = fileOsGetError();
    return error ? error : fallback;
}

static int64_t headerBytes(const ufcb* unit)
{
    return isInternal(unit) ? unit->uffcb->headerLength : 0;
}

static int64_t recordPosition(const ufcb* unit, int32_t n)
{
    if (unit->ufbytemode)
        return int64_t{n} - 1;
    return headerBytes(unit) + (int64_t{n} - 1) * unit->ufrecbytes;
}

// The whole records a file of size bytes holds.
static int32_t recordsHeld(const ufcb* unit, int64_t size)
{
    int64_t header = headerBytes(unit);
    if (unit->ufrecbytes <= 0 || size <= header)
        return 0;
    int64_t records = (size - header) / unit->ufrecbytes;
    return records > INT32_MAX ? INT32_MAX : static_cast<int32_t>(records);
}

// Moves the file pointer to offset unless it stands there: false (filePos -1)
// when the seek does not land.
static bool seekTo(fcb* file, int64_t offset)
{
    if (file->filePos == offset)
        return true;
    if (fileOsSeek(file->handle, offset, 0) != offset) {
        file->filePos = -1;
        return false;
    }
    file->filePos = offset;
    return true;
}

// Writes count bytes at offset: 0, or the mapped last error (filePos -1).
// Inside a keyed change the bytes written over are journaled first.
static int storeBytes(fcb* file, int64_t offset, const uint8_t* bytes, int64_t count)
{
    if (int error = keyedChangeSaveOverwrite(file, offset, count, bytes))
        return error;
    if (!seekTo(file, offset) || fileOsWrite(file->handle, bytes, count) != count) {
        file->filePos = -1;
        return mappedError(ERR_END_OF_FILE);
    }
    file->filePos = offset + count;
    return 0;
}

// Writes count bytes at offset, where the file ends: a write that fails (a
// full disk) takes off what it wrote, so the file ends in whole records and
// the next append lands where this one would have. 0 or the mapped error.
static int appendBytes(fcb* file, int64_t offset, const uint8_t* bytes, int64_t count)
{
    int error = storeBytes(file, offset, bytes, count);
    if (error)
        fileOsSetLength(file->handle, offset);
    return error;
}

// The stored record starts at the status byte of an internal record, else at the data.
static uint8_t* storedRecord(const ufcb* unit, uint8_t* buffer)
{
    return buffer + (isInternal(unit) ? 1 : 2);
}

static uint8_t* recordData(uint8_t* buffer)
{
    return buffer + 2;
}

// Whether the count bytes at offset of the file are bytes (read through the handle).
static bool endHolds(fcb* file, int64_t offset, const uint8_t* bytes, int64_t count)
{
    std::vector<uint8_t> now(static_cast<size_t>(count));
    file->filePos = -1;
    int entryError = fileOsGetError();
    bool holds = fileOsSeek(file->handle, offset, 0) == offset && fileOsRead(file->handle, now.data(), count) == count &&
                 memcmp(now.data(), bytes, static_cast<size_t>(count)) == 0;
    fileOsSetError(entryError);
    return holds;
}

// Appends the count bytes of a record at the file's end as the system finds
// it, under the header lock, where this process expects the end: at
// expected. The system places the bytes, so no gap of zeros ever opens
// where another program cut the file shorter since; where they landed is
// seen in the file's mapping (the record found at expected: a record that
// landed before expected leaves other bytes or none there, its status byte
// never being 0), or else taken from the file's length. A record that
// landed before expected (the file was cut short) is taken off again:
// 4126. One that landed after a record cut short at the end (its writer
// died) is taken off with it and appended again, over it. Past expected at
// a whole record's place (other opens appended since) it stays when
// moveOn is set, else it is taken off: 4126. 0 with *landed, or the error;
// nothing stays written after an error.
static int appendAtEnd(ufcb* unit, const uint8_t* bytes, int64_t count, int64_t expected, bool moveOn,
                       int64_t* landed)
{
    fcb* file = unit->uffcb;
    int64_t header = headerBytes(unit);
    for (int tries = 0;; tries++) {
        int64_t put = fileOsAppend(file->handle, bytes, count, expected);
        if (put != count) {
            int error = put < 0 ? mappedError(ERR_END_OF_FILE) : ERR_DISK_FULL;
            if (put > 0) {
                int64_t size = fileOsLength(file->handle);
                if (size >= put)
                    fileOsSetLength(file->handle, size - put);
            }
            return error;
        }
        int64_t at = readViewHolds(&file->recordView, file->handle, expected, bytes, count) == 1 ? expected : -1;
        if (at < 0) {
            // The record is the file's last unless another program cut the
            // file since the append: then nothing of it is left to take off.
            int64_t size = fileOsLength(file->handle);
            if (size < 0)
                return mappedError(ERR_END_OF_FILE);
            at = size - count;
            if (at < 0 || !endHolds(file, at, bytes, count))
                return ERR_HEADER_COUNT;
        }
        bool whole = unit->ufrecbytes > 0 && at >= header && (at - header) % unit->ufrecbytes == 0;
        if (at == expected || (moveOn && whole && at > expected)) {
            if (BETWEEN(1, 3, lockSpaceOption) && at + count > int64_t{lockSpaceTop}) {
                fileOsSetLength(file->handle, at);
                return ERR_FILE_TOO_LARGE;
            }
            *landed = at;
            return 0;
        }
        if (at > expected && !whole && tries == 0) {
            // A record cut short lies before this one: both go, and the
            // record is appended again where the whole records end.
            int64_t end = moveOn ? header + (at - header) / unit->ufrecbytes * unit->ufrecbytes : expected;
            if (fileOsSetLength(file->handle, end) != 0)
                return mappedError(ERR_END_OF_FILE);
            expected = end;
            continue;
        }
        fileOsSetLength(file->handle, at);
        return at < expected ? ERR_HEADER_COUNT : ERR_PARTIAL_RECORD;
    }
}

// A plain append to a shared internal file, under the header lock: the
// record goes where the system finds the file's end (appendAtEnd) and takes
// its number from there, without asking the system for the file's length
// first. 0 or the error; after an error nothing is written.
static int appendPlaced(ufcb* unit, int action)
{
    fcb* file = unit->uffcb;
    uint8_t* stored = storedRecord(unit, unit->uflinebuf);
    if (action == FILEIO_WRITE)
        stored[0] = RECORD_ACTIVE;
    int64_t landed = 0;
    if (int error = appendAtEnd(unit, stored, unit->ufrecbytes, file->recordAreaEnd, true, &landed))
        return error;
    unit->ufcurrent = recordsHeld(unit, landed) + 1;
    file->recordAreaEnd = landed + unit->ufrecbytes;
    file->recordCount = unit->ufcurrent;
    if (lockingOn(unit) && unit->uflockclause != LOCKCLAUSE_RESERVE)
        releaseRecordLocks(unit);
    return 0;
}

static void reportPartialRecord(int64_t bytes)
{
    if (qkNameHooks.partialRecordCount)
        qkNameHooks.partialRecordCount(static_cast<int32_t>(bytes));
}

// The null-record check: the first 8 data bytes of an internal record all
// 0x00. A linked record is looked at after its links, which are both 0 in
// a record alone in its chain.
static bool isNullRecord(const ufcb* unit, const uint8_t* data)
{
    if (!nullRecordCheck || !isInternal(unit))
        return false;
    int from = unit->uflinked ? LINK_BYTES : 0;
    int count = std::min(NULL_CHECK_BYTES, unit->ufreclen - from);
    if (count <= 0)
        return false;
    for (int i = 0; i < count; i++)
        if (data[from + i])
            return false;
    return true;
}

// Whether the record's key parts, taken in order, begin with the bytes of the
// search key (a linked file read with the key check).
static bool carriesSearchKey(const ufcb* unit, const uint8_t* data)
{
    const fcb* file = unit->uffcb;
    const uint8_t* key = unit->ufsearchkey;
    int keyLength = key ? countedLength(key) : 0;
    int done = 0;
    for (int p = 0; file->keyParts && p < file->keyPartCount && done < keyLength; p++) {
        const KeyPart& part = file->keyParts[p];
        if (part.position == KEY_PART_END)
            break;
        if (part.position < 1 || part.position - 1 + part.length > unit->ufreclen)
            return false;
        int n = std::min<int>(part.length, keyLength - done);
        if (memcmp(data + part.position - 1, key + 2 + done, static_cast<size_t>(n)) != 0)
            return false;
        done += n;
    }
    return done >= keyLength;
}

// The status byte and links of record n as stored (links 0 for a file that
// is not linked): 0, 57 when the record lies beyond the file, or the mapped
// last error.
struct StoredLinks {
    uint8_t status = 0;
    int32_t next = 0;
    int32_t previous = 0;
};

static int readStoredLinks(ufcb* unit, int32_t n, StoredLinks* links)
{
    fcb* file = unit->uffcb;
    uint8_t bytes[1 + LINK_BYTES];
    int count = unit->uflinked && unit->ufreclen >= LINK_BYTES ? 1 + LINK_BYTES : 1;
    int64_t offset = recordPosition(unit, n);
    if (n < 1 || !seekTo(file, offset))
        return ERR_NO_SUCH_RECORD;
    int64_t got = fileOsRead(file->handle, bytes, count);
    if (got != count) {
        file->filePos = -1;
        return got == 0 ? ERR_NO_SUCH_RECORD : mappedError(ERR_NO_SUCH_RECORD);
    }
    file->filePos = offset + count;
    links->status = bytes[0];
    if (count > 1) {
        links->next = getLink(bytes + 1 + NEXT_LINK);
        links->previous = getLink(bytes + 1 + PREVIOUS_LINK);
    }
    return 0;
}

// Makes the active record n of a linked file point at value through one of
// its links: 0 or 4283.
static int relinkRecord(ufcb* unit, int32_t n, int link, int32_t value)
{
    StoredLinks links;
    uint8_t word[4];
    putLink(word, value);
    if (readStoredLinks(unit, n, &links) != 0 || isDeletedRecordStatus(links.status) ||
        storeBytes(unit->uffcb, recordPosition(unit, n) + 1 + link, word, sizeof word) != 0) {
        unit->uffcb->filePos = -1;
        return ERR_LINKS_NOT_UPDATED;
    }
    return 0;
}

// ---- record locks ----------------------------------------------------------------

static int lockSlot(const ufcb* unit, int32_t record)
{
    for (int i = 0; unit->uflocked && i < unit->uflockedcount; i++)
        if (unit->uflocked[i] == record)
            return i;
    return -1;
}

// Whether another file number of this process holds the record locked on the
// same data file (OPTION 14 lets them share one lock).
static bool heldByAnotherUnit(const ufcb* unit, int32_t record)
{
    for (const ufcb* other = t.tufcb; other; other = other->ufnext)
        if (other != unit && other->uffcb == unit->uffcb && lockSlot(other, record) >= 0)
            return true;
    return false;
}

int lockRecord(ufcb* unit, int32_t record, int idCaller)
{
    ZV_ASSERT((idCaller / 1000) == 12);
    if (!unit->uflocking || lockSlot(unit, record) >= 0)
        return 0;
    int slot = lockSlot(unit, -1);
    if (slot < 0) {
        int count = unit->uflockedcount + LOCK_SLOTS_STEP;
        auto* grown = static_cast<int32_t*>(ZV_REALLOC(unit->uflocked, sizeof(int32_t) * static_cast<size_t>(count)));
        if (!grown)
            return ERR_OUT_OF_MEMORY;
        for (int i = unit->uflockedcount; i < count; i++)
            grown[i] = -1;
        slot = unit->uflockedcount;
        unit->uflocked = grown;
        unit->uflockedcount = count;
    }
    if (!(optionSet[14] && heldByAnotherUnit(unit, record)))
        if (int error = qkshareLockRecord(unit->uffcb->handle, record, unit->ufwait))
            return error;
    unit->uflocked[slot] = record;
    return 0;
}

static void dropLock(ufcb* unit, int slot)
{
    int32_t record = unit->uflocked[slot];
    unit->uflocked[slot] = -1;
    // A file number that shares the lock under OPTION 14 still counts on it.
    if (unit->uffcb && !heldByAnotherUnit(unit, record))
        qkshareUnlockRecord(unit->uffcb->handle, record);
}

void unlockRecord(ufcb* unit, int32_t record)
{
    if (!unit->uflocking || record < 0)
        return;
    int slot = lockSlot(unit, record);
    if (slot >= 0)
        dropLock(unit, slot);
}

void releaseRecordLocks(ufcb* unit)
{
    for (int i = 0; unit->uflocked && i < unit->uflockedcount; i++)
        if (unit->uflocked[i] != -1)
            dropLock(unit, i);
}

// ---- reads -----------------------------------------------------------------------

// The record count and the end of the record area from the file's size, under
// the header lock the caller holds; an append also checks the file against
// the lock top and the header's count. A record cut short at the end of the
// file (its writer died) is no record: the area ends before it, so the next
// append writes over it. The size is the system's, taken from the open
// handle each time (one call): a file that another program cut shorter
// since this process last looked holds fewer records than it counts, and an
// append answers 4126 instead of writing past the file's end.
static int refreshRecordArea(ufcb* unit, bool appending)
{
    fcb* file = unit->uffcb;
    int64_t size = fileOsLength(file->handle);
    if (size < 0)
        return mappedError(ERR_END_OF_FILE);
    int32_t records = recordsHeld(unit, size);
    if (appending) {
        if (BETWEEN(1, 3, lockSpaceOption) && size > int64_t{lockSpaceTop})
            return ERR_FILE_TOO_LARGE;
        if (records < file->recordCount)
            return ERR_HEADER_COUNT;
    }
    file->recordCount = records;
    file->recordAreaEnd = unit->ufbytemode || size <= headerBytes(unit) ? size : recordPosition(unit, records + 1);
    return 0;
}

// Whether the block still shows the file as it stands for a file number
// opened INPUT SHR: the file's change mark is the one taken before the block
// was read, and that mark was settled. A file number no other may write
// through keeps its block as it is.
static bool readAheadCurrent(ufcb* unit)
{
    if (unit->ufshare != SHARE_SHR_INPUT)
        return true;
    OsChangeMark mark;
    return unit->ufreadaheadSettled && fileOsGetChangeMark(unit->uffcb->handle, &mark) == 0 &&
           mark == unit->ufreadaheadMark;
}

// 102 on an internal file opened INPUT: records come from a block read ahead,
// without locks. A file number opened INPUT SHR copies the record from the
// file's mapping where that shows it (a file of this machine's disks);
// elsewhere it takes the file's change mark before each block and serves no
// record from a block the file has changed since; while the file changes
// (its mark not yet settled) the block holds one record, read when the READ
// asks for it.
static int readAhead(ufcb* unit)
{
    fcb* file = unit->uffcb;
    bool shared = unit->ufshare == SHARE_SHR_INPUT;
    bool checked = false;   // the block was found current (or read) for this READ
    for (;;) {
        unit->ufcurrent += 1;
        if (shared) {
            // Where the file's mapping shows the record, it shows it as the
            // file now holds it: no change mark is needed.
            uint8_t* into = storedRecord(unit, unit->uflinebuf);
            if (readViewCopy(&file->recordView, file->handle, recordPosition(unit, unit->ufcurrent), into,
                             unit->ufrecbytes)) {
                if (isDeletedRecordStatus(into[0]))
                    continue;
                setCountedLength(unit->uflinebuf, unit->ufreclen);
                return 0;
            }
        }
        bool held = unit->ufcurrent >= unit->ufreadaheadFirst && unit->ufcurrent <= unit->ufreadaheadLast;
        if (held && !checked)
            held = readAheadCurrent(unit);
        checked = true;
        if (!held) {
            unit->ufreadaheadFirst = 0;
            unit->ufreadaheadLast = -1;
            int64_t capacity = unit->ufreadaheadCapacity;
            if (shared) {
                int64_t clock = osChangeClock();
                if (fileOsGetChangeMark(file->handle, &unit->ufreadaheadMark) != 0) {
                    file->filePos = -1;
                    return mappedError(ERR_END_OF_FILE);
                }
                unit->ufreadaheadSettled = osChangeMarkIsSettled(unit->ufreadaheadMark, clock);
                if (!unit->ufreadaheadSettled)
                    capacity = 1;
            }
            if (!seekTo(file, recordPosition(unit, unit->ufcurrent)))
                return ERR_END_OF_FILE;
            int64_t wanted = capacity * unit->ufrecbytes;
            int64_t got = fileOsRead(file->handle, unit->ufreadahead, wanted);
            if (got < 0) {
                file->filePos = -1;
                return mappedError(ERR_END_OF_FILE);
            }
            int64_t records = got / unit->ufrecbytes;
            if (records == 0) {
                file->filePos = -1;
                if (got == 0)
                    return ERR_END_OF_FILE;
                reportPartialRecord(got);
                return ERR_PARTIAL_RECORD;
            }
            file->filePos += got;
            unit->ufreadaheadFirst = unit->ufcurrent;
            unit->ufreadaheadLast = unit->ufcurrent + static_cast<int32_t>(records) - 1;
        }
        const uint8_t* stored =
            unit->ufreadahead + int64_t{unit->ufcurrent - unit->ufreadaheadFirst} * unit->ufrecbytes;
        if (isDeletedRecordStatus(stored[0]))
            continue;
        memcpy(storedRecord(unit, unit->uflinebuf), stored, static_cast<size_t>(unit->ufrecbytes));
        // The status byte lands on the length word's high byte: the length is set again.
        setCountedLength(unit->uflinebuf, unit->ufreclen);
        return 0;
    }
}

// READ 97 (previous), 99 (record ufcurrent), 100 (ufcurrent or the next
// active one) and 102 (next); keyCheck asks a linked record for the search key.
static int readRecord(ufcb* unit, int action, int keyCheck)
{
    fcb* file = unit->uffcb;
    bool locking = lockingOn(unit);
    int outside = action == FILEIO_READ_PRIOR || action == FILEIO_READ_NEXT ? ERR_END_OF_FILE : ERR_NO_SUCH_RECORD;
    int32_t step = unit->ufbytemode ? unit->ufrecbytes : 1;
    bool move = action == FILEIO_READ_PRIOR || action == FILEIO_READ_NEXT;
    for (;;) {
        if (move && action == FILEIO_READ_PRIOR) {
            if (unit->uflinked) {
                if (!unit->ufprevrec)
                    return ERR_END_OF_FILE;
                unit->ufcurrent = unit->ufprevrec;
            } else {
                unit->ufcurrent -= step;
            }
        } else if (move) {
            if (unit->uflinked) {
                if (!unit->ufnextrec)
                    return ERR_END_OF_FILE;
                unit->ufcurrent = unit->ufnextrec;
            } else if (action == FILEIO_READ_NEXT && unit->ufreadahead && unit->ufreadaheadCapacity > 0 &&
                       isInternal(unit) && !unit->ufbytemode) {
                return readAhead(unit);
            } else {
                unit->ufcurrent += step;
            }
        }
        move = action != FILEIO_READ_RECORD;

        if (locking && unit->uflockclause != LOCKCLAUSE_RESERVE)
            releaseRecordLocks(unit);
        if (unit->ufcurrent < 1)
            return outside;
        int64_t offset = recordPosition(unit, unit->ufcurrent);
        if (!seekTo(file, offset))
            return outside;
        if (locking && unit->uflockclause != LOCKCLAUSE_RELEASE)
            if (int error = lockRecord(unit, unit->ufcurrent, LOCKID_RECORD_READ))
                return error;
        uint8_t* stored = storedRecord(unit, unit->uflinebuf);
        // From the file's mapping where it shows the record; the handle's
        // position then stays where it was.
        bool viewed = readViewCopy(&file->recordView, file->handle, offset, stored, unit->ufrecbytes);
        int64_t got = viewed ? unit->ufrecbytes : fileOsRead(file->handle, stored, unit->ufrecbytes);
        if (got != unit->ufrecbytes) {
            int error = got < 0 ? mappedError(ERR_END_OF_FILE) : fileOsGetError();
            file->filePos = -1;
            if (got > 0 && !isInternal(unit)) {
                memset(stored + got, 0, static_cast<size_t>(unit->ufrecbytes - got));
                setCountedLength(unit->uflinebuf, unit->ufreclen);
            }
            unlockRecord(unit, unit->ufcurrent);
            if (got <= 0)
                return error == ERR_END_OF_FILE || error == 0 ? outside : error;
            reportPartialRecord(got);
            return ERR_PARTIAL_RECORD;
        }
        file->filePos = viewed ? -1 : offset + got;
        if (isInternal(unit) && isDeletedRecordStatus(stored[0])) {
            unlockRecord(unit, unit->ufcurrent);
            if (action == FILEIO_READ_RECORD || unit->uflinked)
                return ERR_NO_SUCH_RECORD;
            continue;
        }
        setCountedLength(unit->uflinebuf, unit->ufreclen);
        unit->ufbykey = 0;
        uint8_t* data = recordData(unit->uflinebuf);
        if (unit->uflinked) {
            if (keyCheck && !carriesSearchKey(unit, data)) {
                unlockRecord(unit, unit->ufcurrent);
                return ERR_LINK_KEY_MISMATCH;
            }
            if (unit->ufreclen >= LINK_BYTES) {
                unit->ufnextrec = getLink(data + NEXT_LINK);
                unit->ufprevrec = getLink(data + PREVIOUS_LINK);
            }
            unit->ufthisrec = unit->ufcurrent;
            if (!unit->ufprevrec)
                unit->uffirst = unit->ufcurrent;
        }
        if (isNullRecord(unit, data)) {
            unlockRecord(unit, unit->ufcurrent);
            return ERR_NULL_READ;
        }
        return 0;
    }
}

int readIndexedRecord(ufcb* unit, const fcb* keyFile, const uint8_t* key, int keyLength)
{
    fcb* file = unit->uffcb;
    int32_t n = unit->ufcurrent;
    if (n < 1 || !file || !keyFile || !keyFile->keyParts)
        return ERR_INDEX_DAMAGED;
    int answer = recordFileAction(unit, FILEIO_READ_RECORD, 0, KEYREAD_RECORD);
    if (answer == ERR_NO_SUCH_RECORD) {
        // Deleted, or cut away: only the file's length tells them apart.
        int entryError = fileOsGetError();
        int64_t size = fileOsLength(file->handle);
        fileOsSetError(entryError);
        return size >= 0 && recordPosition(unit, n) + unit->ufrecbytes > size ? ERR_INDEX_DAMAGED : answer;
    }
    if (answer != 0)
        return answer;
    uint8_t built[KEY_RECORD_BYTES];
    // A record whose date part is bad is reached through the entry INDEX
    // gave it with BADKEYS.
    int length = keyLength <= KEY_RECORD_BYTES - 4
                     ? buildRecordKeyWithBadDate(built, recordData(unit->uflinebuf), keyFile->keyParts,
                                                 keyFile->keyPartCount, n, keyFile->swapped, keyFile->collate)
                     : -1;
    if (length == keyLength && memcmp(built, key, static_cast<size_t>(keyLength)) == 0)
        return 0;
    unlockRecord(unit, n);
    setCountedLength(unit->uflinebuf, 1);
    return ERR_INDEX_DAMAGED;
}

// READ 101 and RESTORE 85: the last active record.
static int readLast(ufcb* unit, int action, int keyCheck)
{
    fcb* file = unit->uffcb;
    if (unit->uflinked) {
        if (!unit->ufcurrent)
            return ERR_END_OF_FILE;
        int32_t current = unit->ufcurrent, thisRecord = unit->ufthisrec, next = unit->ufnextrec,
                previous = unit->ufprevrec, first = unit->uffirst;
        auto restoreLinks = [&](int error) {
            unit->ufcurrent = current;
            unit->ufthisrec = thisRecord;
            unit->ufnextrec = next;
            unit->ufprevrec = previous;
            unit->uffirst = first;
            return error;
        };
        // A chain never holds more records than the file: links that run
        // longer go round in a circle.
        int64_t size = fileOsLength(file->handle);
        int64_t bound = size < 0 ? INT32_MAX : int64_t{recordsHeld(unit, size)} + 1;
        for (int64_t steps = 0; unit->ufnextrec; steps++) {
            if (steps > bound)
                return restoreLinks(ERR_LINKS_NOT_UPDATED);
            if (int error = readRecord(unit, FILEIO_READ_NEXT, 0))
                return restoreLinks(error);
        }
        if (keyCheck && !carriesSearchKey(unit, recordData(unit->uflinebuf)))
            return restoreLinks(ERR_LINK_KEY_MISMATCH);
        if (action == FILEIO_RESTORE_LAST) {
            unit->ufnextrec = unit->ufcurrent;
            unit->ufthisrec = unit->ufprevrec;
        }
        return 0;
    }
    bool locking = lockingOn(unit);
    if (locking)
        releaseRecordLocks(unit);
    bool beyond = unit->ufcurrent == 0 || recordPosition(unit, unit->ufcurrent) >= file->recordAreaEnd;
    // Another open of a shared file may have appended since the count was taken.
    if (isShared(unit) || (locking && beyond)) {
        HeaderLock header(file);
        if (int error = header.take())
            return error;
        int error = refreshRecordArea(unit, false);
        header.giveBack();
        if (error)
            return error;
    }
    if (unit->ufbytemode)
        unit->ufcurrent = static_cast<int32_t>(std::min<int64_t>(file->recordAreaEnd + 1, INT32_MAX));
    else
        unit->ufcurrent = file->recordCount + 1;
    return readRecord(unit, FILEIO_READ_PRIOR, keyCheck);
}

// READ 103: the next bytes of a display or external file.
static int readLine(ufcb* unit)
{
    fcb* file = unit->uffcb;
    // A screen-side file gives its bytes in order, with no position to move to.
    bool stream = isNonDiskHandle(file->handle);
    if (!stream && !seekTo(file, unit->ufcurrent))
        return mappedError(ERR_END_OF_FILE);
    int64_t got = stream ? qkRead(file->handle, recordData(unit->uflinebuf), unit->ufreclen)
                         : fileOsRead(file->handle, recordData(unit->uflinebuf), unit->ufreclen);
    if (got < 0) {
        file->filePos = -1;
        return mappedError(ERR_END_OF_FILE);
    }
    if (got == 0)
        return ERR_END_OF_FILE;
    setCountedLength(unit->uflinebuf, static_cast<int>(got));
    if (unit->uftranslate) {
        uint8_t* bytes = recordData(unit->uflinebuf);
        for (int64_t i = 0; i < got; i++)
            bytes[i] = unit->uftranslate[bytes[i]];
    }
    file->filePos += got;
    unit->ufcurrent += static_cast<int32_t>(got);
    return 0;
}

static int readByIndex(ufcb* unit, int mode, KeyRead keyRead = KEYREAD_RECORD)
{
    if (!unit->ufkbfcb)
        return ERR_BAD_FILE_ACTION;
    return isIsamKeyFile(unit->ufkbfcb) ? readByKeyIsam(unit, mode, keyRead, readIndexedRecord)
                                        : readByKey(unit, mode, keyRead, readIndexedRecord);
}

static int readAny(ufcb* unit, int action, int keyCheck, KeyRead keyRead = KEYREAD_RECORD)
{
    if (action >= FILEIO_READ_KEY_AGAIN)
        return readByIndex(unit, action, keyRead);
    if (!holdsRecords(unit))
        return ERR_BAD_FILE_ACTION;
    if (action == FILEIO_READ_LAST)
        return readLast(unit, action, keyCheck);
    return readRecord(unit, action, keyCheck);
}

// ---- RESTORE ---------------------------------------------------------------------

static void restoreBeginning(ufcb* unit)
{
    unit->ufcurrent = 0;
    if (lockingOn(unit))
        releaseRecordLocks(unit);
    if (unit->uflinebuf)
        setCountedLength(unit->uflinebuf, 1);
    if (unit->uflinked)
        unit->ufthisrec = unit->ufprevrec = unit->ufnextrec = unit->uffirst = 0;
}

// A read that positions: the next forward read of a linked file gives the
// same record again.
static int restoreByRead(ufcb* unit, int readAction, int keyCheck)
{
    int error = readAny(unit, readAction, keyCheck);
    if (!error && unit->uflinked) {
        unit->ufnextrec = unit->ufcurrent;
        unit->ufthisrec = unit->ufprevrec;
        if (unit->ufthisrec)
            unit->uffirst = 0;
    }
    return error;
}

// RESTORE 86: to the end of a display or external file, before trailing
// bytes 0x00 and Ctrl-Z.
static int restoreEnd(ufcb* unit)
{
    fcb* file = unit->uffcb;
    if (isNonDiskHandle(file->handle) || !fileOsIsPlainName(file->fileName)) {
        unit->ufcurrent = 0;
        file->filePos = 0;
        return 0;
    }
    int64_t end = fileOsSeekTextEnd(file->handle);
    if (end < 0) {
        file->filePos = -1;
        return mappedError(ERR_END_OF_FILE);
    }
    file->filePos = end;
    unit->ufcurrent = static_cast<int32_t>(std::min<int64_t>(end, INT32_MAX));
    return 0;
}

static int restoreIndex(ufcb* unit)
{
    if (lockingOn(unit))
        releaseRecordLocks(unit);
    unit->uffirst = 0;
    unit->ufcurrent = 0;
    if (unit->ufkbfcb) {
        if (isIsamKeyFile(unit->ufkbfcb))
            resetIsamPosition(unit);
        else
            resetKeyPosition(unit);
    }
    return 0;
}

// The chain word written from the block, inside a keyed change journaled
// first: 0 or -1.
static int storeChainWord(fcb* file)
{
    uint8_t word[CHAIN_WORD_BYTES];
    putLink(word, file->deletedHead);
    if (headerHasChainRoom(file) && keyedChangeSaveOverwrite(file, chainWordOffset(file), CHAIN_WORD_BYTES, word) != 0)
        return -1;
    return writeChainWord(file, file->handle);
}

// ---- DELETE ----------------------------------------------------------------------

// statusNow, when given, is the record's status byte as the statement read
// it a moment ago under the same hold (a keyed DELETE); a linked record's
// links are read again under the header lock all the same.
static int deleteUnderHeaderLock(ufcb* unit, const uint8_t* statusNow)
{
    fcb* file = unit->uffcb;
    if (unit->uflinked && readChainWord(file, file->handle) != 0)
        return mappedError(ERR_LINKS_NOT_UPDATED);
    // The links as stored now, not as this file number last read them:
    // another workstation may have relinked the neighbours since.
    StoredLinks links;
    if (statusNow && !unit->uflinked)
        links.status = *statusNow;
    else if (int error = readStoredLinks(unit, unit->ufcurrent, &links))
        return error;
    if (isDeletedRecordStatus(links.status))
        return ERR_NO_SUCH_RECORD;
    const uint8_t mark = RECORD_DELETED;
    int64_t offset = recordPosition(unit, unit->ufcurrent);
    if (int error = storeBytes(file, offset, &mark, 1))
        return error;
    if (!unit->uflinked)
        return 0;
    uint8_t word[4];
    putLink(word, file->deletedHead);
    if (storeBytes(file, offset + 1 + NEXT_LINK, word, sizeof word) != 0)
        return ERR_LINKS_NOT_UPDATED;
    file->deletedHead = unit->ufcurrent;
    if (storeChainWord(file) != 0)
        return ERR_LINKS_NOT_UPDATED;
    if (links.next && relinkRecord(unit, links.next, PREVIOUS_LINK, links.previous) != 0)
        return ERR_LINKS_NOT_UPDATED;
    if (links.previous && relinkRecord(unit, links.previous, NEXT_LINK, links.next) != 0)
        return ERR_LINKS_NOT_UPDATED;
    if (!links.previous)
        unit->uffirst = links.next;
    unit->ufthisrec = links.previous;
    unit->ufnextrec = links.next;
    unit->ufprevrec = links.previous;
    return 0;
}

static int deleteRecord(ufcb* unit, const uint8_t* statusNow = nullptr)
{
    if (!isInternal(unit))
        return ERR_BAD_FILE_ACTION;
    fcb* file = unit->uffcb;
    bool locking = lockingOn(unit);
    if (unit->ufcurrent < 1)
        return ERR_NO_SUCH_RECORD;
    if (locking && lockSlot(unit, unit->ufcurrent) < 0)
        return ERR_RECORD_NOT_LOCKED;
    bool headerLocked = unit->uflinked && (locking || isShared(unit));
    HeaderLock header(file);
    if (headerLocked)
        if (int error = header.take())
            return error;
    int error = deleteUnderHeaderLock(unit, statusNow);
    header.giveBack();
    if (!error && locking && unit->uflockclause != LOCKCLAUSE_RESERVE)
        releaseRecordLocks(unit);
    return error;
}

// ---- WRITE -----------------------------------------------------------------------

// Steps of a record write after the header lock: the slot, the record and the links.
static int writeUnderHeaderLock(ufcb* unit, int action, bool headerLocked, bool appending, int64_t offset,
                                bool* written)
{
    fcb* file = unit->uffcb;
    bool locking = lockingOn(unit);
    uint8_t* data = recordData(unit->uflinebuf);
    bool fromChain = false;
    int32_t chainNext = 0;
    if (unit->uflinked && unit->ufreclen < LINK_BYTES)
        return ERR_LINKS_NOT_UPDATED;
    if (appending) {
        if (unit->uflinked) {
            if (headerLocked && readChainWord(file, file->handle) != 0)
                return mappedError(ERR_LINKS_NOT_UPDATED);
            if (file->deletedHead) {
                unit->ufcurrent = file->deletedHead;
                offset = recordPosition(unit, unit->ufcurrent);
                fromChain = true;
            }
        }
        if (!fromChain) {
            unit->ufcurrent = unit->ufbytemode ? static_cast<int32_t>(std::min<int64_t>(file->recordAreaEnd + 1, INT32_MAX))
                                               : file->recordCount + 1;
            offset = file->recordAreaEnd;
        }
    } else if (unit->uflinked && file->deletedHead && unit->ufcurrent == file->deletedHead) {
        fromChain = true;
    }
    if (unit->uflinked) {
        // The neighbours as stored now: another workstation may have inserted
        // or deleted next to this record since it was read.
        if (headerLocked) {
            StoredLinks anchor;
            if (unit->ufthisrec) {
                if (readStoredLinks(unit, unit->ufthisrec, &anchor) != 0 || isDeletedRecordStatus(anchor.status))
                    return ERR_LINKS_NOT_UPDATED;
                unit->ufnextrec = anchor.next;
            } else if (unit->ufnextrec) {
                if (readStoredLinks(unit, unit->ufnextrec, &anchor) != 0 || isDeletedRecordStatus(anchor.status))
                    return ERR_LINKS_NOT_UPDATED;
                unit->ufthisrec = anchor.previous;
            }
        }
        putLink(data + NEXT_LINK, unit->ufnextrec);
        putLink(data + PREVIOUS_LINK, unit->ufthisrec);
    }

    if (!seekTo(file, offset))
        return mappedError(ERR_NO_SUCH_RECORD);
    if (offset == file->recordAreaEnd) {
        if (locking && unit->uflockclause == LOCKCLAUSE_RESERVE)
            if (int error = lockRecord(unit, unit->ufcurrent, LOCKID_RECORD_RESERVE_APPEND))
                return error;
    } else if (offset < file->recordAreaEnd) {
        if (locking)
            if (int error = lockRecord(unit, unit->ufcurrent, LOCKID_RECORD_FREE_SLOT))
                return error;
        if (!isInternal(unit))
            return ERR_RECORD_SLOT_USED;
        uint8_t slot[1 + 4];
        int count = fromChain ? 1 + 4 : 1;
        if (fileOsRead(file->handle, slot, count) != count) {
            file->filePos = -1;
            return mappedError(ERR_NO_SUCH_RECORD);
        }
        file->filePos = offset + count;
        if (!isDeletedRecordStatus(slot[0]))
            return ERR_RECORD_SLOT_USED;
        if (fromChain)
            chainNext = getLink(slot + 1);
    } else {
        return ERR_NO_SUCH_RECORD;
    }

    uint8_t* stored = storedRecord(unit, unit->uflinebuf);
    if (action == FILEIO_WRITE && isInternal(unit))
        stored[0] = RECORD_ACTIVE;
    int error = 0;
    // A linked record appended inside a keyed change journals its slot: a
    // rollback marks it deleted where it landed, as it puts the links back.
    if (unit->uflinked && offset >= file->recordAreaEnd && file->keyedChange) {
        std::vector<uint8_t> slot(stored, stored + unit->ufrecbytes);
        slot[0] = RECORD_DELETED;
        if (int saveError = keyedChangeSaveRecord(file->keyedChange, offset, unit->ufrecbytes, slot.data(), stored, true))
            return saveError;
    }
    if (offset < file->recordAreaEnd) {
        error = storeBytes(file, offset, stored, unit->ufrecbytes);
    } else if (headerLocked && isShared(unit) && isInternal(unit) && !unit->ufbytemode) {
        // Another program may cut a shared file under its writers: the
        // record lands where the file ends, or nowhere.
        int64_t landed = 0;
        error = appendAtEnd(unit, stored, unit->ufrecbytes, offset, false, &landed);
    } else {
        error = appendBytes(file, offset, stored, unit->ufrecbytes);
    }
    if (error)
        return error;
    *written = true;
    if (locking && unit->uflockclause != LOCKCLAUSE_RESERVE)
        releaseRecordLocks(unit);
    int64_t end = offset + unit->ufrecbytes;
    if (end > file->recordAreaEnd) {
        file->recordAreaEnd = end;
        file->recordCount = unit->ufbytemode ? recordsHeld(unit, end) : unit->ufcurrent;
    }

    if (unit->uflinked) {
        // The chain word first: the record taken from the chain is active now.
        if (fromChain) {
            file->deletedHead = chainNext;
            if (storeChainWord(file) != 0)
                return ERR_LINKS_NOT_UPDATED;
        }
        int32_t self = unit->ufcurrent, next = unit->ufnextrec, previous = unit->ufthisrec;
        if (next && relinkRecord(unit, next, PREVIOUS_LINK, self) != 0)
            return ERR_LINKS_NOT_UPDATED;
        if (previous && relinkRecord(unit, previous, NEXT_LINK, self) != 0)
            return ERR_LINKS_NOT_UPDATED;
        if (!previous)
            unit->uffirst = self;
        unit->ufnextrec = next;
        unit->ufprevrec = previous;
        unit->ufthisrec = self;
    }
    return 0;
}

// WRITE 134 (status byte active) and 136 (status byte as the caller left it).
static int writeRecord(ufcb* unit, int action)
{
    if (!holdsRecords(unit))
        return ERR_BAD_FILE_ACTION;
    fcb* file = unit->uffcb;
    bool locking = lockingOn(unit);
    if (isNullRecord(unit, recordData(unit->uflinebuf)))
        return ERR_NULL_WRITE;
    int32_t current = unit->ufcurrent;
    bool appending = current == 0;
    int64_t offset = appending ? 0 : recordPosition(unit, current);
    // Two writers that both append to a shared file would take the same
    // record number unless the count is taken again under the header lock,
    // whatever the record-locking switch says; a linked write relinks its
    // neighbours under it too.
    bool refresh = (appending || offset >= file->recordAreaEnd) && (locking || isShared(unit));
    bool headerLocked = refresh || (unit->uflinked && (locking || isShared(unit)));
    // A plain append to a shared internal file learns the file's end from
    // where the system placed it; one that must know its record number
    // first (a linked record, a record lock taken before the write) asks.
    uint8_t status = action == FILEIO_WRITE ? uint8_t{RECORD_ACTIVE} : storedRecord(unit, unit->uflinebuf)[0];
    bool placed = refresh && appending && isShared(unit) && isInternal(unit) && !unit->uflinked &&
                  !unit->ufbytemode && status != 0 && !(locking && unit->uflockclause == LOCKCLAUSE_RESERVE);
    HeaderLock header(file);
    if (headerLocked)
        if (int error = header.take())
            return error;
    int error = 0;
    if (placed) {
        int16_t length = countedLength(unit->uflinebuf);
        error = appendPlaced(unit, action);
        setCountedLength(unit->uflinebuf, length);
        if (error)
            unit->ufcurrent = current;
        header.giveBack();
        return error;
    }
    error = refresh ? refreshRecordArea(unit, true) : 0;
    if (!error) {
        // The status byte lands on the length word's high byte.
        int16_t length = countedLength(unit->uflinebuf);
        bool written = false;
        error = writeUnderHeaderLock(unit, action, headerLocked, appending, offset, &written);
        setCountedLength(unit->uflinebuf, length);
        if (error) {
            unlockRecord(unit, unit->ufcurrent);
            file->filePos = -1;
            // An append that did not happen leaves the file number appending.
            if (!written)
                unit->ufcurrent = current;
        }
    }
    header.giveBack();
    return error;
}

// Records of a block write staged for one transfer at a time.
#define BLOCK_WRITE_BYTES (256 * 1024)

int writeRecordBlock(ufcb* unit, const uint8_t* data, int32_t count)
{
    if (!unit || count < 0)
        return ERR_BAD_FILE_ACTION;
    if (!unit->uffcb)
        return ERR_FILE_NOT_OPEN;
    if (!unit->uflinebuf || !holdsRecords(unit))
        return ERR_BAD_FILE_ACTION;
    fcb* file = unit->uffcb;
    fileOsSetError(ERR_END_OF_FILE);
    if (file->objectFile)
        return 0;
    size_t recordLength = static_cast<size_t>(unit->ufreclen);
    // Linked records, byte positions, record locks and other opens each ask
    // something of every single write: those go one record at a time.
    bool whole = isInternal(unit) && !unit->uflinked && !unit->ufbytemode && !lockingOn(unit) && !isShared(unit) &&
                 unit->ufcurrent >= 0 && recordPosition(unit, unit->ufcurrent + 1) == file->recordAreaEnd;
    if (!whole) {
        int16_t length = countedLength(unit->uflinebuf);
        for (int32_t i = 0; i < count; i++) {
            memcpy(recordData(unit->uflinebuf), data + static_cast<size_t>(i) * recordLength, recordLength);
            setCountedLength(unit->uflinebuf, unit->ufreclen);
            unit->ufcurrent++;
            if (int error = writeRecord(unit, FILEIO_WRITE)) {
                setCountedLength(unit->uflinebuf, length);
                return error;
            }
        }
        return 0;
    }
    int64_t storedBytes = unit->ufrecbytes;
    int32_t perTransfer = static_cast<int32_t>(std::max<int64_t>(1, BLOCK_WRITE_BYTES / storedBytes));
    // Every byte of a transfer is set before it is written: the staging needs no clearing.
    auto staged =
        std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(std::min(count, perTransfer) * storedBytes));
    int32_t done = 0;
    while (done < count) {
        int32_t n = std::min(count - done, perTransfer);
        int error = 0;
        int32_t ready = 0;
        for (; ready < n; ready++) {
            const uint8_t* record = data + static_cast<size_t>(done + ready) * recordLength;
            // The null-record check refuses this record; those before it are written.
            if (isNullRecord(unit, record)) {
                error = ERR_NULL_WRITE;
                break;
            }
            uint8_t* stored = staged.get() + ready * storedBytes;
            stored[0] = RECORD_ACTIVE;
            memcpy(stored + 1, record, recordLength);
        }
        if (ready > 0) {
            int64_t offset = file->recordAreaEnd;
            if (int e = appendBytes(file, offset, staged.get(), ready * storedBytes))
                return e;
            unit->ufcurrent += ready;
            file->recordAreaEnd = offset + ready * storedBytes;
            file->recordCount = unit->ufcurrent;
        }
        if (error)
            return error;
        done += n;
    }
    return 0;
}

// WRITE 135: bytes of a display file's line at the byte position ufcurrent.
static int writeBytes(ufcb* unit, uint8_t* bytes, int length)
{
    fcb* file = unit->uffcb;
    if (length <= 0)
        return 0;
    if (unit->uftranslate && unit->uftranslateLength >= 2 * TRANSLATE_TABLE_BYTES) {
        const uint8_t* output = unit->uftranslate + TRANSLATE_TABLE_BYTES;
        for (int i = 0; i < length; i++)
            bytes[i] = output[bytes[i]];
    }
    if (isNonDiskHandle(file->handle)) {
        // A debugger channel or a screen-side file takes the bytes in order,
        // with no position to move to.
        if (qkWrite(file->handle, bytes, length) != length)
            return mappedError(ERR_END_OF_FILE);
        unit->ufcurrent += length;
        return 0;
    }
    if (!seekTo(file, unit->ufcurrent))
        return mappedError(ERR_END_OF_FILE);
    int64_t total = fileOsWrite(file->handle, bytes, length);
    if (total < 0) {
        file->filePos = -1;
        return mappedError(ERR_END_OF_FILE);
    }
    for (int tries = 0; total > 0 && total < length && tries < unit->ufretry; tries++) {
        int64_t more = fileOsWrite(file->handle, bytes + total, length - total);
        if (more <= 0)
            break;
        total += more;
    }
    file->filePos += total;
    unit->ufcurrent += static_cast<int32_t>(total);
    if (total < length)
        return mappedError(ERR_END_OF_FILE);
    return 0;
}

// ---- REWRITE ---------------------------------------------------------------------

// The sum of the key file's part lengths when every part lies inside a
// record of recordLength bytes and the key fits the work string, else -1.
static int keyPartsLength(const fcb* keyFile, int recordLength)
{
    int total = 0;
    if (!keyFile->keyParts || keyFile->keyPartCount > MAX_KEY_PARTS)
        return -1;
    for (int p = 0; p < keyFile->keyPartCount; p++) {
        const KeyPart& part = keyFile->keyParts[p];
        if (part.position < 1 || part.position - 1 + part.length > recordLength)
            return -1;
        total += part.length;
    }
    return total <= MAX_REWRITE_KEY ? total : -1;
}

// In every key file of the data file before stop, replaces the entry of the
// key built from the record `from` by the key built from `to` (a counted
// key record: lead byte, key, record number). restoring marks the pass that
// puts entries back, which builds both keys from the records; otherwise 158's
// own key file takes its old key from uflastkey. The first failure is
// returned with the file number whose key file failed in *failed.
static int replaceKeys(ufcb* unit, int action, const uint8_t* from, const uint8_t* to, const ufcb* stop,
                       bool restoring, ufcb** failed)
{
    for (ufcb* keyed = unit->uffcb->firstIndexUser; keyed && keyed != stop; keyed = keyed->ufnextindex) {
        fcb* keyFile = keyed->ufkbfcb;
        if (!keyFile)
            continue;
        *failed = keyed;
        int partsLength = keyPartsLength(keyFile, unit->ufreclen);
        if (partsLength < 0)
            return ERR_NOT_DATA_FILE;
        uint8_t newKey[KEY_RECORD_BYTES];
        uint8_t* target = newKey + 2;
        target[0] = RECORD_ACTIVE;
        int length = buildRecordKey(target + 1, to, keyFile->keyParts, keyFile->keyPartCount, unit->ufcurrent,
                                    keyFile->swapped, keyFile->collate);
        if (length < 0)
            return -length;
        setCountedLength(newKey, 1 + length + 4);

        uint8_t built[1 + MAX_REWRITE_KEY + 4];
        const uint8_t* previous = built;
        int32_t handed = 0;
        const uint8_t* lastKey = keyed->uflastkey;
        int32_t capacity = 0;
        if (lastKey)
            memcpy(&capacity, lastKey, sizeof capacity);
        if (!restoring && action == FILEIO_REWRITE_KEYED && keyed == unit && lastKey &&
            capacity >= LASTKEY_RECORD_OFFSET + 1 + length + 4) {
            previous = lastKey + LASTKEY_RECORD_OFFSET;
            handed = unit->uffirst;
        } else {
            built[0] = RECORD_ACTIVE;
            int builtLength = buildRecordKey(built + 1, from, keyFile->keyParts, keyFile->keyPartCount,
                                             unit->ufcurrent, keyFile->swapped, keyFile->collate);
            if (builtLength < 0)
                return -builtLength;
        }
        if (memcmp(previous + 1, target + 1, static_cast<size_t>(length)) == 0)
            continue;
        int error = isIsamKeyFile(keyFile) ? rewriteIsamKey(handed, previous, newKey, length, keyFile, unit)
                                           : rewriteKey(handed, previous, newKey, length, keyed, unit);
        if (error)
            return error;
    }
    *failed = nullptr;
    return 0;
}

// REWRITE 150 and 158 of record ufcurrent, in the order of a keyed change
// (keyedchange.h): the key files held, the record's old bytes journaled,
// the keys replaced, then the record written. The record as stored and the
// new record are two buffers: the old keys come from the one, the new keys
// from the other. A failure is rolled back from the journals; a key file
// without a journal has its entries put back by a second pass instead.
static int rewriteRecord(ufcb* unit, int action)
{
    if (!holdsRecords(unit))
        return ERR_BAD_FILE_ACTION;
    fcb* file = unit->uffcb;
    bool locking = lockingOn(unit);
    uint8_t* buffer = unit->ufoutbuf ? unit->ufoutbuf : unit->uflinebuf;
    const uint8_t* data = recordData(buffer);
    if (isNullRecord(unit, data))
        return ERR_NULL_REWRITE;
    if (unit->ufcurrent < 1)
        return ERR_NO_SUCH_RECORD;
    int64_t offset = recordPosition(unit, unit->ufcurrent);
    if (locking && lockSlot(unit, unit->ufcurrent) < 0)
        return ERR_RECORD_NOT_LOCKED;

    // A record of the usual size is kept on the stack, a longer one in a block.
    uint8_t near[512];
    uint8_t* old = unit->ufrecbytes <= int32_t{sizeof near} ? near
                                                            : static_cast<uint8_t*>(ZV_MALLOC(static_cast<size_t>(unit->ufrecbytes)));
    if (!old)
        return ERR_OUT_OF_MEMORY;
    struct Release {
        uint8_t* block;
        uint8_t* near;
        ~Release()
        {
            if (block != near)
                ZV_FREE(block);
        }
    } release{old, near};
    KeyedChange change;
    bool keyed = file->firstIndexUser != nullptr;
    if (keyed)
        if (int error = keyedChangeBegin(&change, unit))
            return error;
    auto finish = [&](int error) {
        if (keyed) {
            int closing = keyedChangeEnd(&change, error == 0);
            if (error == 0)
                error = closing;
        }
        return error;
    };
    // The record as stored now, from the file's mapping where it shows it
    // (as a READ takes it; the handle's position then stays where it was).
    int64_t got = unit->ufrecbytes;
    if (readViewCopy(&file->recordView, file->handle, offset, old, unit->ufrecbytes)) {
        file->filePos = -1;
    } else {
        if (!seekTo(file, offset))
            return finish(ERR_NO_SUCH_RECORD);
        got = fileOsRead(file->handle, old, unit->ufrecbytes);
        if (got != unit->ufrecbytes) {
            file->filePos = -1;
            if (got <= 0 || isInternal(unit))
                return finish(got == 0 ? ERR_NO_SUCH_RECORD : mappedError(ERR_NO_SUCH_RECORD));
            memset(old + got, 0, static_cast<size_t>(unit->ufrecbytes - got));
        } else {
            file->filePos = offset + got;
        }
    }
    if (isInternal(unit) && isDeletedRecordStatus(old[0]))
        return finish(ERR_NO_SUCH_RECORD);
    const uint8_t* oldData = old + (isInternal(unit) ? 1 : 0);
    int64_t oldBytes = got > 0 ? got : unit->ufrecbytes;
    if (keyed) {
        // The record as it will be stored, so that a rollback leaves a later
        // change of it by another file number alone.
        uint8_t nearWritten[512];
        std::vector<uint8_t> far;
        uint8_t* written = nearWritten;
        if (unit->ufrecbytes > int32_t{sizeof nearWritten}) {
            far.resize(static_cast<size_t>(unit->ufrecbytes));
            written = far.data();
        }
        memcpy(written, storedRecord(unit, buffer), static_cast<size_t>(unit->ufrecbytes));
        if (isInternal(unit))
            written[0] = RECORD_ACTIVE;
        if (int error = keyedChangeSaveRecord(&change, offset, oldBytes, old, written, false))
            return finish(error);
    }

    ufcb* failed = nullptr;
    if (int error = replaceKeys(unit, action, oldData, data, nullptr, false, &failed)) {
        if (!change.journaled) {
            ufcb* ignored = nullptr;
            replaceKeys(unit, action, data, oldData, failed, true, &ignored);
        }
        return finish(error);
    }
    uint8_t* stored = storedRecord(unit, buffer);
    int16_t length = countedLength(buffer);
    if (isInternal(unit))
        stored[0] = RECORD_ACTIVE;
    int storeError = storeBytes(file, offset, stored, unit->ufrecbytes);
    setCountedLength(buffer, length);
    if (storeError) {
        if (!change.journaled) {
            ufcb* ignored = nullptr;
            replaceKeys(unit, action, data, oldData, nullptr, true, &ignored);
            storeBytes(file, offset, old, oldBytes);
        }
        return finish(storeError);
    }
    if (int error = finish(0))
        return error;
    if (locking && unit->uflockclause != LOCKCLAUSE_RESERVE)
        releaseRecordLocks(unit);
    return 0;
}

// ---- keyed WRITE and DELETE over every key file ----------------------------------
// The key files of one data file may be of different kinds: ISAM, B-tree
// version 1 or version 2. The index code of each kind keeps the key files of
// its own kind; the entries of the other kinds are added and removed here one
// key file at a time, so that WRITE and DELETE keep every key file of the
// data file whatever kind the key file of the file number that writes is.

enum { KEYKIND_ISAM, KEYKIND_BTREE1, KEYKIND_BTREE2 };

static int keyKindOf(const fcb* keyFile)
{
    if (isIsamKeyFile(keyFile))
        return KEYKIND_ISAM;
    return keyFile->btreeVersion == 2 ? KEYKIND_BTREE2 : KEYKIND_BTREE1;
}

static int addKeyOf(ufcb* keyUnit, const uint8_t* data, int32_t record)
{
    return isIsamKeyFile(keyUnit->ufkbfcb) ? addIsamRecordKey(keyUnit, data, record) : addRecordKey(keyUnit, data, record);
}

static int removeKeyOf(ufcb* keyUnit, const uint8_t* data, int32_t record)
{
    return isIsamKeyFile(keyUnit->ufkbfcb) ? removeIsamRecordKey(keyUnit, data, record)
                                           : removeRecordKey(keyUnit, data, record);
}

// The slot an append of the record in the line buffer takes, as the data
// file stands (the caller holds every key file, so no keyed writer moves
// its end): its offset, and the record as it will be written there.
// False for a write that takes no such slot (a linked file's deleted
// chain, byte mode, an external file).
static bool appendSlot(ufcb* unit, int64_t* offset, std::vector<uint8_t>* written)
{
    fcb* file = unit->uffcb;
    if (!isInternal(unit) || unit->ufbytemode || unit->uflinked)
        return false;
    if (unit->ufcurrent != 0) {
        *offset = recordPosition(unit, unit->ufcurrent);
    } else if (isShared(unit)) {
        int64_t size = fileOsLength(file->handle);
        if (size < 0)
            return false;
        *offset = headerBytes(unit) + int64_t{recordsHeld(unit, size)} * unit->ufrecbytes;
    } else {
        *offset = file->recordAreaEnd;
    }
    written->assign(static_cast<size_t>(unit->ufrecbytes), 0);
    (*written)[0] = RECORD_ACTIVE;
    memcpy(written->data() + 1, recordData(unit->uflinebuf), static_cast<size_t>(unit->ufreclen));
    return true;
}

// Journals the slot a keyed WRITE takes: where the record lands and no key
// file names it yet, a rollback marks it deleted.
static int saveAppendSlot(ufcb* unit, KeyedChange* change)
{
    int64_t offset = 0;
    // The room of both records stays from one WRITE to the next.
    static std::vector<uint8_t> written, old;
    if (!appendSlot(unit, &offset, &written))
        return 0;
    old.assign(written.begin(), written.end());
    old[0] = RECORD_DELETED;
    return keyedChangeSaveRecord(change, offset, static_cast<int64_t>(written.size()), old.data(), written.data(), true);
}

static int writeKeyedUnderHold(ufcb* unit);

// Whether every key file of the data file builds its key of the record in
// the line buffer: 0, or the error of the first that cannot (4120 for a
// date part that holds more than digits, "/" and blanks). Checked before
// anything is written, a WRITE refused so leaves no slot in the data file.
static int recordKeysBuild(ufcb* unit)
{
    const uint8_t* data = recordData(unit->uflinebuf);
    for (ufcb* keyed = unit->uffcb->firstIndexUser; keyed; keyed = keyed->ufnextindex) {
        const fcb* keyFile = keyed->ufkbfcb;
        int partsLength = keyFile ? keyPartsLength(keyFile, unit->ufreclen) : -1;
        // A key file whose parts do not fit the record is the engines' to refuse.
        if (partsLength < 0)
            continue;
        uint8_t key[MAX_REWRITE_KEY + 4];
        int length = buildRecordKey(key, data, keyFile->keyParts, keyFile->keyPartCount, 0, keyFile->swapped,
                                    keyFile->collate);
        if (length < 0)
            return -length;
    }
    return 0;
}

// WRITE 142 in the order of a keyed change (keyedchange.h): the key files
// held, the slot the record takes journaled, then the record and its keys.
static int writeKeyed(ufcb* unit)
{
    if (int error = recordKeysBuild(unit))
        return error;
    KeyedChange change;
    if (int error = keyedChangeBegin(&change, unit))
        return error;
    // A shared append holds the data file's header lock from the journaling
    // of its slot to the record's write: no other file number (one without
    // the key files among them) appends in between, so the record lands in
    // the slot the journals name.
    HeaderLock header(unit->uffcb);
    if (isShared(unit) && isInternal(unit) && !unit->ufbytemode && !unit->uflinked)
        if (int error = header.take()) {
            keyedChangeEnd(&change, true);
            return error;
        }
    int error = saveAppendSlot(unit, &change);
    if (error == 0)
        error = writeKeyedUnderHold(unit);
    // Given back before the key files' hold is let go: key markers outlast the header lock.
    header.giveBack();
    int closing = keyedChangeEnd(&change, error == 0 || error == ERR_CHECK_AFTER_UPDATE);
    return error ? error : closing;
}

// A keyed WRITE's record taken back after its keys failed, their entries
// out again: deleted, so that a retry does not find the record twice. An
// ISAM writer, holding its key files' markers, frees the slot under the
// record's own lock; a B-tree writer reads the record back and deletes it.
static void takeBackRecord(ufcb* unit, int32_t record, bool underSlotLock)
{
    unit->ufcurrent = record;
    if (underSlotLock) {
        if (lockRecord(unit, record, LOCKID_RECORD_FREE_SLOT) == 0) {
            recordFileAction(unit, FILEIO_DELETE, 0, KEYREAD_RECORD);
            unlockRecord(unit, record);
        }
        return;
    }
    unit->uflockclause = 0;
    if (recordFileAction(unit, FILEIO_READ_RECORD, 0, KEYREAD_RECORD) == 0)
        recordFileAction(unit, FILEIO_DELETE, 0, KEYREAD_RECORD);
    unit->ufcurrent = record;
}

// Step 3 of a keyed WRITE, inside the hold of writeKeyed, and the one place
// that orders a keyed WRITE's record and its keys: the record first, then
// its entries in the key files of the writing file number's kind through
// that kind's engine, then the entries of the other kinds one key file at a
// time. The engines add and remove entries only. A failure anywhere takes
// out every entry already added and then the record.
static int writeKeyedUnderHold(ufcb* unit)
{
    fcb* own = unit->ufkbfcb;
    int ownKind = keyKindOf(own);
    int error = 0;
    int32_t record = 0;
    {
        IsamKeyMarkers isamMarkers;
        if (ownKind == KEYKIND_ISAM)
            if (int taken = isamMarkers.lockForWrite(unit))
                return taken;
        if (int written = recordFileAction(unit, FILEIO_WRITE, 0, KEYREAD_RECORD))
            return written;
        record = unit->ufcurrent;
        error = ownKind == KEYKIND_ISAM ? addIsamKeys(unit) : addKeysOfRecord(unit);
        if (error && error != ERR_CHECK_AFTER_UPDATE) {
            takeBackRecord(unit, record, ownKind == KEYKIND_ISAM);
            return error;
        }
        record = unit->ufcurrent;
    }
    int warning = error;
    const uint8_t* data = unit->uflinebuf + 2;
    ufcb* failedAt = nullptr;
    for (ufcb* keyed = unit->uffcb->firstIndexUser; keyed; keyed = keyed->ufnextindex) {
        if (!keyed->ufkbfcb || keyKindOf(keyed->ufkbfcb) == ownKind)
            continue;
        error = addKeyOf(keyed, data, record);
        if (error == ERR_CHECK_AFTER_UPDATE) {
            warning = error;
            continue;
        }
        if (error) {
            failedAt = keyed;
            break;
        }
    }
    if (!failedAt)
        return warning;
    for (ufcb* keyed = unit->uffcb->firstIndexUser; keyed; keyed = keyed->ufnextindex) {
        if (keyed == failedAt || !keyed->ufkbfcb)
            continue;
        bool added = keyKindOf(keyed->ufkbfcb) == ownKind;
        for (ufcb* before = unit->uffcb->firstIndexUser; !added && before != failedAt; before = before->ufnextindex)
            added = before == keyed;
        if (added)
            removeKeyOf(keyed, data, record);
    }
    takeBackRecord(unit, record, false);
    return error;
}

// DELETE 126 of record ufcurrent, in the order of a keyed change
// (keyedchange.h): the record as stored must have its entry in every key
// file before it is marked deleted, so that an index that lacks one changes
// nothing; its status byte is journaled, it is marked deleted, then the
// entries go, each kind's through its own code.
static int deleteKeyed(ufcb* unit)
{
    fcb* file = unit->uffcb;
    if (!file->firstIndexUser)
        return deleteRecord(unit);
    if (!isInternal(unit))
        return ERR_BAD_FILE_ACTION;
    int32_t record = unit->ufcurrent;
    if (record < 1)
        return ERR_NO_SUCH_RECORD;
    if (lockingOn(unit) && lockSlot(unit, record) < 0)
        return ERR_RECORD_NOT_LOCKED;
    int32_t bytes = storedRecordBytes(file);
    if (bytes < 2)
        return ERR_BAD_FILE_ACTION;
    // A record of the usual size is read onto the stack, a longer one into a block.
    uint8_t near[512];
    uint8_t* stored = bytes <= int32_t{sizeof near} ? near : static_cast<uint8_t*>(ZV_MALLOC(static_cast<size_t>(bytes)));
    if (!stored)
        return ERR_OUT_OF_MEMORY;
    struct Release {
        uint8_t* block;
        uint8_t* near;
        ~Release()
        {
            if (block != near)
                ZV_FREE(block);
        }
    } release{stored, near};
    KeyedChange change;
    if (int error = keyedChangeBegin(&change, unit))
        return error;
    int warning = 0;
    auto finish = [&](int error) {
        int closing = keyedChangeEnd(&change, error == 0);
        return error ? error : closing ? closing : warning;
    };
    // From the file's mapping where it shows the record, as a READ takes it.
    file->filePos = -1;
    int64_t offset = recordOffset(file, record);
    if (!readViewCopy(&file->recordView, file->handle, offset, stored, bytes) &&
        qkshareReadAt(file->handle, stored, bytes, offset) != bytes) {
        int error = fileOsGetError();
        return finish(error == 0 || error == ERR_END_OF_FILE ? ERR_NO_SUCH_RECORD : error);
    }
    if (isDeletedRecordStatus(stored[0]))
        return finish(ERR_NO_SUCH_RECORD);
    const uint8_t* data = stored + 1;
    for (ufcb* keyed = file->firstIndexUser; keyed; keyed = keyed->ufnextindex) {
        fcb* keyFile = keyed->ufkbfcb;
        if (!keyFile)
            continue;
        int32_t hint = keyFile == unit->ufkbfcb ? unit->uffirst : 0;
        int error = isIsamKeyFile(keyFile) ? findIsamRecordKey(keyed, data, record, hint) : findRecordKey(keyed, data, record);
        if (error)
            return finish(error);
    }
    // The status byte says whether the record stands; a linked record's
    // links, its neighbours' and the chain word are journaled as they are
    // written (keyedChangeSaveOverwrite).
    if (int error = keyedChangeSaveRecord(&change, recordOffset(file, record), 1, stored, nullptr, false))
        return finish(error);
    if (int error = deleteRecord(unit, stored))
        return finish(error);
    int ownKind = unit->ufkbfcb ? keyKindOf(unit->ufkbfcb) : -1;
    if (ownKind >= 0) {
        int error = ownKind == KEYKIND_ISAM ? deleteIsamKeys(unit) : deleteKeys(unit, data);
        if (error == ERR_CHECK_AFTER_UPDATE)
            warning = error;
        else if (error)
            return finish(error);
    }
    for (ufcb* keyed = file->firstIndexUser; keyed; keyed = keyed->ufnextindex) {
        if (!keyed->ufkbfcb || keyKindOf(keyed->ufkbfcb) == ownKind)
            continue;
        if (int error = removeKeyOf(keyed, data, record))
            return finish(error);
    }
    return finish(0);
}

// ---- the entry ---------------------------------------------------------------------

int recordFileAction(ufcb* unit, int action, int argument, KeyRead keyRead)
{
    if (!unit)
        return ERR_BAD_FILE_ACTION;
    if (!unit->uffcb)
        return ERR_FILE_NOT_OPEN;
    // A transfer that fails without a system error reads as end of file.
    fileOsSetError(ERR_END_OF_FILE);
    int kind = action & 0xF0;
    if (unit->uffcb->objectFile && (kind == (FILEIO_READ_PRIOR & 0xF0) || kind == (FILEIO_WRITE & 0xF0)))
        return 0;
    bool needsBuffer = action != FILEIO_RESTORE && action != FILEIO_RESTORE_END && action != FILEIO_RESTORE_INDEX &&
                       action != FILEIO_WRITE_RAW && action != FILEIO_RELEASE_LOCKS && action != FILEIO_END_LOCKING;
    if (needsBuffer && !unit->uflinebuf)
        return ERR_BAD_FILE_ACTION;

    switch (action) {
    case FILEIO_RESTORE:
        restoreBeginning(unit);
        return 0;
    case FILEIO_RESTORE_PRIOR:
        return restoreByRead(unit, FILEIO_READ_PRIOR, argument);
    case FILEIO_RESTORE_CURRENT_OR_NEXT:
        return restoreByRead(unit, FILEIO_READ_CURRENT_OR_NEXT, argument);
    case FILEIO_RESTORE_KEY_PRIOR:
        return restoreByRead(unit, FILEIO_READ_KEY_PRIOR, argument);
    case FILEIO_RESTORE_RECORD:
        if (unit->uflinked && unit->ufcurrent == 0) {
            restoreBeginning(unit);
            return 0;
        }
        return restoreByRead(unit, FILEIO_READ_RECORD, argument);
    case FILEIO_RESTORE_LAST:
        if (!holdsRecords(unit))
            return ERR_BAD_FILE_ACTION;
        return readLast(unit, action, argument);
    case FILEIO_RESTORE_END:
        return restoreEnd(unit);
    case FILEIO_RESTORE_INDEX:
        return restoreIndex(unit);
    case FILEIO_RESTORE_KEY_EQUAL:
        return readByIndex(unit, FILEIO_READ_KEY_EQUAL);
    case FILEIO_RESTORE_KEY_NOT_LESS:
        return readByIndex(unit, FILEIO_READ_KEY_NOT_LESS);
    case FILEIO_RESTORE_KEY_LAST:
        return readByIndex(unit, FILEIO_READ_KEY_LAST);

    case FILEIO_READ_PRIOR:
    case FILEIO_READ_RECORD:
    case FILEIO_READ_CURRENT_OR_NEXT:
    case FILEIO_READ_LAST:
    case FILEIO_READ_NEXT:
    case FILEIO_READ_KEY_AGAIN:
    case FILEIO_READ_KEY_PRIOR:
    case FILEIO_READ_KEY_EQUAL:
    case FILEIO_READ_KEY_NOT_LESS:
    case FILEIO_READ_KEY_LAST:
    case FILEIO_READ_KEY_NEXT:
        return readAny(unit, action, argument, keyRead);
    case FILEIO_READ_LINE:
        if (unit->ufreclen <= 0)
            return ERR_BAD_FILE_ACTION;
        return readLine(unit);

    case FILEIO_DELETE:
        return deleteRecord(unit);
    case FILEIO_DELETE_KEYED:
        return deleteKeyed(unit);

    case FILEIO_WRITE:
    case FILEIO_WRITE_STATUS:
        return writeRecord(unit, action);
    case FILEIO_WRITE_RAW:
        if (!unit->uflinebuf)
            return ERR_FILE_NOT_OPEN;
        return writeBytes(unit, recordData(unit->uflinebuf), countedLength(unit->uflinebuf));
    case FILEIO_WRITE_KEYED:
        if (!unit->ufkbfcb)
            return ERR_BAD_FILE_ACTION;
        return writeKeyed(unit);

    case FILEIO_REWRITE:
    case FILEIO_REWRITE_KEYED:
        return rewriteRecord(unit, action);

    case FILEIO_RELEASE_LOCKS:
        releaseRecordLocks(unit);
        return 0;
    case FILEIO_END_LOCKING:
        unit->uflocking = unit->uflockrequested;
        releaseRecordLocks(unit);
        return 0;
    default:
        return ERR_BAD_FILE_ACTION;
    }
}

int recordWriteBytes(ufcb* unit, uint8_t* bytes, int length)
{
    if (!unit)
        return ERR_BAD_FILE_ACTION;
    if (!unit->uffcb)
        return ERR_FILE_NOT_OPEN;
    fileOsSetError(ERR_END_OF_FILE);
    if (unit->uffcb->objectFile)
        return 0;
    return writeBytes(unit, bytes, length);
}

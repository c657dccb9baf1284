// qkshare.cpp - share types, record locks, reservations, and the file
// operations that must respect them.
//
// Lock space of a data file, T = lockSpaceTop (OPTION 33); under OPTION 33
// 64 every offset but the record locks is moved up by 0x4000000000000000.
//
//   offset                                        length     meaning
//   T - 4 - r                                     1          record lock of record r (OPTION 33 64:
//                                                            0x4100000000000000 + r, not moved again)
//   T - 3                                         1          update marker
//   T - 2                                         1          share-set byte
//   T + g x 216000 + t x 36000 + w x 36           1 each     slot bytes k = 0..3 of share type t,
//     + (s - 1) x 4 + k                                      workstation w, session s, region g
//   0x3FFDA800                                    0x23800    old-share area, only probed
//
// RESERVE placeholder file, exactly 15 bytes:
//
//   offset  size  content
//   0       8     "RESERVE\n"
//   8       1     1
//   9       6     0
#include "files/qkshare.h"

#include <cstring>
#include <strings.h>

#include "core/basic.h"
#include "core/config.h"
#include "core/errors.h"
#include "core/logger.h"
#include "core/utils.h"
#include "core/zvalloc.h"
#include "files/fileformat.h"
#include "files/qkname.h"
#include "files/qkuser.h"
#include "files/ufcb.h"

// ---- lock space ---------------------------------------------------------------

#define UPDATE_MARKER_SECONDS 15

static int lockRegion()
{
    ZV_ASSERT(g_lockOffset < QKS_NUMOFREGIONS);
    return g_lockOffset < 0 ? 0 : g_lockOffset;
}

uint64_t qkshareMapOffset(uint64_t offset)
{
    return lockSpaceOption == 4 ? offset + QKS_HIGH_LOCK_BASE : offset;
}

uint64_t qkshareRecordLockOffset(int32_t recnum)
{
    ZV_ASSERT(recnum >= 0);
    if (lockSpaceOption == 4)
        return QKS_HIGH_RECORD_BASE + static_cast<uint64_t>(recnum);
    // A record number beyond the top gives an offset the system refuses, so
    // its lock fails rather than landing on another file's bytes.
    return static_cast<uint64_t>(int64_t{lockSpaceTop} - 4 - recnum);
}

static uint64_t typeAreaOffset(int type)
{
    return qkshareMapOffset(uint64_t{lockSpaceTop} + static_cast<uint64_t>(lockRegion()) * QKS_REGION_BYTES +
                            static_cast<uint64_t>(type) * QKS_TYPE_BYTES);
}

uint64_t qkshareTypeLockOffset(int wsid, int session, int type)
{
    ZV_ASSERT(0 <= type && type < QKS_NUMOFTYPES);
    ZV_ASSERT(BETWEEN(0, 999, wsid) && BETWEEN(1, 9, session));
    return typeAreaOffset(type) + static_cast<uint64_t>(wsid) * QKS_WSID_BYTES +
           static_cast<uint64_t>(session - 1) * QKS_SESSION_BYTES;
}

uint64_t qkshareShareSetOffset()
{
    return qkshareMapOffset(uint64_t{lockSpaceTop} - 2);
}

uint64_t qkshareUpdateMarkerOffset()
{
    return qkshareMapOffset(uint64_t{lockSpaceTop} - 3);
}

static int lockTagged(int handle, uint64_t offset, uint64_t length, int seconds, int tag)
{
    if (offset > INT64_MAX || length == 0 || length > INT64_MAX - offset)
        return ERR_RECORD_LOCKED;
    return qkLockBytes(handle, static_cast<int64_t>(offset), static_cast<int64_t>(length), seconds, 1, tag) == 0
               ? 0
               : ERR_RECORD_LOCKED;
}

int qkshareLock(int handle, uint64_t offset, uint64_t length, int seconds)
{
    return lockTagged(handle, offset, length, seconds, QK_LOCK_HELD);
}

int qkshareLockBrief(int handle, uint64_t offset, uint64_t length, int seconds)
{
    return lockTagged(handle, offset, length, seconds, QK_LOCK_BRIEF);
}

int qkshareUnlock(int handle, uint64_t offset, uint64_t length)
{
    if (offset > INT64_MAX || length > INT64_MAX)
        return ERR_RECORD_LOCKED;
    return qkUnlockBytes(handle, static_cast<int64_t>(offset), static_cast<int64_t>(length)) == 0
               ? 0
               : ERR_RECORD_LOCKED;
}

int qkshareLockRange(int handle, uint32_t offset, uint32_t length, int seconds)
{
    return qkshareLock(handle, qkshareMapOffset(offset), length, seconds);
}

int qkshareUnlockRange(int handle, uint32_t offset, uint32_t length)
{
    return qkshareUnlock(handle, qkshareMapOffset(offset), length);
}

int qkLock(int handle)
{
    return qkshareLockBrief(handle, qkshareUpdateMarkerOffset(), 1, UPDATE_MARKER_SECONDS);
}

int qkUnlock(int handle)
{
    return qkshareUnlock(handle, qkshareUpdateMarkerOffset(), 1);
}

bool qkMarkerHeld(int handle)
{
    return qkHoldsBytes(handle, static_cast<int64_t>(qkshareUpdateMarkerOffset()), 1);
}

int qkshareLockRecord(int handle, int32_t recnum, int seconds)
{
    return qkshareLock(handle, qkshareRecordLockOffset(recnum), 1, seconds);
}

int qkshareUnlockRecord(int handle, int32_t recnum)
{
    return qkshareUnlock(handle, qkshareRecordLockOffset(recnum), 1);
}

// True when nobody holds any byte of the range (one attempt, given back at once).
static bool rangeIsFree(int handle, uint64_t offset, uint64_t length)
{
    int entryError = fileOsGetError();
    if (qkshareLock(handle, offset, length, 0) != 0) {
        fileOsSetError(entryError);
        return false;
    }
    qkshareUnlock(handle, offset, length);
    return true;
}

int qkCheckMultipleQKServers(int handle)
{
    uint64_t top = qkshareMapOffset(lockSpaceTop);
    uint64_t g = static_cast<uint64_t>(lockRegion());
    if (g >= 1 && !rangeIsFree(handle, top, g * QKS_REGION_BYTES))
        return ERR_RECORD_LOCKED;
    if (g <= QKS_NUMOFREGIONS - 2 &&
        !rangeIsFree(handle, top + (g + 1) * QKS_REGION_BYTES, (QKS_NUMOFREGIONS - 1 - g) * QKS_REGION_BYTES))
        return ERR_RECORD_LOCKED;
    return 0;
}

int qkCheckForLockedRegions(int handle, uint64_t base, int first, int count, uint64_t unitSize, char* pchLockMarks)
{
    if (count <= 0 || rangeIsFree(handle, base + static_cast<uint64_t>(first) * unitSize,
                                  static_cast<uint64_t>(count) * unitSize))
        return 0;
    if (count == 1) {
        pchLockMarks[first] = 1;
    } else {
        qkCheckForLockedRegions(handle, base, first, count / 2, unitSize, pchLockMarks);
        qkCheckForLockedRegions(handle, base, first + count / 2, count - count / 2, unitSize, pchLockMarks);
    }
    return 1;
}

int qkCountLockedRegions(int handle, uint64_t base, int count, uint64_t unitSize, char* marks)
{
    if (count <= 0)
        return 0;
    char* own = marks ? nullptr : static_cast<char*>(ZV_MALLOC(static_cast<size_t>(count)));
    char* used = marks ? marks : own;
    if (!used)
        return 0;
    memset(used, 0, static_cast<size_t>(count));
    qkCheckForLockedRegions(handle, base, 0, count, unitSize, used);
    int held = 0;
    for (int i = 0; i < count; i++)
        held += used[i];
    ZV_FREE(own);
    return held;
}

// The share types whose opens a new open of type t meets: runs of whole type
// areas as {first type, number of types}.
struct TypeRun {
    int first, types;
};
static const TypeRun conflictRuns[QKS_NUMOFTYPES][4] = {
    {{0, 6}},                     // 0: every type
    {{0, 1}, {2, 1}, {4, 1}},     // 1: 0, 2, 4
    {{1, 1}, {0, 1}, {2, 1}, {4, 1}},
    {{0, 1}},                     // 3: 0
    {{0, 3}},                     // 4: 0, 1, 2
    {},                           // 5 is never applied
};

static int currentSession()
{
    int32_t session = currentSessionId();
    return BETWEEN(1, 9, session) ? session : 1;
}

static int currentWorkstation()
{
    int32_t wsid = currentWsid();
    return BETWEEN(0, 999, wsid) ? wsid : 0;
}

// qkFileShareSet without the status-line report.
static int applyShareType(int handle, int type, uint64_t* slot)
{
    ZV_ASSERT(0 <= type && type < QKS_NUMOFTYPES);
    uint64_t shareSet = qkshareShareSetOffset();
    if (qkshareLock(handle, shareSet, 1, 15) != 0)
        return ERR_SHARE_SET_BUSY;
    uint64_t old = *slot;
    int rc = 0;
    if (old) {
        qkshareUnlock(handle, old, 1);
    } else if (!rangeIsFree(handle, qkshareMapOffset(QKS_OLD_SHARE_OFFSET), QKS_OLD_SHARE_LENGTH)) {
        rc = ERR_OLD_SHARE_AREA;
    } else if (qkCheckMultipleQKServers(handle) != 0) {
        rc = ERR_OTHER_SERVER_REGION;
    }
    for (const TypeRun& run : conflictRuns[type]) {
        if (rc || run.types == 0)
            break;
        if (!rangeIsFree(handle, typeAreaOffset(run.first), static_cast<uint64_t>(run.types) * QKS_TYPE_BYTES))
            rc = ERR_FILE_IN_USE;
    }
    if (!rc) {
        uint64_t first = qkshareTypeLockOffset(currentWorkstation(), currentSession(), type);
        rc = ERR_SHARE_SLOTS_FULL;
        for (uint64_t k = 0; k < QKS_SLOTS_PER_SESSION && rc; k++)
            if (qkshareLock(handle, first + k, 1, 0) == 0) {
                *slot = first + k;
                rc = 0;
            }
    }
    if (rc && old)
        qkshareLock(handle, old, 1, 0);
    qkshareUnlock(handle, shareSet, 1);
    return rc;
}

int qkshareCheckFurtherOpen(int handle, int type)
{
    if (!BETWEEN(0, QKS_NUMOFTYPES - 2, type) || qkIsDiskFile(handle) != 1)
        return 0;
    for (const TypeRun& run : conflictRuns[type]) {
        if (run.types == 0)
            break;
        int held = fileOsRangeLockedElsewhere(handle, typeAreaOffset(run.first),
                                              static_cast<uint64_t>(run.types) * QKS_TYPE_BYTES);
        if (held != 0)
            return showSystemError(ERR_FILE_IN_USE);
    }
    return 0;
}

int qkFileShareSet(int handle, int type, uint64_t* slot)
{
    int rc = applyShareType(handle, type, slot);
    return rc ? showSystemError(rc) : 0;
}

// ---- reservations and in-process share records ------------------------------------

struct QkShareRecord {
    int type;
    int handle;
    QkReservation* reservation;
    QkShareRecord* prev;
    QkShareRecord* next;
};

static QkReservation* reservations[QKS_MAX_RESERVATIONS];
static QkShareRecord* shareRecords[QKS_MAX_RESERVATIONS];

static const uint8_t placeholderBytes[QKS_PLACEHOLDER_BYTES] = {'R', 'E', 'S', 'E', 'R', 'V', 'E', '\n', 1};

// The path a name stands for, or the name itself for one the system does not
// reach directly (a screen-side name).
static void reservationKey(const char* name, char* key)
{
    if (qkNameToOsName(name, key, FILEOS_MAX_PATH) != 0)
        copyTextBounded(key, name, FILEOS_MAX_PATH);
}

static QkReservation* findReservationByKey(const char* key)
{
    for (QkReservation* r : reservations)
        if (r && strcasecmp(r->osName, key) == 0)
            return r;
    return nullptr;
}

static QkReservation* findReservation(const char* name)
{
    char key[FILEOS_MAX_PATH];
    int entryError = fileOsGetError();
    reservationKey(name, key);
    fileOsSetError(entryError);
    return findReservationByKey(key);
}

static QkReservation* findReservation(const QkName& name)
{
    return findReservationByKey(name.osPathError ? name.name : name.osPath);
}

const QkReservation* qkshareReservation(int index)
{
    return BETWEEN(0, QKS_MAX_RESERVATIONS - 1, index) ? reservations[index] : nullptr;
}

// A placeholder is exactly 15 bytes long and holds the marker: a data file
// that merely starts with the same bytes is never one.
static bool isPlaceholder(int handle)
{
    if (qkIsDiskFile(handle) != 1 || qkLength(handle) != QKS_PLACEHOLDER_BYTES)
        return false;
    uint8_t bytes[QKS_PLACEHOLDER_BYTES];
    bool is = qkSeek(handle, 0, 0) == 0 && qkRead(handle, bytes, QKS_PLACEHOLDER_BYTES) == QKS_PLACEHOLDER_BYTES &&
              memcmp(bytes, placeholderBytes, 9) == 0;
    qkSeek(handle, 0, 0);
    return is;
}

// Whether the file is the placeholder exactly as writePlaceholder left it:
// its 15 bytes, nothing changed and nothing after them.
static bool isUnchangedPlaceholder(int handle)
{
    if (qkIsDiskFile(handle) != 1 || qkLength(handle) != QKS_PLACEHOLDER_BYTES)
        return false;
    uint8_t bytes[QKS_PLACEHOLDER_BYTES];
    bool is = qkshareReadAt(handle, bytes, QKS_PLACEHOLDER_BYTES, 0) == QKS_PLACEHOLDER_BYTES &&
              memcmp(bytes, placeholderBytes, QKS_PLACEHOLDER_BYTES) == 0;
    qkSeek(handle, 0, 0);
    return is;
}

static int writePlaceholder(int handle)
{
    if (qkTruncate(handle) != 0)
        return -1;
    if (qkshareWriteAt(handle, placeholderBytes, QKS_PLACEHOLDER_BYTES, 0) != QKS_PLACEHOLDER_BYTES) {
        if (fileOsGetError() == ERR_END_OF_FILE || fileOsGetError() == 0)
            fileOsSetError(ERR_SHORT_TRANSFER);
        return -1;
    }
    return 0;
}

// Records an open made while this process holds the name's reservation, whose
// exclusive slot every probe of this process would meet: the opens under the
// reservation are checked against each other here instead.
static int qkshareAddShareRecord(QkReservation* r, int handle, int type, int createMode)
{
    if (r->state == QKS_RESERVED_PLACEHOLDER && createMode == OFW_EXISTING)
        return ERR_FILE_NOT_FOUND;
    for (QkShareRecord* o = r->opens; o; o = o->next)
        if (isShareConflict(type, o->type))
            return ERR_FILE_IN_USE;
    if (!BETWEEN(0, QKS_MAX_RESERVATIONS - 1, handle))
        return ERR_OUT_OF_MEMORY;
    auto* record = static_cast<QkShareRecord*>(ZV_CALLOC(1, sizeof(QkShareRecord)));
    if (!record)
        return ERR_OUT_OF_MEMORY;
    *record = {type, handle, r, nullptr, r->opens};
    if (r->opens)
        r->opens->prev = record;
    r->opens = record;
    shareRecords[handle] = record;
    return 0;
}

static void dropShareRecord(int handle)
{
    if (!BETWEEN(0, QKS_MAX_RESERVATIONS - 1, handle) || !shareRecords[handle])
        return;
    QkShareRecord* record = shareRecords[handle];
    if (record->prev)
        record->prev->next = record->next;
    else
        record->reservation->opens = record->next;
    if (record->next)
        record->next->prev = record->prev;
    shareRecords[handle] = nullptr;
    ZV_FREE(record);
}

// ---- open and close -------------------------------------------------------------

static int failClosing(int handle, int error)
{
    dropShareRecord(handle);
    qkClose(handle);
    fileOsSetError(error);
    return -1;
}

// Empties an open file that others must not have open meanwhile: under the
// exclusive share type, then back to the open's own.
static int truncateExclusively(int handle, int type, uint64_t* slot)
{
    int rc = type == QKS_NOSHR ? 0 : qkFileShareSet(handle, QKS_NOSHR, slot);
    if (rc)
        return rc;
    if (qkTruncate(handle) != 0)
        return fileOsGetError();
    return type == QKS_NOSHR ? 0 : qkFileShareSet(handle, type, slot);
}

// Empties a file opened under this process's reservation: 0 or the error.
// When that fails, the reservation's own open may be what keeps the file
// from being emptied: the reservation is given up, the file emptied, and the
// name reserved again, the opens made under it keeping their share records.
static int emptyReservedFile(QkReservation* r, int handle)
{
    if (qkTruncate(handle) == 0)
        return 0;
    char name[QKS_MAX_RESERVED_NAME + 1];
    copyTextBounded(name, r->name, sizeof name);
    QkShareRecord* opens = r->opens;
    reservations[r->handle] = nullptr;
    qkshareClose(r->handle);
    ZV_FREE(r);
    int error = qkTruncate(handle) == 0 ? 0 : fileOsGetError();
    int reserveError = qkshareReserve(name);
    QkReservation* again = reserveError ? nullptr : findReservation(name);
    for (QkShareRecord* o = opens; o; o = o->next)
        o->reservation = again;
    if (again) {
        again->opens = opens;
    } else {
        // The opens are this process's own, now without a reservation to check them.
        while (opens) {
            QkShareRecord* next = opens->next;
            shareRecords[opens->handle] = nullptr;
            ZV_FREE(opens);
            opens = next;
        }
    }
    return error ? error : reserveError;
}

int qkshareOpen(const char* name, char* osName, int access, int type, int createMode)
{
    QkName classified;
    if (qkNameClassify(name, &classified) != 0)
        return -1;
    return qkshareOpen(classified, osName, access, type, createMode);
}

// An "OPEN:" or "SAVE:" name asks the user once; the chosen file is then
// opened as if it had been named, whatever tries that takes.
static int openChosenFile(const QkName& name, char* osName, int access, int type, int createMode)
{
    char chosen[FILEOS_MAX_PATH];
    QkName picked;
    if (qkAskFileName(name.name, chosen) != 0 || qkNameClassify(chosen, &picked) != 0)
        return -1;
    if (picked.kind == QKNAME_DIALOG) {
        fileOsSetError(ERR_NOT_LOCAL_NAME);
        return -1;
    }
    return qkshareOpen(picked, osName, access, type, createMode);
}

int qkshareOpen(const QkName& name, char* osName, int access, int type, int createMode)
{
    if (name.kind == QKNAME_DIALOG)
        return openChosenFile(name, osName, access, type, createMode);
    // A screen-side file is opened there as the create mode asks: this
    // side's share records and reservations do not reach it.
    if (name.kind == QKNAME_CLIENT)
        return qkOpen(name, osName, access, createMode);
    int handle = -1;
    if (createMode == OFW_WORK) {
        handle = qkOpen(name, osName, access, OFW_WORK);
        if (handle < 0 || qkIsDiskFile(handle) != 1)
            return handle;
        uint64_t slot = 0;
        int rc = qkFileShareSet(handle, type, &slot);
        return rc ? failClosing(handle, rc) : handle;
    }
    // A file to be trusted is opened only as the user's own.
    bool existing = createMode == OFW_EXISTING || createMode == OFW_OWN;
    if (createMode != OFW_TEMPORARY)
        handle = qkOpen(name, osName, access, createMode == OFW_OWN ? OFW_OWN : OFW_EXISTING);
    if (handle >= 0) {
        int disk = qkIsDiskFile(handle);
        uint64_t slot = 0;
        QkReservation* reserved = findReservation(name);
        if (disk) {
            int rc = qkFileShareSet(handle, type, &slot);
            if (rc && reserved)
                rc = qkshareAddShareRecord(reserved, handle, type, createMode);
            if (rc)
                return failClosing(handle, rc);
        }
        if (disk && isPlaceholder(handle)) {
            if (existing) {
                failClosing(handle, ERR_FILE_NOT_FOUND);
                if (!reserved)
                    qkDelete(name);
                fileOsSetError(ERR_FILE_NOT_FOUND);
                return -1;
            }
            createMode = OFW_REPLACE;
        }
        if (createMode == OFW_NEW)
            return failClosing(handle, ERR_FILE_EXISTS);
        if ((createMode != OFW_REPLACE && createMode != OFW_TRUNCATE) || !disk)
            return handle;
        if (reserved) {
            int rc = emptyReservedFile(reserved, handle);
            if (rc)
                return failClosing(handle, rc);
            // The file is made under the reservation (or made anew): it is
            // the program's from now on, whatever it writes.
            if (QkReservation* now = findReservation(name))
                now->state = QKS_RESERVED_FILE;
            return handle;
        }
        int rc = truncateExclusively(handle, type, &slot);
        return rc ? failClosing(handle, rc) : handle;
    }
    if (createMode != OFW_TEMPORARY && (fileOsGetError() != ERR_FILE_NOT_FOUND || existing))
        return -1;
    // Made or opened without emptying it: a file that appeared meanwhile, or
    // the one a temporary open finds, may be open elsewhere, and is emptied
    // only once the exclusive share type shows that nobody else has it.
    bool empties = createMode == OFW_REPLACE || createMode == OFW_TEMPORARY;
    handle = qkOpen(name, osName, access, empties ? OFW_USE : createMode);
    if (handle < 0)
        return -1;
    if (qkIsDiskFile(handle) != 1)
        return handle;
    uint64_t slot = 0;
    int rc = empties ? qkFileShareSet(handle, QKS_NOSHR, &slot) : qkFileShareSet(handle, type, &slot);
    if (!rc && empties) {
        if (qkTruncate(handle) != 0)
            rc = fileOsGetError();
        else if (type != QKS_NOSHR)
            rc = qkFileShareSet(handle, type, &slot);
    }
    return rc ? failClosing(handle, rc) : handle;
}

int qkshareClose(int handle)
{
    dropShareRecord(handle);
    return qkClose(handle);
}

int64_t qkshareReadAt(int handle, void* buffer, int64_t count, int64_t offset)
{
    if (qkSeek(handle, offset, 0) != offset)
        return -1;
    return qkRead(handle, buffer, count);
}

int64_t qkshareWriteAt(int handle, const void* bytes, int64_t count, int64_t offset)
{
    if (qkSeek(handle, offset, 0) != offset)
        return -1;
    return qkWrite(handle, bytes, count);
}

// ---- reserve and release -----------------------------------------------------------

static int enterReservation(const char* name, int handle, int state)
{
    if (!BETWEEN(0, QKS_MAX_RESERVATIONS - 1, handle)) {
        qkshareClose(handle);
        return ERR_OUT_OF_MEMORY;
    }
    auto* r = static_cast<QkReservation*>(ZV_CALLOC(1, sizeof(QkReservation)));
    if (!r) {
        qkshareClose(handle);
        return ERR_OUT_OF_MEMORY;
    }
    copyTextBounded(r->name, name, sizeof r->name);
    reservationKey(name, r->osName);
    r->state = state;
    r->handle = handle;
    reservations[handle] = r;
    return 0;
}

int qkshareReserve(const char* name)
{
    if (strlen(name) > QKS_MAX_RESERVED_NAME)
        return ERR_NAME_TOO_LONG;
    if (findReservation(name))
        return 0;
    int handle = qkshareOpen(name, nullptr, 2, QKS_NOSHR, OFW_EXISTING);
    if (handle >= 0)
        return enterReservation(name, handle, isPlaceholder(handle) ? QKS_RESERVED_PLACEHOLDER : QKS_RESERVED_FILE);
    int error = fileOsGetError();
    if (error != ERR_FILE_NOT_FOUND)
        return error;
    handle = qkshareOpen(name, nullptr, 2, QKS_NOSHR, OFW_NEW);
    if (handle < 0)
        return fileOsGetError();
    if (writePlaceholder(handle) != 0) {
        error = fileOsGetError();
        qkshareClose(handle);
        qkDelete(name);
        return error;
    }
    return enterReservation(name, handle, QKS_RESERVED_PLACEHOLDER);
}

// Gives the reservation up; the opens made under it keep their handles but
// lose their share records.
static int releaseReservation(QkReservation* r)
{
    while (r->opens)
        dropShareRecord(r->opens->handle);
    int handle = r->handle;
    reservations[handle] = nullptr;
    // Only a placeholder as this layer wrote it goes: a file that anything
    // wrote into since is data.
    bool placeholder = r->state == QKS_RESERVED_PLACEHOLDER && isUnchangedPlaceholder(handle);
    int rc = qkshareClose(handle);
    if (placeholder && fileOsDelete(r->osName) != 0)
        rc = -1;
    ZV_FREE(r);
    return rc;
}

int qkshareRelease(const char* name)
{
    QkReservation* r = findReservation(name);
    if (!r)
        return 0;
    if (r->opens) {
        fileOsSetError(ERR_FILE_IN_USE);
        return -1;
    }
    return releaseReservation(r);
}

void qkshareReleaseAll()
{
    for (QkReservation* r : reservations)
        if (r)
            releaseReservation(r);
}

// ---- operations on named files -------------------------------------------------------

int qkshareFileExists(const char* name)
{
    int entryError = fileOsGetError();
    int handle = qkOpen(name, nullptr, 0, OFW_EXISTING);
    if (handle < 0) {
        fileOsSetError(entryError);
        return 0;
    }
    bool placeholder = isPlaceholder(handle);
    qkClose(handle);
    fileOsSetError(entryError);
    return placeholder ? 0 : 1;
}

// Linux lets a file that others have open be deleted or renamed; an exclusive
// share type that cannot be taken shows that someone has it open.
int qkshareInUse(const char* name)
{
    int entryError = fileOsGetError();
    QkReservation* r = findReservation(name);
    if (r) {
        if (!r->opens)
            return 0;
        fileOsSetError(ERR_FILE_IN_USE);
        return -1;
    }
    int handle = qkOpen(name, nullptr, 0, OFW_EXISTING);
    if (handle < 0) {
        fileOsSetError(entryError);
        return 0;
    }
    int rc = 0;
    if (qkIsDiskFile(handle) == 1) {
        uint64_t slot = 0;
        rc = applyShareType(handle, QKS_NOSHR, &slot);
    }
    qkClose(handle);
    if (rc == ERR_FILE_IN_USE || rc == ERR_OTHER_SERVER_REGION || rc == ERR_OLD_SHARE_AREA ||
        rc == ERR_SHARE_SET_BUSY) {
        fileOsSetError(ERR_FILE_IN_USE);
        return -1;
    }
    fileOsSetError(entryError);
    return 0;
}

int qkshareOpenWorkFile(const char* name)
{
    int handle = qkshareOpen(name, nullptr, OS_ACCESS_READ_WRITE, QKS_NOSHR, OFW_WORK);
    if (handle < 0 && fileOsGetError() == ERR_FILE_EXISTS)
        logMessage(0, "The work file %s exists and is not this user's own file: it is left alone.", name);
    return handle;
}

int qkshareDelete(const char* name)
{
    if (qkshareInUse(name) != 0)
        return -1;
    QkReservation* r = findReservation(name);
    if (!r)
        return qkDelete(name);
    if (writePlaceholder(r->handle) != 0)
        return -1;
    r->state = QKS_RESERVED_PLACEHOLDER;
    return 0;
}

int qkshareRename(const char* oldName, const char* newName, int replace)
{
    if (qkshareInUse(oldName) != 0 || qkshareInUse(newName) != 0)
        return -1;
    const char* names[2] = {oldName, newName};
    bool released[2] = {false, false};
    for (int i = 0; i < 2; i++) {
        QkReservation* r = findReservation(names[i]);
        if (r) {
            releaseReservation(r);
            released[i] = true;
        }
    }
    int rc = qkRename(oldName, newName, replace);
    int error = rc ? fileOsGetError() : 0;
    for (int i = 0; i < 2; i++)
        if (released[i] && qkshareReserve(names[i]) != 0 && !rc) {
            rc = -1;
            error = ERR_RESERVE_NOT_RENEWED;
        }
    if (rc)
        fileOsSetError(error);
    return rc;
}

int qkshareDropByName(const char* name)
{
    int handle = qkshareOpen(name, nullptr, 2, QKS_NOSHR, OFW_EXISTING);
    if (handle < 0)
        return -1;
    int rc = qkshareDropFile(handle);
    int error = fileOsGetError();
    qkshareClose(handle);
    if (rc)
        fileOsSetError(error);
    return rc;
}

// A data file's header as read from an open, for drop and copy.
struct HeaderCopy {
    fcb file;
    bool valid = false;
    ~HeaderCopy() { ZV_FREE(file.keyParts); }
};

static void readHeaderCopy(int handle, HeaderCopy* header)
{
    int entryError = fileOsGetError();
    header->valid = readFileHeader(&header->file, handle) == 0 && readHeaderKeyParts(&header->file, handle) == 0;
    fileOsSetError(entryError);
}

// The chain of deleted records names record numbers; once records are
// emptied, dropped or reshaped it names nothing, and is cleared.
static void clearDeletedChain(fcb* file)
{
    file->deletedHead = 0;
}

int qkshareDropFile(int handle)
{
    HeaderCopy header;
    readHeaderCopy(handle, &header);
    if (qkTruncate(handle) != 0)
        return -1;
    if (!header.valid)
        return 0;
    fcb& file = header.file;
    file.recordCount = 0;
    if (file.headerFlags & HEADER_CHAIN)
        clearDeletedChain(&file);
    else if (file.keyPartCount > 0)
        file.version = 0;
    if (writeFileHeader(&file, handle, 0) != 0) {
        if (fileOsGetError() == 0)
            fileOsSetError(ERR_SHORT_TRANSFER);
        return -1;
    }
    return 0;
}

// ---- copy ------------------------------------------------------------------------------

#define COPY_CHUNK_BYTES 50000

static bool transferFailed(int64_t done, int64_t wanted, int* error)
{
    if (done == wanted)
        return false;
    if (!*error) {
        int reason = fileOsGetError();
        *error = done < 0 && reason ? reason : ERR_SHORT_TRANSFER;
    }
    return true;
}

// Copies an internal file record by record, leaving out deleted records when
// asked and giving every record the new length. 0 or an error number.
static int copyRecords(int from, int to, fcb* file, bool dropDeleted, int newLength)
{
    if (dropDeleted && (file->headerFlags & HEADER_CHAIN))
        // A file that keeps its chain may be LINKED: dropping records would
        // renumber those its links point at.
        return ERR_NOT_DATA_FILE;
    if (newLength < 0 || newLength > INT16_MAX)
        return ERR_NOT_DATA_FILE;
    int64_t size = qkLength(from);
    if (size < 0)
        return fileOsGetError();
    int oldSize = storedRecordBytes(file);
    int newSize = (newLength ? newLength : file->recordLength) + 1;
    int64_t records = recordsInFile(file, size);
    int perBatch = COPY_CHUNK_BYTES / newSize;
    if (oldSize > newSize)
        perBatch -= oldSize / newSize;
    if (perBatch <= 0)
        return ERR_OUT_OF_MEMORY;
    fcb& out = *file;
    out.recordLength = static_cast<int16_t>(newSize - 1);
    clearDeletedChain(&out);
    if (writeFileHeader(&out, to, 0) != 0)
        return ERR_SHORT_TRANSFER;
    auto* in = static_cast<uint8_t*>(ZV_MALLOC(static_cast<size_t>(perBatch) * oldSize));
    auto* batch = static_cast<uint8_t*>(ZV_MALLOC(static_cast<size_t>(perBatch) * newSize));
    int error = in && batch ? 0 : ERR_OUT_OF_MEMORY;
    int64_t written = 0, dropped = 0;
    int64_t readAt = file->headerLength, writeAt = file->headerLength;
    for (int64_t done = 0; done < records && !error;) {
        int64_t count = records - done < perBatch ? records - done : perBatch;
        if (transferFailed(qkshareReadAt(from, in, count * oldSize, readAt), count * oldSize, &error))
            break;
        int kept = 0;
        for (int64_t i = 0; i < count; i++) {
            const uint8_t* record = in + i * oldSize;
            if (dropDeleted && isDeletedRecordStatus(record[0])) {
                dropped++;
                continue;
            }
            uint8_t* target = batch + static_cast<int64_t>(kept) * newSize;
            memcpy(target, record, static_cast<size_t>(minOf(oldSize, newSize)));
            if (newSize > oldSize)
                memset(target + oldSize, ' ', static_cast<size_t>(newSize - oldSize));
            kept++;
        }
        int64_t bytes = static_cast<int64_t>(kept) * newSize;
        if (kept && transferFailed(qkshareWriteAt(to, batch, bytes, writeAt), bytes, &error))
            break;
        readAt += count * oldSize;
        writeAt += bytes;
        written += kept;
        done += count;
    }
    ZV_FREE(in);
    ZV_FREE(batch);
    if (error)
        return error;
    if (dropped && out.keyPartCount > 0)
        out.version = 0;
    out.recordCount = static_cast<int32_t>(written);
    return writeFileHeader(&out, to, 0) == 0 ? 0 : ERR_SHORT_TRANSFER;
}

static int copyBytes(int from, int to)
{
    auto* chunk = static_cast<uint8_t*>(ZV_MALLOC(COPY_CHUNK_BYTES));
    if (!chunk)
        return ERR_OUT_OF_MEMORY;
    int error = 0;
    if (qkSeek(from, 0, 0) != 0 || qkSeek(to, 0, 0) != 0)
        error = fileOsGetError();
    while (!error) {
        int64_t got = qkRead(from, chunk, COPY_CHUNK_BYTES);
        if (got < 0) {
            error = fileOsGetError();
            break;
        }
        if (got == 0)
            break;
        transferFailed(qkWrite(to, chunk, got), got, &error);
    }
    ZV_FREE(chunk);
    return error;
}

int qkshareCopyFile(const char* source, const char* destination, int shareChoice, int dropDeleted, int newRecordLength)
{
    bool remoteSource = isRemotePath(source), remoteDestination = isRemotePath(destination);
    int from = shareChoice == 5 || remoteSource
                   ? qkOpen(source, nullptr, 0, OFW_EXISTING)
                   : qkshareOpen(source, nullptr, 0, shareChoice ? QKS_SHRI_INPUT : QKS_SHR_INPUT, OFW_EXISTING);
    if (from < 0)
        return -1;
    int64_t lastWrite = 0;
    bool timed = qkIsDiskFile(from) == 1 && qkGetFileTime(from, &lastWrite) == 0;
    int to = remoteDestination ? qkOpen(destination, nullptr, 1, OFW_REPLACE)
                               : qkshareOpen(destination, nullptr, 1, QKS_NOSHR, OFW_REPLACE);
    if (to < 0) {
        int error = fileOsGetError();
        qkshareClose(from);
        fileOsSetError(error);
        return -1;
    }
    int error = 0;
    HeaderCopy header;
    bool reshape = (dropDeleted || newRecordLength) && !remoteSource && !remoteDestination;
    if (reshape)
        readHeaderCopy(from, &header);
    if (reshape && header.valid && header.file.kind == UFTYPE_INTERNAL)
        error = copyRecords(from, to, &header.file, dropDeleted != 0, newRecordLength);
    else
        error = copyBytes(from, to);
    if (qkshareClose(from) != 0 && !error)
        error = fileOsGetError();
    if (qkshareClose(to) != 0 && !error)
        error = fileOsGetError();
    if (!error && timed && qkIsDiskFile(to) != 0 && !remoteDestination) {
        if (qkSetFileTime(destination, &lastWrite) != 0 && fileOsGetError() != ERR_ACCESS_DENIED)
            error = fileOsGetError();
    }
    if (error) {
        qkshareDelete(destination);
        fileOsSetError(error);
        return -1;
    }
    return 0;
}

// ---- listing ----------------------------------------------------------------------------

static bool hidesPlaceholder(const char* pattern, const fileOsDirEntry& entry)
{
    if (entry.size != QKS_PLACEHOLDER_BYTES || (entry.kind & FILEOS_DIRECTORY))
        return false;
    char name[FILEOS_MAX_PATH];
    const char* end = pattern + strlen(pattern);
    while (end > pattern && end[-1] != '\\' && end[-1] != '/' && end[-1] != ':')
        end--;
    size_t folder = static_cast<size_t>(end - pattern);
    if (folder + strlen(entry.name) + 1 > sizeof name)
        return false;
    memcpy(name, pattern, folder);
    strcpy(name + folder, entry.name);
    int handle = qkOpen(name, nullptr, 0, OFW_EXISTING);
    if (handle < 0)
        return true;
    bool placeholder = isPlaceholder(handle);
    qkClose(handle);
    return placeholder;
}

int qkshareListDirectory(const char* pattern, int kind, fileOsDirEntry** entries, int* count)
{
    if (qkListDirectory(pattern, kind, entries, count) != 0)
        return -1;
    if (isRemotePath(pattern))
        return 0;
    int entryError = fileOsGetError();
    int kept = 0;
    for (int i = 0; i < *count; i++)
        if (!hidesPlaceholder(pattern, (*entries)[i]))
            (*entries)[kept++] = (*entries)[i];
    *count = kept;
    if (kept == 0) {
        ZV_FREE(*entries);
        *entries = nullptr;
        fileOsSetError(ERR_FILE_NOT_FOUND);
        return -1;
    }
    fileOsSetError(entryError);
    return 0;
}

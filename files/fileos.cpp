// fileos.cpp - the operating-system file layer: handles, positions, the
// retry schedule, tracked byte-range locks, directory listings, paths and the
// mapping of system codes into the language's error numbers.
#include "files/fileos.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/basic.h"
#include "core/common.h"
#include "core/errors.h"
#include "core/platform/platform.h"
#include "core/scanning.h"
#include "core/zvalloc.h"

// A waiting lock gives the event loop a turn at least this often, in microseconds.
#define LOCK_WAIT_SLICE 10000

// ---- the last error --------------------------------------------------------

namespace {

// Keys are system codes plus 4200 (codes of 0 to 4000) or the code itself.
struct CodeRange { int first, last, number; };
const CodeRange firstTable[] = {
    {4218, 4218, ERR_FILE_NOT_FOUND}, {4455, 4455, ERR_FILE_NOT_FOUND},
    {4232, 4232, ERR_FILE_IN_USE}, {4328, 4328, ERR_FILE_IN_USE},
    {4235, 4235, ERR_FILE_EXISTS},
    {4329, 4329, 4204},
    {4330, 4330, ERR_ACCESS_DENIED}, {4332, 4335, ERR_ACCESS_DENIED}, {4337, 4340, ERR_ACCESS_DENIED},
    {4342, 4342, ERR_ACCESS_DENIED}, {4344, 4344, ERR_ACCESS_DENIED}, {4346, 4349, ERR_ACCESS_DENIED},
    {4353, 4354, ERR_ACCESS_DENIED}, {4358, 4358, ERR_ACCESS_DENIED},
    {4336, 4336, ERR_BAD_HANDLE},
    {4352, 4352, ERR_PATH_NOT_FOUND}, {4356, 4356, ERR_PATH_NOT_FOUND},
    {4359, 4359, 4216},
};
// System codes themselves.
const CodeRange secondTable[] = {
    {1, 1, 4501},
    {OS_ERROR_FILE_NOT_FOUND, OS_ERROR_FILE_NOT_FOUND, ERR_FILE_NOT_FOUND},
    {OS_ERROR_NO_MORE_FILES, OS_ERROR_NO_MORE_FILES, ERR_FILE_NOT_FOUND},
    {OS_ERROR_PATH_NOT_FOUND, OS_ERROR_PATH_NOT_FOUND, ERR_PATH_NOT_FOUND},
    {OS_ERROR_ACCESS_DENIED, OS_ERROR_ACCESS_DENIED, ERR_ACCESS_DENIED},
    {OS_ERROR_INVALID_HANDLE, OS_ERROR_INVALID_HANDLE, ERR_BAD_HANDLE},
    {13, 13, 4513}, {14, 14, 4514}, {21, 21, 4521}, {22, 22, 4522}, {26, 26, 4526},
    {OS_ERROR_FILE_EXISTS, OS_ERROR_FILE_EXISTS, ERR_FILE_EXISTS},
    {OS_ERROR_ALREADY_EXISTS, OS_ERROR_ALREADY_EXISTS, ERR_FILE_EXISTS},
    {OS_ERROR_DISK_FULL, OS_ERROR_DISK_FULL, ERR_DISK_FULL},
};

template <size_t N> int lookUp(const CodeRange (&table)[N], int key)
{
    for (const CodeRange& r : table)
        if (key >= r.first && key <= r.last)
            return r.number;
    return 0;
}

// The language's number of a system code, 0 when it has none.
int numberOfCode(int code)
{
    int number = lookUp(firstTable, code >= 0 && code <= 4000 ? code + 4200 : code);
    return number ? number : lookUp(secondTable, code);
}

}  // namespace

void fileOsSetError(int number)
{
    setRuntimeError(number);
}

int fileOsGetError()
{
    int code = osGetLastError();
    if (code & OS_RUNTIME_ERROR_TAG)
        return code & ~OS_RUNTIME_ERROR_TAG;
    if (code == 0)
        return 0;
    osSetRawErrorCode(code);
    if (int number = numberOfCode(code))
        return number;
    setLastOsError(code);
    return ERR_OS_OTHER;
}

void setLastOsError(int code) { osSetSystemErrorCode(code); }
int getLastOsError() { return osGetSystemErrorCode(); }
int fileOsLastRawError() { return osGetRawErrorCode(); }

// ---- records -----------------------------------------------------------------

namespace {

struct HandleRecord;

// One range locked through this layer and not yet unlocked.
struct locktracking {
    HandleRecord* owner;
    uint64_t offset;
    uint64_t len;   // never 0
    locktracking* next;
    bool brief;     // held through the file's second open (briefFd)
};

// One successful system open.
struct OsFileRecord {
    int fd;
    int diskFile;
    bool readOnly;        // opened with access 0: writes are refused
    int64_t osPosition;   // where this layer last put the system's pointer; -1 unknown
    uint64_t lastWrite;   // file time taken at open (disk files)
    locktracking* locks;  // newest first
    // The record of the range last unlocked, kept for the next lock: a
    // shared file takes and gives up a lock or two for every operation.
    locktracking* spareLock;
    // The second open of the file for brief locks: -1 until the first one
    // asks for it, -2 once the system refused it (they go through fd).
    int briefFd;
    int briefLocks;   // held through briefFd now
    OsFileRecord* next;
};

struct HandleRecord {
    OsFileRecord* file;
    int64_t position;
};

HandleRecord* handleTable[FILEOS_LAST_HANDLE + 1];
int handleCursor = FILEOS_FIRST_HANDLE;
OsFileRecord* osFiles;   // newest first

HandleRecord* recordOf(int handle)
{
    if (handle < FILEOS_FIRST_HANDLE || handle > FILEOS_LAST_HANDLE || !handleTable[handle]) {
        fileOsSetError(ERR_BAD_HANDLE);
        return nullptr;
    }
    return handleTable[handle];
}

// The next free handle after the cursor, wrapping to the first; 0 when all
// are in use.
int takeHandle()
{
    for (int h = handleCursor + 1; h <= FILEOS_LAST_HANDLE; h++)
        if (!handleTable[h])
            return handleCursor = h;
    for (int h = FILEOS_FIRST_HANDLE; h <= handleCursor; h++)
        if (!handleTable[h])
            return handleCursor = h;
    return 0;
}

void unlinkFileRecord(OsFileRecord* file)
{
    for (OsFileRecord** link = &osFiles; *link; link = &(*link)->next)
        if (*link == file) {
            *link = file->next;
            return;
        }
}

bool overlaps(uint64_t offset, uint64_t length, const locktracking* lock)
{
    // Half-open ranges, each beginning before the other ends (no wrap past
    // the largest offset).
    uint64_t end = length > UINT64_MAX - offset ? UINT64_MAX : offset + length;
    uint64_t lockEnd = lock->len > UINT64_MAX - lock->offset ? UINT64_MAX : lock->offset + lock->len;
    return offset < lockEnd && lock->offset < end;
}

// ---- the retry schedule ------------------------------------------------------

const int32_t retryWaits[FILEOS_RETRY_TRIES - 1] = {1000, 10000, 100000, 500000, 1000000};

bool isRetried(int number) { return number == ERR_ACCESS_DENIED || number == ERR_BAD_HANDLE; }
bool isRetriedInLockPass(int number) { return number == ERR_BAD_HANDLE; }

// The language's number of the last error, without touching the stores that
// fileOsGetError keeps.
int currentNumber()
{
    int code = osGetLastError();
    if (code & OS_RUNTIME_ERROR_TAG)
        return code & ~OS_RUNTIME_ERROR_TAG;
    return code ? numberOfCode(code) : 0;
}

// Runs a system call up to six times: a failure the test passes is counted
// in the row and, before the last try, waited for; any other failure ends
// the tries. The call looks its handle up again on every try, since an event
// handler may close it during a wait.
template <typename Call> int64_t withRetries(int row, bool (*retried)(int), Call call)
{
    for (int attempt = 1;; attempt++) {
        int64_t result = call();
        if (result >= 0)
            return result;
        if (!retried(currentNumber()))
            return -1;
        fileOsRetryCounts[row][attempt - 1]++;
        fileOsRetryCounts[row][FILEOS_RETRY_TRIES] = osGetLastError();
        if (attempt == FILEOS_RETRY_TRIES)
            return -1;
        waitLongMicroseconds(retryWaits[attempt - 1]);
    }
}

// withRetries on the handle's record, looked up again on every try: a try
// finds a handle that is no longer open failed.
template <typename Call> int64_t withRetriesOn(int handle, int row, bool (*retried)(int), Call call)
{
    return withRetries(row, retried, [&]() -> int64_t {
        HandleRecord* record = recordOf(handle);
        return record ? call(*record) : -1;
    });
}

// Brings the system's pointer to the handle's logical position.
bool placePointer(HandleRecord* record)
{
    OsFileRecord* file = record->file;
    if (file->osPosition == record->position)
        return true;
    int64_t at = osSeekFile(file->fd, record->position, 0);
    if (at < 0) {
        file->osPosition = -1;
        return false;
    }
    file->osPosition = at;
    return true;
}

// Runs call on the open handle's record and answers what it answers; a handle
// that is not open answers -1. A success (an answer of 0 or more) puts the
// caller's last error back, so the system calls inside leave no trace.
template <typename Call> auto onOpenHandle(int handle, Call call)
{
    using Result = decltype(call(*handleTable[handle]));
    int entryError = osGetLastError();
    HandleRecord* record = recordOf(handle);
    if (!record)
        return Result(-1);
    Result result = call(*record);
    if (result >= 0)
        osSetLastError(entryError);
    return result;
}

}  // namespace

int32_t fileOsRetryCounts[FILEOS_RETRY_ROWS][FILEOS_RETRY_TRIES + 1];
int64_t fileOsLockPasses;
void (*fileOsChangeHook)(int fd, int64_t offset, const void* bytes, int64_t count);
bool (*fileOsWriteFails)(int fd);

// Whether the write about to go to fd fails by fileOsWriteFails; the last
// error is then the disk's.
static bool writeFailed(int fd)
{
    if (!fileOsWriteFails || !fileOsWriteFails(fd))
        return false;
    osSetLastError(OS_ERROR_IO_DEVICE);
    return true;
}

// ---- handles -------------------------------------------------------------------

static int adoptDescriptor(int fd, int access, bool plainName, int entryError);

int fileOsOpen(const char* path, int access, int createMode)
{
    int entryError = osGetLastError();
    if (access < 0 || access > 2) {
        fileOsSetError(ERR_BAD_ACCESS);
        return -1;
    }
    if (createMode < OFW_EXISTING || createMode > OFW_OWN) {
        fileOsSetError(ERR_BAD_CREATE_MODE);
        return -1;
    }
    ZV_ASSERT(access != 0 || (createMode != OFW_NEW && createMode != OFW_REPLACE && createMode != OFW_USE));
    int osAccess = access == 0 ? OS_ACCESS_READ : OS_ACCESS_READ_WRITE;
    int64_t fd = withRetries(FILEOS_OPEN, isRetried, [&] { return int64_t{osOpenFile(path, osAccess, createMode)}; });
    if (fd < 0)
        return -1;
    return adoptDescriptor(static_cast<int>(fd), access, fileOsIsPlainName(path), entryError);
}

int fileOsAdopt(int fd, int access)
{
    return adoptDescriptor(fd, access, true, osGetLastError());
}

// A handle for the descriptor fd (closed on failure): a disk file when
// plainName and fd is no character device.
static int adoptDescriptor(int fd, int access, bool plainName, int entryError)
{
    int device = osIsCharacterDevice(fd);
    uint64_t lastWrite = 0;
    int diskFile = plainName && device == 0;
    if (device < 0 || (diskFile && osGetFileTime(fd, &lastWrite) != 0)) {
        int reason = osGetLastError();
        osCloseFile(fd);
        osSetLastError(reason);
        return -1;
    }
    int handle = takeHandle();
    auto* file = static_cast<OsFileRecord*>(ZV_CALLOC(1, sizeof(OsFileRecord)));
    auto* record = handle ? static_cast<HandleRecord*>(ZV_CALLOC(1, sizeof(HandleRecord))) : nullptr;
    if (!handle || !file || !record) {
        ZV_FREE(file);
        ZV_FREE(record);
        osCloseFile(fd);
        fileOsSetError(handle ? ERR_OUT_OF_MEMORY : ERR_NO_FREE_HANDLE);
        return -1;
    }
    file->fd = fd;
    file->briefFd = -1;
    file->diskFile = diskFile;
    file->readOnly = access == 0;
    file->lastWrite = lastWrite;
    file->next = osFiles;
    osFiles = file;
    record->file = file;
    handleTable[handle] = record;
    osSetLastError(entryError);
    return handle;
}

int fileOsClose(int handle)
{
    int entryError = osGetLastError();
    HandleRecord* record = recordOf(handle);
    if (!record)
        return -1;
    // Oldest first: the list holds the newest at its head.
    for (;;) {
        locktracking* oldest = nullptr;
        for (locktracking* lock = record->file->locks; lock; lock = lock->next)
            if (lock->owner == record)
                oldest = lock;
        if (!oldest)
            break;
        if (fileOsUnlock(handle, oldest->offset, oldest->len) != 0)
            return -1;
        if (handleTable[handle] != record)   // closed by an event handler meanwhile
            return 0;
    }
    OsFileRecord* file = record->file;
    // Linux gives the descriptor up whatever close answers, so the close is
    // never tried again (that could close a descriptor opened meanwhile), and
    // the handle goes with it.
    if (file->briefFd >= 0)
        osCloseFile(file->briefFd);
    int rc = osCloseFile(file->fd);
    if (rc != 0) {
        int code = osGetLastError();
        if (isRetried(numberOfCode(code))) {
            fileOsRetryCounts[FILEOS_CLOSE][0]++;
            fileOsRetryCounts[FILEOS_CLOSE][FILEOS_RETRY_TRIES] = code;
        }
    }
    handleTable[handle] = nullptr;
    unlinkFileRecord(file);
    if (file->spareLock)
        ZV_FREE(file->spareLock);
    ZV_FREE(file);
    ZV_FREE(record);
    if (rc != 0)
        return -1;
    osSetLastError(entryError);
    return 0;
}

// One read or write at the handle's position, which it advances: a disk
// file away from the system's pointer goes through atOffset (one call
// instead of a seek and a transfer), anything else through the pointer with
// atPointer. Answers the bytes moved, or -1.
template <typename AtOffset, typename AtPointer>
static int64_t transfer(HandleRecord* record, AtOffset atOffset, AtPointer atPointer)
{
    if (record->file->diskFile && record->file->osPosition != record->position) {
        int64_t moved = atOffset(record->position);
        if (moved < 0)
            return -1;
        record->position += moved;
        return moved;
    }
    if (!placePointer(record))
        return -1;
    int64_t moved = atPointer();
    if (moved < 0) {
        record->file->osPosition = -1;
        return -1;
    }
    record->file->osPosition += moved;
    record->position += moved;
    return moved;
}

int64_t fileOsRead(int handle, void* buffer, int64_t count)
{
    return onOpenHandle(handle, [&](HandleRecord&) {
        return withRetriesOn(handle, FILEOS_READ, isRetried, [&](HandleRecord& record) {
            int fd = record.file->fd;
            return transfer(&record, [&](int64_t offset) { return osReadFileAt(fd, buffer, count, offset); },
                            [&]() { return osReadFile(fd, buffer, count); });
        });
    });
}

int64_t fileOsWrite(int handle, const void* bytes, int64_t count)
{
    return onOpenHandle(handle, [&](HandleRecord& first) -> int64_t {
        // No try can change the access the handle was opened with.
        if (first.file->readOnly) {
            osSetLastError(OS_ERROR_ACCESS_DENIED);
            return -1;
        }
        return withRetriesOn(handle, FILEOS_WRITE, isRetried, [&](HandleRecord& record) {
            if (fileOsChangeHook)
                fileOsChangeHook(record.file->fd, record.position, bytes, count);
            int fd = record.file->fd;
            if (writeFailed(fd))
                return int64_t{-1};
            return transfer(&record, [&](int64_t offset) { return osWriteFileAt(fd, bytes, count, offset); },
                            [&]() { return osWriteFile(fd, bytes, count); });
        });
    });
}

int64_t fileOsSeek(int handle, int64_t offset, int origin)
{
    return onOpenHandle(handle, [&](HandleRecord& record) -> int64_t {
        if (origin == 0 || origin == 1) {
            int64_t base = origin == 1 ? record.position : 0;
            if ((offset < 0 && base + offset < 0) || (offset > 0 && base > INT64_MAX - offset)) {
                fileOsSetError(ERR_BAD_SEEK);
                return -1;
            }
            return record.position = base + offset;
        }
        if (origin != 2) {
            fileOsSetError(ERR_BAD_SEEK);
            return -1;
        }
        return withRetriesOn(handle, FILEOS_SEEK, isRetried, [&](HandleRecord& now) -> int64_t {
            int64_t result = osSeekFile(now.file->fd, offset, 2);
            if (result < 0) {
                now.file->osPosition = -1;
                return -1;
            }
            now.file->osPosition = now.position = result;
            return result;
        });
    });
}

int64_t fileOsRewind(int handle)
{
    return fileOsSeek(handle, 0, 0);
}

int64_t fileOsLength(int handle)
{
    return onOpenHandle(handle, [](HandleRecord& record) { return osFileSize(record.file->fd); });
}

int64_t fileOsSeekTextEnd(int handle)
{
    int64_t end = fileOsLength(handle);
    if (end < 0)
        return -1;
    uint8_t block[512];
    while (end > 0) {
        int64_t piece = std::min<int64_t>(end, sizeof block);
        int64_t from = end - piece;
        if (fileOsSeek(handle, from, 0) != from || fileOsRead(handle, block, piece) != piece)
            return -1;
        int64_t kept = piece;
        while (kept > 0 && (block[kept - 1] == 0x00 || block[kept - 1] == 0x1A))
            kept--;
        end = from + kept;
        if (kept > 0)
            break;
    }
    return fileOsSeek(handle, end, 0);
}

int fileOsGetChangeMark(int handle, OsChangeMark* mark)
{
    return onOpenHandle(handle, [mark](HandleRecord& record) { return osGetChangeMark(record.file->fd, mark); });
}

int fileOsLinkCount(int handle)
{
    return onOpenHandle(handle, [](HandleRecord& record) { return osFileLinkCount(record.file->fd); });
}

int fileOsIdentity(int handle, uint64_t* device, uint64_t* inode)
{
    return onOpenHandle(handle, [&](HandleRecord& record) { return osFileIdentity(record.file->fd, device, inode); });
}

int fileOsIsLinked(int handle)
{
    return onOpenHandle(handle, [](HandleRecord& record) {
        int links = osFileLinkCount(record.file->fd);
        return links < 0 ? -1 : links > 0 ? 1 : 0;
    });
}

int fileOsKeepOwnershipOfFile(int handle, int oldHandle)
{
    HandleRecord* old = recordOf(oldHandle);
    if (!old)
        return -1;
    int oldFd = old->file->fd;
    return onOpenHandle(handle, [&](HandleRecord& record) { return osKeepOwnershipOfFile(record.file->fd, oldFd); });
}

int fileOsIsOwnFile(int handle)
{
    return onOpenHandle(handle, [](HandleRecord& record) { return osFileIsOwn(record.file->fd); });
}

int fileOsKeepOwnership(int handle, const char* oldPath)
{
    return onOpenHandle(handle, [&](HandleRecord& record) { return osKeepOwnershipOn(record.file->fd, oldPath); });
}

int fileOsTruncate(int handle)
{
    return onOpenHandle(handle, [](HandleRecord& record) {
        if (osTruncateFile(record.file->fd, 0) != 0)
            return -1;
        record.position = 0;
        return 0;
    });
}

int fileOsSetLength(int handle, int64_t length)
{
    return onOpenHandle(handle, [&](HandleRecord& record) {
        if (length < 0) {
            fileOsSetError(ERR_BAD_SEEK);
            return -1;
        }
        return osTruncateFile(record.file->fd, length) != 0 ? -1 : 0;
    });
}

// The handle's disk file mapped by map (one of the system's two ways).
static uint8_t* mapDiskFile(int handle, int64_t length, uint8_t* (*map)(int fd, int64_t length))
{
    int entryError = osGetLastError();
    HandleRecord* record = recordOf(handle);
    if (!record)
        return nullptr;
    if (!record->file->diskFile || record->file->readOnly || length <= 0) {
        osSetLastError(OS_ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    uint8_t* view = map(record->file->fd, length);
    if (view)
        osSetLastError(entryError);
    return view;
}

uint8_t* fileOsMap(int handle, int64_t length) { return mapDiskFile(handle, length, osMapFile); }

uint8_t* fileOsMapInPlace(int handle, int64_t length) { return mapDiskFile(handle, length, osMapFileInPlace); }

const uint8_t* fileOsMapToRead(int handle, int64_t length)
{
    int entryError = osGetLastError();
    HandleRecord* record = recordOf(handle);
    if (!record)
        return nullptr;
    if (!record->file->diskFile || length <= 0) {
        osSetLastError(OS_ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const uint8_t* view = osMapFileToRead(record->file->fd, length);
    if (view)
        osSetLastError(entryError);
    return view;
}

void fileOsUnmap(const uint8_t* view, int64_t length) { osUnmapFile(view, length); }

bool fileOsStore(int handle, uint8_t* view, int64_t offset, const void* bytes, int64_t count)
{
    if (fileOsChangeHook)
        if (HandleRecord* record = recordOf(handle))
            fileOsChangeHook(record->file->fd, offset, bytes, count);
    return fileOsOnMapping(view + offset, count, [&] {
        memcpy(view + offset, bytes, static_cast<size_t>(count));
        std::atomic_signal_fence(std::memory_order_seq_cst);
    });
}

// Whether the system maps the first bytes of handle's file for reading,
// which it does only where every process reaches the file through this
// machine's page cache. The last error stays as it was.
static bool mapsForAll(int handle, int64_t bytes)
{
    int saved = fileOsGetError();
    const uint8_t* view = fileOsMapToRead(handle, bytes);
    fileOsUnmap(view, bytes);
    fileOsSetError(saved);
    return view != nullptr;
}

bool headerViewReady(HeaderView* header, int handle, int64_t bytes, int way)
{
    if (header->view && header->handle != handle)
        headerViewDrop(header);
    if (!header->view && !header->refused) {
        int saved = fileOsGetError();
        bool mapped = true;
        if (way == HEADERVIEW_SEEN_BY_ALL) {
            mapped = mapsForAll(handle, bytes);
            header->seenByAll = mapped ? 1 : -1;
        }
        header->view = mapped ? fileOsMapInPlace(handle, bytes) : nullptr;
        header->bytes = bytes;
        header->handle = handle;
        header->refused = !header->view;
        fileOsSetError(saved);
    }
    return header->view != nullptr;
}

// The file was found cut short under the view: it goes, for good.
static bool headerViewLost(HeaderView* header)
{
    headerViewDrop(header);
    header->refused = true;
    return false;
}

bool headerViewLoad64(HeaderView* header, int64_t offset, uint64_t* value)
{
    if (!header->view)
        return false;
    const auto* word = reinterpret_cast<const uint64_t*>(header->view + offset);
    if (!fileOsOnMapping(header->view + offset, sizeof *word, [&] { *value = __atomic_load_n(word, __ATOMIC_ACQUIRE); }))
        return headerViewLost(header);
    return true;
}

bool headerViewRead(HeaderView* header, int64_t offset, void* bytes, int64_t count)
{
    if (!header->view)
        return false;
    if (!fileOsOnMapping(header->view + offset, count, [&] { memcpy(bytes, header->view + offset, static_cast<size_t>(count)); }))
        return headerViewLost(header);
    return true;
}

bool headerViewStore(HeaderView* header, int64_t offset, const void* bytes, int64_t count)
{
    if (!header->view)
        return false;
    if (!fileOsStore(header->handle, header->view, offset, bytes, count))
        return headerViewLost(header);
    return true;
}

bool headerViewSeenByAll(HeaderView* header)
{
    if (!header->view)
        return false;
    if (header->seenByAll == 0)
        header->seenByAll = mapsForAll(header->handle, header->bytes) ? 1 : -1;
    return header->seenByAll > 0;
}

void headerViewDrop(HeaderView* header)
{
    fileOsUnmap(header->view, header->bytes);
    header->view = nullptr;
    header->bytes = 0;
    header->handle = 0;
    header->seenByAll = 0;
}

// A view grows in steps of this many bytes, and at least doubles.
#define READ_VIEW_STEP (16 * 1024 * 1024)

void readViewDrop(ReadView* view)
{
    if (view->view)
        fileOsUnmap(view->view, view->bytes);
    *view = ReadView{};
}

// The view is given up after a fault: the file was cut short under it.
static bool readViewLost(ReadView* view)
{
    int handle = view->handle;
    readViewDrop(view);
    view->handle = handle;
    return false;
}

bool readViewCopy(ReadView* view, int handle, int64_t offset, void* out, int64_t count)
{
    if (view->handle != handle) {
        readViewDrop(view);
        view->handle = handle;
        view->refused = fileOsIsDiskFile(handle) != 1;
    }
    if (view->refused || offset < 0 || count <= 0)
        return false;
    int64_t page = osMappingPageBytes();
    // The first byte of the page after the bytes' last one.
    int64_t probe = (offset + count + page - 1) / page * page;
    if (probe >= view->known) {
        int saved = osGetLastError();
        int64_t size = fileOsLength(handle);
        osSetLastError(saved);
        view->known = std::max<int64_t>(size, 0);
        if (probe >= view->known)
            return false;
    }
    if (probe >= view->bytes) {
        int64_t bytes = std::max((view->known + READ_VIEW_STEP - 1) / READ_VIEW_STEP * READ_VIEW_STEP, 2 * view->bytes);
        int64_t known = view->known;
        int saved = osGetLastError();
        readViewDrop(view);
        view->handle = handle;
        view->known = known;
        view->view = fileOsMapToRead(handle, bytes);
        osSetLastError(saved);
        if (!view->view) {
            view->refused = true;
            return false;
        }
        view->bytes = bytes;
    }
    const uint8_t* from = view->view + offset;
    const volatile uint8_t* after = view->view + probe;
    // The page after is touched before the copy, so that a file cut since
    // leaves out as it was, and again after it: while that page is still
    // the file's, no cut reached into the bytes while they were copied.
    if (!fileOsOnMapping(view->view + probe, 1, [&] { (void)*after; }))
        return readViewLost(view);
    bool whole = fileOsOnMapping(from, probe + 1 - offset, [&] {
        memcpy(out, from, static_cast<size_t>(count));
        std::atomic_signal_fence(std::memory_order_seq_cst);
        (void)*after;
    });
    if (!whole)
        return readViewLost(view);
    return true;
}

int readViewHolds(ReadView* view, int handle, int64_t offset, const void* bytes, int64_t count)
{
    if (view->handle != handle) {
        readViewDrop(view);
        view->handle = handle;
        view->refused = fileOsIsDiskFile(handle) != 1;
    }
    if (view->refused || offset < 0 || count <= 0)
        return -1;
    if (offset + count > view->bytes) {
        int64_t need = offset + count;
        int64_t mapped = std::max((need + READ_VIEW_STEP - 1) / READ_VIEW_STEP * READ_VIEW_STEP, 2 * view->bytes);
        int64_t known = view->known;
        int saved = osGetLastError();
        readViewDrop(view);
        view->handle = handle;
        view->known = known;
        view->view = fileOsMapToRead(handle, mapped);
        osSetLastError(saved);
        if (!view->view) {
            view->refused = true;
            return -1;
        }
        view->bytes = mapped;
    }
    const uint8_t* at = view->view + offset;
    bool same = false;
    if (!fileOsOnMapping(at, count, [&] { same = memcmp(at, bytes, static_cast<size_t>(count)) == 0; })) {
        readViewLost(view);
        return 0;
    }
    return same ? 1 : 0;
}

int64_t fileOsAppend(int handle, const void* bytes, int64_t count, int64_t expectedEnd)
{
    return onOpenHandle(handle, [&](HandleRecord& first) -> int64_t {
        if (first.file->readOnly) {
            osSetLastError(OS_ERROR_ACCESS_DENIED);
            return -1;
        }
        // A try that fails has written nothing, so it may be made again.
        return withRetriesOn(handle, FILEOS_WRITE, isRetried, [&](HandleRecord& record) {
            if (fileOsChangeHook)
                fileOsChangeHook(record.file->fd, expectedEnd, bytes, count);
            if (writeFailed(record.file->fd))
                return int64_t{-1};
            return osAppendFile(record.file->fd, bytes, count);
        });
    });
}

namespace {

// The descriptor a lock is taken through: the file's second open for a
// brief lock where it has one.
int lockDescriptor(const OsFileRecord* file, bool brief)
{
    return brief && file->briefFd >= 0 ? file->briefFd : file->fd;
}

// The tries of one pass: only a handle the system calls invalid is tried
// again. 0 on success.
int lockPass(int handle, uint64_t offset, uint64_t length, bool brief)
{
    return static_cast<int>(withRetriesOn(handle, FILEOS_LOCK, isRetriedInLockPass, [&](HandleRecord& record) {
        return int64_t{osLockFile(lockDescriptor(record.file, brief), offset, length)};
    }));
}

// The pause between two passes, interval microseconds long: the system
// hands the range over the moment another process gives it up, and events
// are dispatched between waits of at most LOCK_WAIT_SLICE. 1 when the lock
// was taken, 0 when not, -1 when the handle went away meanwhile.
int pauseBetweenPasses(int handle, uint64_t offset, uint64_t length, int32_t interval, bool brief)
{
    for (int32_t waited = 0; waited < interval; waited += LOCK_WAIT_SLICE) {
        HandleRecord* record = recordOf(handle);
        if (!record)
            return -1;
        int32_t slice = std::min(LOCK_WAIT_SLICE, interval - waited);
        if (osLockFileWaiting(lockDescriptor(record->file, brief), offset, length, slice) == 0)
            return 1;
        serveEventsAfterWait();
    }
    return 0;
}

}  // namespace

// A lock record no longer in use: kept as the file's spare, or freed.
static void keepLockRecord(OsFileRecord* file, locktracking* lock)
{
    if (file && !file->spareLock)
        file->spareLock = lock;
    else
        ZV_FREE(lock);
}

static int lockRange(int handle, uint64_t offset, uint64_t length, int seconds, int triesPerSecond, bool brief)
{
    ZV_ASSERT(BETWEEN(1, 100, triesPerSecond) && seconds >= 0 && length != 0);
    int entryError = osGetLastError();
    HandleRecord* record = recordOf(handle);
    if (!record)
        return -1;
    for (locktracking* lock = record->file->locks; lock; lock = lock->next)
        if (overlaps(offset, length, lock)) {
            fileOsSetError(ERR_OVERLAPPING_LOCK);
            return -1;
        }
    if (brief && record->file->briefFd == -1 && record->file->diskFile) {
        int saved = osGetLastError();
        int twin = osReopenForLocks(record->file->fd);
        record->file->briefFd = twin >= 0 ? twin : -2;
        osSetLastError(saved);
    }
    // The lock's record is made first, so that the moment the range is taken
    // (often handed over by another process) the lock is ready to go on.
    locktracking* lock = record->file->spareLock;
    record->file->spareLock = nullptr;
    if (!lock)
        lock = static_cast<locktracking*>(ZV_MALLOC(sizeof(locktracking)));
    if (!lock) {
        fileOsSetError(ERR_OUT_OF_MEMORY);
        return -1;
    }
    int32_t interval = 1000000 / triesPerSecond;
    int64_t passes = static_cast<int64_t>(seconds) * triesPerSecond + 1;
    bool locked = false;
    for (int64_t pass = 1; pass <= passes && !locked; pass++) {
        fileOsLockPasses++;
        if (lockPass(handle, offset, length, brief) == 0) {
            locked = true;
        } else if (pass < passes) {
            int reason = osGetLastError();
            int paused = pauseBetweenPasses(handle, offset, length, interval, brief);
            if (paused < 0)
                break;
            locked = paused == 1;
            if (!locked)
                osSetLastError(reason);
        }
    }
    // The handle may have been closed and taken again while the passes waited.
    record = handleTable[handle];
    if (!locked) {
        keepLockRecord(record ? record->file : nullptr, lock);
        return -1;
    }
    brief = brief && record->file->briefFd >= 0;
    *lock = {record, offset, length, record->file->locks, brief};
    record->file->locks = lock;
    if (brief)
        record->file->briefLocks++;
    osSetLastError(entryError);
    return 0;
}

int fileOsLock(int handle, uint64_t offset, uint64_t length, int seconds, int triesPerSecond)
{
    return lockRange(handle, offset, length, seconds, triesPerSecond, false);
}

int fileOsLockBrief(int handle, uint64_t offset, uint64_t length, int seconds, int triesPerSecond)
{
    return lockRange(handle, offset, length, seconds, triesPerSecond, true);
}

int fileOsUnlock(int handle, uint64_t offset, uint64_t length)
{
    return onOpenHandle(handle, [&](HandleRecord& record) {
        locktracking** link = &record.file->locks;
        while (*link && !overlaps(offset, length, *link))
            link = &(*link)->next;
        if (!*link) {
            fileOsSetError(ERR_NOT_LOCKED);
            return -1;
        }
        locktracking* lock = *link;
        *link = lock->next;
        bool brief = lock->brief;
        if (brief)
            record.file->briefLocks--;
        // The range goes back first: another process may be waiting for it.
        // The last brief lock goes with everything held through its open.
        int64_t rc = withRetriesOn(handle, FILEOS_UNLOCK, isRetried, [&](HandleRecord& now) {
            if (!brief)
                return int64_t{osUnlockFile(now.file->fd, offset, length)};
            int fd = lockDescriptor(now.file, true);
            return int64_t{now.file->briefLocks == 0 ? osUnlockAll(fd) : osUnlockFile(fd, offset, length)};
        });
        keepLockRecord(record.file, lock);
        return rc != 0 ? -1 : 0;
    });
}

bool fileOsHoldsLock(int handle, uint64_t offset, uint64_t length)
{
    HandleRecord* record = recordOf(handle);
    if (!record)
        return false;
    for (const locktracking* lock = record->file->locks; lock; lock = lock->next)
        if (lock->owner == record && overlaps(offset, length, lock))
            return true;
    return false;
}

int fileOsRangeLockedElsewhere(int handle, uint64_t offset, uint64_t length)
{
    return onOpenHandle(handle, [&](HandleRecord& record) {
        int elsewhere = osRangeLockedElsewhere(record.file->fd, offset, length);
        // The brief locks of this open are taken through its twin descriptor.
        if (elsewhere == 1 && record.file->briefFd >= 0 && record.file->briefLocks > 0
            && osRangeLockedElsewhere(record.file->briefFd, offset, length) == 0)
            return 0;
        return elsewhere;
    });
}

int fileOsIsDiskFile(int handle)
{
    HandleRecord* record = recordOf(handle);
    return record ? record->file->diskFile : -1;
}

int fileOsCheckHandle(int handle)
{
    return recordOf(handle) ? 0 : -1;
}

int fileOsGetFileTime(int handle, uint64_t* lastWrite)
{
    HandleRecord* record = recordOf(handle);
    if (!record)
        return -1;
    *lastWrite = record->file->lastWrite;
    return 0;
}

int fileOsSetFileTime(const char* path, uint64_t lastWrite)
{
    int entryError = osGetLastError();
    int handle = fileOsOpen(path, 1, OFW_EXISTING);
    if (handle < 0)
        return -1;
    bool set = osSetFileTime(handleTable[handle]->file->fd, lastWrite) == 0;
    int reason = osGetLastError();
    bool closed = fileOsClose(handle) == 0;
    if (!set)
        osSetLastError(reason);
    if (!set || !closed)
        return -1;
    osSetLastError(entryError);
    return 0;
}

int fileOsSetupComPort(int handle, int queueSize, int baudRate, char parity, int dataBits, int stopBits)
{
    return onOpenHandle(handle, [&](HandleRecord& record) {
        return osSetupComPort(record.file->fd, queueSize, baudRate, parity, dataBits, stopBits) != 0 ? -1 : 0;
    });
}

// ---- named files ---------------------------------------------------------------

// Puts the last error back after a success.
static int keepingError(int entryError, int rc)
{
    if (rc == 0)
        osSetLastError(entryError);
    return rc == 0 ? 0 : -1;
}

int fileOsDelete(const char* path)
{
    int entryError = osGetLastError();
    if (fileOsChangeHook)
        fileOsChangeHook(-1, 0, nullptr, 0);
    return keepingError(entryError, osDeleteFile(path));
}

int fileOsRename(const char* from, const char* to, int replace)
{
    int entryError = osGetLastError();
    if (fileOsChangeHook)
        fileOsChangeHook(-1, 0, nullptr, 0);
    return keepingError(entryError, osRenameFile(from, to, replace == 1));
}

int fileOsMakeDirectory(const char* path)
{
    int entryError = osGetLastError();
    return keepingError(entryError, osMakeDirectory(path));
}

int fileOsRemoveDirectory(const char* path)
{
    int entryError = osGetLastError();
    return keepingError(entryError, osRemoveDirectory(path));
}

int fileOsGetAttributes(const char* path, uint32_t* attributes)
{
    int entryError = osGetLastError();
    return keepingError(entryError, osGetFileAttributes(path, attributes));
}

int fileOsSetAttributes(const char* path, uint32_t attributes)
{
    int entryError = osGetLastError();
    return keepingError(entryError, osSetFileAttributes(path, attributes));
}

int fileOsIsDirectory(const char* path)
{
    int entryError = osGetLastError();
    uint32_t attributes;
    if (osGetFileAttributes(path, &attributes) != 0)
        return -1;
    osSetLastError(entryError);
    return (attributes & OS_ATTRIBUTE_DIRECTORY) ? 1 : 0;
}

int fileOsFreeSpace(const char* path, double* freeBytes)
{
    int entryError = osGetLastError();
    if (strlen(path) >= FILEOS_MAX_PATH) {
        fileOsSetError(ERR_NAME_TOO_LONG);
        return -1;
    }
    if (osFreeSpace(path, freeBytes) != 0) {
        // A name of a file still to be made: its folder answers.
        char folder[FILEOS_MAX_PATH];
        const char* slash = strrchr(path, '/');
        size_t n = slash ? static_cast<size_t>(slash - path) + 1 : 0;
        if (n == 0)
            return -1;
        memcpy(folder, path, n);
        folder[n] = 0;
        if (osFreeSpace(folder, freeBytes) != 0)
            return -1;
    }
    osSetLastError(entryError);
    return 0;
}

// ---- directory listings -----------------------------------------------------

namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

bool hasWildcard(const char* name) { return strpbrk(name, "*?") != nullptr; }

// The name itself when it fits 8.3 (a name that begins with "." has no
// extension).
void shortNameOf(const char* name, char* out, size_t size)
{
    const char* dot = name[0] == '.' ? nullptr : strrchr(name, '.');
    size_t stem = dot ? static_cast<size_t>(dot - name) : strlen(name);
    size_t extension = dot ? strlen(dot + 1) : 0;
    size_t length = strlen(name);
    if (stem <= 8 && extension <= 3 && length < size)
        memcpy(out, name, length + 1);
    else
        out[0] = 0;
}

void fillEntry(fileOsDirEntry* entry, const OsFindData& data)
{
    memset(entry, 0, sizeof *entry);
    snprintf(entry->name, sizeof entry->name, "%s", data.name);
    shortNameOf(data.name, entry->shortName, sizeof entry->shortName);
    entry->size = static_cast<int64_t>(data.size);
    osLocalTimeOfFileTime(data.lastWrite, &entry->year, &entry->month, &entry->day, &entry->hour, &entry->minute);
    entry->readOnly = (data.attributes & OS_ATTRIBUTE_READONLY) ? 1 : 0;
    entry->kind = ((data.attributes & OS_ATTRIBUTE_DIRECTORY) ? FILEOS_DIRECTORY : 0) |
                  ((data.attributes & OS_ATTRIBUTE_ARCHIVE) ? FILEOS_ARCHIVE : 0);
}

bool keptByKind(const OsFindData& data, int kind)
{
    bool directory = data.attributes & OS_ATTRIBUTE_DIRECTORY;
    return kind == 1 ? !directory : kind == 2 ? directory : true;
}

// Name order without regard to case; names equal so are ordered by bytes.
int compareEntries(const void* a, const void* b)
{
    const char* x = static_cast<const fileOsDirEntry*>(a)->name;
    const char* y = static_cast<const fileOsDirEntry*>(b)->name;
    for (size_t i = 0;; i++) {
        int d = asciiUpper(x[i]) - asciiUpper(y[i]);
        if (d != 0 || !x[i])
            return d != 0 ? d : strcmp(x, y);
    }
}

// A growing array of entries.
struct EntryList {
    fileOsDirEntry* entries = nullptr;
    int count = 0;
    int room = 0;

    bool add(const OsFindData& data)
    {
        if (count == room) {
            int more = room ? room * 2 : 16;
            void* grown = ZV_REALLOC(entries, static_cast<size_t>(more) * sizeof(fileOsDirEntry));
            if (!grown)
                return false;
            entries = static_cast<fileOsDirEntry*>(grown);
            room = more;
        }
        fillEntry(&entries[count++], data);
        return true;
    }
};

int failListing(EntryList* list, int number)
{
    ZV_FREE(list->entries);
    if (number)
        fileOsSetError(number);
    return -1;
}

}  // namespace

int fileOsListDirectory(const char* pattern, int kind, fileOsDirEntry** entries, int* count)
{
    *entries = nullptr;
    *count = 0;
    size_t length = strlen(pattern);
    if (length >= FILEOS_MAX_PATH) {
        fileOsSetError(ERR_NAME_TOO_LONG);
        return -1;
    }
    const char* name = fileOsBaseName(pattern);
    EntryList list;
    OsFindData data;
    // A name that ends in "." means the name without an extension, which
    // only the matcher knows: it is looked for as a pattern is.
    // ("." and ".." name folders themselves).
    size_t nameLength = strlen(name);
    bool extensionless = nameLength > 0 && name[nameLength - 1] == '.' && strspn(name, ".") != nameLength;
    if (!hasWildcard(name) && !extensionless) {
        if (osFindFile(pattern, &data) != 0)
            return -1;
        bool dots = nameLength > 0 && strspn(name, ".") == nameLength;
        if ((!dots && !fileOsMatchName(name, data.name)) || !keptByKind(data, kind))
            return failListing(&list, ERR_FILE_NOT_FOUND);
        if (!list.add(data))
            return failListing(&list, ERR_OUT_OF_MEMORY);
    } else {
        char folder[FILEOS_MAX_PATH];
        size_t n = static_cast<size_t>(name - pattern);
        memcpy(folder, pattern, n);
        folder[n] = 0;
        OsDirectory* directory = osOpenDirectory(n ? folder : ".");
        if (!directory)
            return -1;
        int more;
        while ((more = osReadDirectory(directory, &data)) == 1)
            if (fileOsMatchName(name, data.name) && keptByKind(data, kind) && !list.add(data)) {
                osCloseDirectory(directory);
                return failListing(&list, ERR_OUT_OF_MEMORY);
            }
        int reason = osGetLastError();
        if (osCloseDirectory(directory) != 0 || more < 0)
            return failListing(&list, 0);
        if (list.count == 0)
            return failListing(&list, ERR_FILE_NOT_FOUND);
        // The end of the listing stays the last error.
        osSetLastError(reason);
        qsort(list.entries, static_cast<size_t>(list.count), sizeof(fileOsDirEntry), compareEntries);
    }
    *entries = list.entries;
    *count = list.count;
    return 0;
}

bool fileOsMatchName(const char* pattern, const char* name)
{
    size_t n = strlen(pattern);
    if (n > 0 && pattern[n - 1] == '.' && strchr(name, '.'))
        return false;
    return fileOsWildcardMatch(pattern, name);
}

bool fileOsWildcardMatch(const char* pattern, const char* name)
{
    // matches[j] tells whether pattern[j..] matches name[i..], for one i at
    // a time from the end of the name back to its start: one row per
    // character of the name, one cell per character of the pattern.
    size_t m = strlen(pattern), n = strlen(name);
    bool small[2][FILEOS_MAX_PATH + 1];
    bool* rows = small[0];
    if (m + 1 > FILEOS_MAX_PATH + 1) {
        rows = static_cast<bool*>(ZV_MALLOC(2 * (m + 1) * sizeof(bool)));
        ZV_ASSERT(rows && "wildcard rows");
    }
    size_t stride = rows == small[0] ? FILEOS_MAX_PATH + 1 : m + 1;
    bool* current = rows;
    bool* after = rows + stride;
    // Where the name ends, only "*" and "." may be left of the pattern.
    current[m] = true;
    for (size_t j = m; j-- > 0;)
        current[j] = (pattern[j] == '*' || pattern[j] == '.') && current[j + 1];
    for (size_t i = n; i-- > 0;) {
        bool* swap = after;
        after = current;
        current = swap;
        current[m] = false;
        for (size_t j = m; j-- > 0;) {
            char p = pattern[j];
            if (p == '*')
                current[j] = current[j + 1] || after[j];
            else if (p == '?')
                current[j] = after[j + 1];
            else
                current[j] = asciiUpper(p) == asciiUpper(name[i]) && after[j + 1];
        }
    }
    bool result = current[0];
    if (rows != small[0])
        ZV_FREE(rows);
    return result;
}

// ---- paths -------------------------------------------------------------------

int getCurrentWorkingDirectory(char* buffer, int size)
{
    char folder[4096];
    if (osGetCurrentDirectory(folder, sizeof folder) < 0)
        return -1;
    return fileOsDirSeparate(folder, buffer, size);
}

int fileOsRootPath(const char* path, char* out, int size)
{
    if (path[0] && path[1] == ':') {
        if (size <= 2) {
            fileOsSetError(ERR_NAME_TOO_LONG);
            return -1;
        }
        snprintf(out, static_cast<size_t>(size), "%c:", path[0]);
        return 0;
    }
    if (isSeparator(path[0]) && isSeparator(path[1])) {
        char rest[FILEOS_MAX_PATH];
        return fileOsSplitUncPath(path, out, rest, size < FILEOS_MAX_PATH ? size : FILEOS_MAX_PATH);
    }
    char full[FILEOS_MAX_PATH];
    if (fileOsFullPath(path, full, sizeof full) != 0)
        return -1;
    if (size < 2) {
        fileOsSetError(ERR_NAME_TOO_LONG);
        return -1;
    }
    strcpy(out, "/");
    return 0;
}

int fileOsSplitUncPath(const char* path, char* share, char* rest, int size)
{
    size_t length = strlen(path);
    if (length >= static_cast<size_t>(size)) {
        fileOsSetError(ERR_NAME_TOO_LONG);
        return -1;
    }
    if (length <= 3 || !isSeparator(path[0]) || !isSeparator(path[1])) {
        fileOsSetError(ERR_NOT_NETWORK_PATH);
        return -1;
    }
    size_t server = 2;
    while (path[server] && !isSeparator(path[server]))
        server++;
    if (server == 2 || !path[server] || !path[server + 1] || isSeparator(path[server + 1])) {
        fileOsSetError(ERR_NOT_NETWORK_PATH);
        return -1;
    }
    size_t end = server + 1;
    while (path[end] && !isSeparator(path[end]))
        end++;
    memcpy(share, path, end);
    share[end] = 0;
    if (path[end])
        strcpy(rest, path + end);
    else
        snprintf(rest, 2, "%c", path[0]);
    return 0;
}

int fileOsDirSeparate(const char* path, char* out, int size)
{
    size_t n = strlen(path);
    bool separated = n > 0 && isSeparator(path[n - 1]);
    if (n + (separated ? 1 : 2) > static_cast<size_t>(size)) {
        fileOsSetError(ERR_NAME_TOO_LONG);
        return -1;
    }
    memmove(out, path, n);
    if (!separated)
        out[n++] = '/';
    out[n] = 0;
    return 0;
}

const char* fileOsBaseName(const char* path)
{
    const char* base = path;
    for (const char* p = path; *p; p++)
        if (isSeparator(*p))
            base = p + 1;
    return base;
}

bool fileOsIsRootedPath(const char* path)
{
    if (path[0] == '/')
        return true;
    if (isSeparator(path[0]) && isSeparator(path[1]))
        return true;
    return ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) && path[1] == ':';
}

int fileOsIsPlainName(const char* name)
{
    size_t n = strlen(name);
    return n >= 4 && (name[3] == ':' || (n >= 5 && name[4] == ':')) ? 0 : 1;
}

int fileOsFullPath(const char* path, char* out, int size)
{
    char joined[2 * FILEOS_MAX_PATH];
    size_t n = 0;
    if (path[0] != '/' && path[0] != '\\') {
        if (osGetCurrentDirectory(joined, FILEOS_MAX_PATH) < 0)
            return -1;
        n = strlen(joined);
    }
    size_t length = strlen(path);
    if (n + length >= sizeof joined) {
        fileOsSetError(ERR_NAME_TOO_LONG);
        return -1;
    }
    memcpy(joined + n, path, length + 1);
    // Segment by segment: "." goes, ".." takes the segment before it along.
    size_t o = 0;
    const char* p = joined;
    char result[sizeof joined];
    while (*p) {
        while (*p == '/' || *p == '\\')
            p++;
        const char* end = p + strcspn(p, "/\\");
        size_t segment = static_cast<size_t>(end - p);
        if (segment == 1 && p[0] == '.') {
        } else if (segment == 2 && p[0] == '.' && p[1] == '.') {
            while (o > 0 && result[o - 1] != '/')
                o--;
            if (o > 0)
                o--;
        } else if (segment > 0) {
            result[o++] = '/';
            memcpy(result + o, p, segment);
            o += segment;
        }
        p = end;
    }
    bool trailing = length > 0 && (path[length - 1] == '/' || path[length - 1] == '\\');
    if (o == 0 || trailing)
        result[o++] = '/';
    if (o >= static_cast<size_t>(size)) {
        fileOsSetError(ERR_NAME_TOO_LONG);
        return -1;
    }
    memcpy(out, result, o);
    out[o] = 0;
    return 0;
}

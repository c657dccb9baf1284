// osfile.cpp - files, folders and error codes on Linux.
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <csignal>
#include <sys/syscall.h>
#include <pthread.h>
#include <poll.h>
#include <pwd.h>
#include <sched.h>
#include <stdio.h>
#include <string>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/uio.h>
#include <termios.h>
#include <unistd.h>

#include "core/platform/platform.h"

namespace {
struct ThreadLastError {
    int code = 0;
    int systemCode = 0;
    int rawCode = 0;
};
thread_local ThreadLastError lastError;
}  // namespace

int osGetLastError() { return lastError.code; }
void osSetLastError(int code) { lastError.code = code; }
int osGetSystemErrorCode() { return lastError.systemCode; }
void osSetSystemErrorCode(int code) { lastError.systemCode = code; }
int osGetRawErrorCode() { return lastError.rawCode; }
void osSetRawErrorCode(int code) { lastError.rawCode = code; }

int osErrorFromErrno(int err)
{
    switch (err) {
    case ENOENT: return OS_ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return OS_ERROR_PATH_NOT_FOUND;
    case EMFILE: case ENFILE: return OS_ERROR_TOO_MANY_OPEN_FILES;
    case EACCES: case EPERM: return OS_ERROR_ACCESS_DENIED;
    case EBADF: return OS_ERROR_INVALID_HANDLE;
    case ENOMEM: return OS_ERROR_NOT_ENOUGH_MEMORY;
    case EROFS: return OS_ERROR_WRITE_PROTECT;
    case EBUSY: return OS_ERROR_SHARING_VIOLATION;
    case EAGAIN: return OS_ERROR_LOCK_VIOLATION;
    case EEXIST: return OS_ERROR_FILE_EXISTS;
    case EINVAL: return OS_ERROR_INVALID_PARAMETER;
    // A file that may grow no further (a file-size limit) is full as a full disk is.
    case ENOSPC: case EFBIG: return OS_ERROR_DISK_FULL;
    case ENAMETOOLONG: return OS_ERROR_FILENAME_TOO_LONG;
    // The rest the error tables turn into 4320, each kept as its own code.
    case EDQUOT: return OS_ERROR_DISK_FULL;
    case EISDIR: return OS_ERROR_ACCESS_DENIED;
    case ETXTBSY: return OS_ERROR_SHARING_VIOLATION;
    case EXDEV: return OS_ERROR_NOT_SAME_DEVICE;
    case ENOLCK: return OS_ERROR_SHARING_BUFFER_EXCEEDED;
    case EOPNOTSUPP: case ENODEV: return OS_ERROR_NOT_SUPPORTED;
    case ENXIO: return OS_ERROR_DEV_NOT_EXIST;
    case ENETDOWN: case ENETUNREACH: case ENETRESET: case ECONNABORTED: case ECONNRESET: case ECONNREFUSED:
    case EHOSTDOWN: case EHOSTUNREACH: case ENOLINK: case ECOMM: case EREMOTEIO: case ENOTCONN:
        return OS_ERROR_UNEXP_NET_ERR;
    case ESTALE: return OS_ERROR_NETNAME_DELETED;
    case ENOSYS: return OS_ERROR_CALL_NOT_IMPLEMENTED;
    case ETIMEDOUT: return OS_ERROR_SEM_TIMEOUT;
    case ERANGE: return OS_ERROR_INSUFFICIENT_BUFFER;
    case ESPIPE: return OS_ERROR_SEEK_ON_DEVICE;
    case ENOTEMPTY: return OS_ERROR_DIR_NOT_EMPTY;
    case EOVERFLOW: return OS_ERROR_FILE_TOO_LARGE;
    case EINTR: case ECANCELED: return OS_ERROR_OPERATION_ABORTED;
    case EFAULT: return OS_ERROR_NOACCESS;
    case EIO: return OS_ERROR_IO_DEVICE;
    case EDEADLK: return OS_ERROR_POSSIBLE_DEADLOCK;
    case EMLINK: return OS_ERROR_TOO_MANY_LINKS;
    case EUCLEAN: case EBADMSG: return OS_ERROR_FILE_CORRUPT;
    case ELOOP: return OS_ERROR_CANT_RESOLVE_FILENAME;
    case ESRCH: case ECHILD: return OS_ERROR_INVALID_HANDLE;
    case ENOEXEC: return OS_ERROR_BAD_EXE_FORMAT;
    case E2BIG: return OS_ERROR_BAD_ENVIRONMENT;
    default: return OS_ERROR_GEN_FAILURE;
    }
}

// The texts the system gives its codes, for SYSERR$: the codes that
// osErrorFromErrno makes, which are all that the file layer keeps.
static const struct {
    int code;
    const char* text;
} osErrorMessages[] = {
    {0, "The operation completed successfully."},
    {OS_ERROR_FILE_NOT_FOUND, "The system cannot find the file specified."},
    {OS_ERROR_PATH_NOT_FOUND, "The system cannot find the path specified."},
    {OS_ERROR_TOO_MANY_OPEN_FILES, "The system cannot open the file."},
    {OS_ERROR_ACCESS_DENIED, "Access is denied."},
    {OS_ERROR_INVALID_HANDLE, "The handle is invalid."},
    {OS_ERROR_NOT_ENOUGH_MEMORY, "Not enough storage is available to process this command."},
    {OS_ERROR_NO_MORE_FILES, "There are no more files."},
    {OS_ERROR_WRITE_PROTECT, "The media is write protected."},
    {OS_ERROR_SHARING_VIOLATION, "The process cannot access the file because it is being used by another process."},
    {OS_ERROR_LOCK_VIOLATION,
     "The process cannot access the file because another process has locked a portion of the file."},
    {OS_ERROR_FILE_EXISTS, "The file exists."},
    {OS_ERROR_INVALID_PARAMETER, "The parameter is incorrect."},
    {OS_ERROR_DISK_FULL, "There is not enough space on the disk."},
    {OS_ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists."},
    {OS_ERROR_FILENAME_TOO_LONG, "The filename or extension is too long."},
    {OS_ERROR_BAD_ENVIRONMENT, "The environment is incorrect."},
    {OS_ERROR_NOT_SAME_DEVICE, "The system cannot move the file to a different disk drive."},
    {OS_ERROR_GEN_FAILURE, "A device attached to the system is not functioning."},
    {OS_ERROR_SHARING_BUFFER_EXCEEDED, "Too many files opened for sharing."},
    {OS_ERROR_NOT_SUPPORTED, "The request is not supported."},
    {OS_ERROR_DEV_NOT_EXIST, "The specified network resource or device is no longer available."},
    {OS_ERROR_UNEXP_NET_ERR, "An unexpected network error occurred."},
    {OS_ERROR_NETNAME_DELETED, "The specified network name is no longer available."},
    {OS_ERROR_CALL_NOT_IMPLEMENTED, "This function is not supported on this system."},
    {OS_ERROR_SEM_TIMEOUT, "The semaphore timeout period has expired."},
    {OS_ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small."},
    {OS_ERROR_SEEK_ON_DEVICE, "The file pointer cannot be set on the specified device or file."},
    {OS_ERROR_DIR_NOT_EMPTY, "The directory is not empty."},
    {OS_ERROR_BAD_EXE_FORMAT, "The file is not a valid application."},
    {OS_ERROR_FILE_TOO_LARGE, "The file size exceeds the limit allowed and cannot be saved."},
    {OS_ERROR_OPERATION_ABORTED,
     "The I/O operation has been aborted because of either a thread exit or an application request."},
    {OS_ERROR_NOACCESS, "Invalid access to memory location."},
    {OS_ERROR_IO_DEVICE, "The request could not be performed because of an I/O device error."},
    {OS_ERROR_POSSIBLE_DEADLOCK, "A potential deadlock condition has been detected."},
    {OS_ERROR_TOO_MANY_LINKS, "An attempt was made to create more links on a file than the file system supports."},
    {OS_ERROR_FILE_CORRUPT, "The file or directory is corrupted and unreadable."},
    {OS_ERROR_CANT_RESOLVE_FILENAME, "The name of the file cannot be resolved by the system."},
};

const char* osErrorMessage(int code)
{
    for (const auto& row : osErrorMessages)
        if (row.code == code)
            return row.text;
    return nullptr;
}

static int failWithErrno()
{
    osSetLastError(osErrorFromErrno(errno));
    return -1;
}

// A read-only open of a regular file is made again for reading and writing
// when the user may write the file: locks on it must exclude other opens.
static int writableTwin(int fd, const char* path)
{
    struct stat st, twin;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return fd;
    int rw = open(path, O_RDWR | O_CLOEXEC);
    if (rw < 0)
        return fd;
    if (fstat(rw, &twin) != 0 || twin.st_dev != st.st_dev || twin.st_ino != st.st_ino) {
        close(rw);
        return fd;
    }
    close(fd);
    return rw;
}

int osOpenFile(const char* path, int access, int createMode)
{
    // A mode that empties the file must be able to write it.
    bool empties = createMode == OFW_REPLACE || createMode == OFW_TEMPORARY || createMode == OFW_TRUNCATE;
    if (access == OS_ACCESS_READ && empties)
        access = OS_ACCESS_READ_WRITE;
    int fd = -1;
    bool made = false;
    switch (createMode) {
    case OFW_EXISTING:
        // What is only read may be reached through any link; what is
        // written only through the user's own.
        fd = access == OS_ACCESS_READ ? open(path, O_RDONLY | O_CLOEXEC) : osOpenExisting(path, access, 0);
        if (fd < 0 && access == OS_ACCESS_READ)
            failWithErrno();
        break;
    case OFW_NEW: fd = osCreateNew(path, access, 0666); break;
    case OFW_REPLACE:
    case OFW_TEMPORARY:
    case OFW_USE: fd = osCreateOrOpen(path, access, 0666, 0, &made); break;
    case OFW_TRUNCATE: fd = osOpenExisting(path, access, 0); break;
    case OFW_WORK:
        fd = osCreateNew(path, access, 0600);
        // A work file an earlier run of this user left behind goes; another
        // user's file or a link of that name stays, and the open fails.
        if (fd < 0 && errno == EEXIST && osRemoveOwnLeftover(path))
            fd = osCreateNew(path, access, 0600);
        break;
    case OFW_OWN:
        fd = osOpenExisting(path, access, OS_CHECK_REGULAR | OS_CHECK_ONE_LINK | OS_CHECK_OWN);
        break;
    default:
        osSetLastError(OS_ERROR_INVALID_PARAMETER);
        return -1;
    }
    if (fd < 0)
        return -1;
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        close(fd);
        osSetLastError(OS_ERROR_ACCESS_DENIED);
        return -1;
    }
    if (empties && !made && S_ISREG(st.st_mode) && ftruncate(fd, 0) != 0) {
        int reason = errno;
        close(fd);
        errno = reason;
        return failWithErrno();
    }
    if (access == OS_ACCESS_READ)
        fd = writableTwin(fd, path);
    return fd;
}

bool osIsRegularFile(const char* path)
{
    struct stat status;
    return stat(path, &status) == 0 && S_ISREG(status.st_mode);
}

bool osIsOwnPlainFile(const char* path)
{
    struct stat status;
    return lstat(path, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == geteuid() &&
           status.st_nlink == 1;
}

int osCreatePrivateFile(const char* path)
{
    return open(path, O_CREAT | O_EXCL | O_NOFOLLOW | O_WRONLY | O_CLOEXEC, 0600);
}

bool osFindOwnFile(const char* folder, const char* prefix, size_t length, const char* suffix, char* out, size_t size)
{
    DIR* listing = opendir(folder);
    if (!listing)
        return false;
    bool found = false;
    size_t prefixLength = strlen(prefix), suffixLength = strlen(suffix);
    while (const dirent* entry = readdir(listing)) {
        const char* name = entry->d_name;
        size_t nameLength = strlen(name);
        if (nameLength != length || nameLength < prefixLength + suffixLength ||
            strncmp(name, prefix, prefixLength) != 0 || strcmp(name + nameLength - suffixLength, suffix) != 0)
            continue;
        int n = snprintf(out, size, "%s%s", folder, name);
        if (n > 0 && static_cast<size_t>(n) < size && osIsOwnPlainFile(out)) {
            found = true;
            break;
        }
    }
    closedir(listing);
    return found;
}

int osCloseFile(int fd)
{
    return close(fd) == 0 ? 0 : failWithErrno();
}

int64_t osReadFile(int fd, void* buffer, int64_t count)
{
    ssize_t n;
    do
        n = read(fd, buffer, static_cast<size_t>(count));
    while (n < 0 && errno == EINTR);
    return n < 0 ? failWithErrno() : n;
}

int64_t osReadFileAt(int fd, void* buffer, int64_t count, int64_t offset)
{
    ssize_t n;
    do
        n = pread(fd, buffer, static_cast<size_t>(count), offset);
    while (n < 0 && errno == EINTR);
    return n < 0 ? failWithErrno() : n;
}

// Writes the count bytes whole, going on after an interruption: at offset
// when positioned, else at the file's own position.
static int64_t writeWhole(int fd, const void* bytes, int64_t count, bool positioned, int64_t offset)
{
    const char* p = static_cast<const char*>(bytes);
    int64_t done = 0;
    while (done < count) {
        size_t rest = static_cast<size_t>(count - done);
        ssize_t n = positioned ? pwrite(fd, p + done, rest, offset + done) : write(fd, p + done, rest);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return failWithErrno();
        }
        done += n;
    }
    return done;
}

int64_t osWriteFileAt(int fd, const void* bytes, int64_t count, int64_t offset)
{
    return writeWhole(fd, bytes, count, true, offset);
}

int64_t osAppendFile(int fd, const void* bytes, int64_t count)
{
    iovec piece{const_cast<void*>(bytes), static_cast<size_t>(count)};
    ssize_t n;
    do
        n = pwritev2(fd, &piece, 1, 0, RWF_APPEND);
    while (n < 0 && errno == EINTR);
    return n < 0 ? failWithErrno() : n;
}

int64_t osWriteFile(int fd, const void* bytes, int64_t count)
{
    return writeWhole(fd, bytes, count, false, 0);
}

int64_t osSeekFile(int fd, int64_t offset, int origin)
{
    int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END;
    off_t at = lseek(fd, offset, whence);
    return at < 0 ? failWithErrno() : at;
}

int osDeleteFile(const char* path)
{
    return unlink(path) == 0 ? 0 : failWithErrno();
}

int osPathExists(const char* path)
{
    struct stat st;
    return stat(path, &st) == 0 ? 1 : 0;
}

int osSameFile(const char* pathA, const char* pathB)
{
    struct stat a, b;
    if (stat(pathA, &a) != 0 || stat(pathB, &b) != 0)
        return 0;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino ? 1 : 0;
}

int osGetCurrentDirectory(char* buffer, int size)
{
    if (!getcwd(buffer, static_cast<size_t>(size)))
        return failWithErrno();
    size_t n = strlen(buffer);
    if (n == 0 || buffer[n - 1] != '/') {
        if (static_cast<int>(n + 2) > size) {
            osSetLastError(OS_ERROR_FILENAME_TOO_LONG);
            return -1;
        }
        buffer[n++] = '/';
        buffer[n] = 0;
    }
    return static_cast<int>(n);
}

int osGetModuleFileName(char* buffer, int size)
{
    ssize_t n = readlink("/proc/self/exe", buffer, static_cast<size_t>(size));
    if (n <= 0 || n >= size) {
        osSetLastError(n >= size ? OS_ERROR_FILENAME_TOO_LONG : osErrorFromErrno(errno));
        return 0;
    }
    buffer[n] = 0;
    return static_cast<int>(n);
}

int64_t osFileSize(int fd)
{
    struct stat st;
    if (fstat(fd, &st) != 0)
        return failWithErrno();
    return static_cast<int64_t>(st.st_size);
}

int osFileLinkCount(int fd)
{
    struct stat st;
    if (fstat(fd, &st) != 0)
        return failWithErrno();
    return static_cast<int>(st.st_nlink);
}

int osFileIdentity(int fd, uint64_t* device, uint64_t* inode)
{
    struct stat st;
    if (fstat(fd, &st) != 0)
        return failWithErrno();
    *device = static_cast<uint64_t>(st.st_dev);
    *inode = static_cast<uint64_t>(st.st_ino);
    return 0;
}

int osTruncateFile(int fd, int64_t length)
{
    return ftruncate(fd, length) == 0 ? 0 : failWithErrno();
}

static uint8_t* mapShared(int fd, int64_t length)
{
    osGuardMappings();
    void* view = mmap(nullptr, static_cast<size_t>(length), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (view == MAP_FAILED) {
        failWithErrno();
        return nullptr;
    }
    return static_cast<uint8_t*>(view);
}

uint8_t* osMapFile(int fd, int64_t length)
{
    int error = posix_fallocate(fd, 0, length);
    if (error != 0) {
        osSetLastError(osErrorFromErrno(error));
        return nullptr;
    }
    return mapShared(fd, length);
}

uint8_t* osMapFileInPlace(int fd, int64_t length)
{
    struct stat st;
    if (fstat(fd, &st) != 0) {
        failWithErrno();
        return nullptr;
    }
    if (!S_ISREG(st.st_mode) || static_cast<int64_t>(st.st_blocks) * 512 < static_cast<int64_t>(st.st_size)) {
        osSetLastError(OS_ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return mapShared(fd, length);
}

// The file systems whose files every process of this machine sees through
// one page cache: a mapping of them shows every write at once.
static bool isLocalFileSystem(int fd)
{
    struct statfs fs;
    if (fstatfs(fd, &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53:        // ext2, ext3, ext4
    case 0x58465342:    // xfs
    case 0x9123683E:    // btrfs
    case 0x01021994:    // tmpfs
    case 0xF2F52010:    // f2fs
    case 0x2FC12FC1:    // zfs
    case 0x794C7630:    // overlayfs
        return true;
    default:
        return false;
    }
}

const uint8_t* osMapFileToRead(int fd, int64_t length)
{
    if (!isLocalFileSystem(fd)) {
        osSetLastError(OS_ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    osGuardMappings();
    void* view = mmap(nullptr, static_cast<size_t>(length), PROT_READ, MAP_SHARED, fd, 0);
    if (view == MAP_FAILED) {
        failWithErrno();
        return nullptr;
    }
    return static_cast<const uint8_t*>(view);
}

void osUnmapFile(const uint8_t* view, int64_t length)
{
    if (view)
        munmap(const_cast<uint8_t*>(view), static_cast<size_t>(length));
}

int osIsCharacterDevice(int fd)
{
    struct stat st;
    if (fstat(fd, &st) != 0)
        return failWithErrno();
    return S_ISCHR(st.st_mode) ? 1 : 0;
}

int64_t osReadIfReady(int fd, void* buffer, int64_t count)
{
    pollfd ready = {fd, POLLIN, 0};
    int n = poll(&ready, 1, 0);
    if (n == 0 || (n < 0 && errno == EINTR))
        return -1;
    if (n < 0) {
        failWithErrno();
        return -2;
    }
    ssize_t got = read(fd, buffer, static_cast<size_t>(count));
    if (got >= 0)
        return got;
    if (errno == EINTR || errno == EAGAIN)
        return -1;
    failWithErrno();
    return -2;
}

// ---- byte-range locks ------------------------------------------------------
// Open-file-description locks: they belong to the open, not to the process,
// so two opens in one process conflict and closing one open never drops the
// locks of another.

// The system's description of a byte range; false (with the last error set)
// for an offset past the largest the system takes.
static bool describeRange(short type, uint64_t offset, uint64_t length, struct flock* range)
{
    if (offset > static_cast<uint64_t>(INT64_MAX)) {
        osSetLastError(OS_ERROR_INVALID_PARAMETER);
        return false;
    }
    *range = {};
    range->l_type = type;
    range->l_whence = SEEK_SET;
    range->l_start = static_cast<off_t>(offset);
    // A range that runs past the largest offset covers everything from its
    // start on, which is what a length of 0 means here.
    range->l_len = length > static_cast<uint64_t>(INT64_MAX) - offset ? 0 : static_cast<off_t>(length);
    range->l_pid = 0;
    return true;
}

static int setRangeLock(int fd, short type, uint64_t offset, uint64_t length, int command = F_OFD_SETLK)
{
    struct flock range;
    if (!describeRange(type, offset, length, &range))
        return -1;
    if (command == F_OFD_SETLKW)
        return fcntl(fd, command, &range);
    int rc;
    do
        rc = fcntl(fd, command, &range);
    while (rc != 0 && errno == EINTR);
    return rc;
}

int osLockFile(int fd, uint64_t offset, uint64_t length)
{
    int rc = setRangeLock(fd, F_WRLCK, offset, length);
    if (rc != 0 && errno == EBADF && (fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY)
        rc = setRangeLock(fd, F_RDLCK, offset, length);
    if (rc == 0)
        return 0;
    if (errno == EAGAIN || errno == EACCES) {
        osSetLastError(OS_ERROR_LOCK_VIOLATION);
        return -1;
    }
    return failWithErrno();
}

int osRangeLockedElsewhere(int fd, uint64_t offset, uint64_t length)
{
    struct flock range;
    if (!describeRange(F_WRLCK, offset, length, &range))
        return -1;
    int rc;
    do
        rc = fcntl(fd, F_OFD_GETLK, &range);
    while (rc != 0 && errno == EINTR);
    if (rc != 0)
        return failWithErrno();
    return range.l_type == F_UNLCK ? 0 : 1;
}

// A waiting lock ends when the range is handed over or when the thread is
// woken at the end of its time. The thread's timer does not signal the
// waiting thread itself but a watch thread of the process, which wakes the
// waiting thread only while that still waits and stops the timer once the
// wait is over. So a wait that ends by the hand-over goes on at once,
// without a system call to stop its timer, and no wake-up reaches a thread
// after its wait: no later system call of the thread is cut short. The
// timer repeats every millisecond after its time, so that a wake-up that
// comes just before the wait begins is followed by another: no wait outlives
// its time by more than a millisecond.
namespace {

// The states of a thread's wait slot; the fields of WaitSlot that hold in
// each:
//   WAIT_IDLE      no wait; the timer may still run (the watch stops it at
//                  its next signal).
//   WAIT_ARMING    the thread sets deadline and starts the timer.
//   WAIT_WAITING   the thread waits (or is about to): deadline holds.
//   WAIT_WAKING    the watch is sending the thread its wake-up.
//   WAIT_WOKEN     a wake-up was sent; the thread may not have taken it yet.
//   WAIT_STOPPING  the watch stops the timer of a wait that is over.
enum WaitState : int { WAIT_IDLE, WAIT_ARMING, WAIT_WAITING, WAIT_WAKING, WAIT_WOKEN, WAIT_STOPPING };

// One per thread that has waited for a lock; slots are never freed (a late
// signal of a timer may still name one) but are taken again by new threads.
struct WaitSlot {
    std::atomic<int> state{WAIT_IDLE};
    std::atomic<int64_t> deadline{0};   // monotonic nanoseconds
    std::atomic<bool> made{false};      // timer exists
    std::atomic<bool> taken{false};     // a live thread owns the slot
    pid_t thread = 0;
    timer_t timer{};
    WaitSlot* next = nullptr;
};

std::atomic<WaitSlot*> waitSlots{nullptr};

enum WatchState : int { WATCH_NONE, WATCH_STARTING, WATCH_RUNNING, WATCH_FAILED };
std::atomic<int> watchState{WATCH_NONE};
std::atomic<pid_t> watchThread{0};

int wakeSignal() { return SIGRTMIN + 5; }
int watchSignal() { return SIGRTMIN + 6; }

void ignoreWake(int) {}

int64_t monotonicNanoseconds()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void stopTimer(timer_t timer)
{
    struct itimerspec never = {};
    timer_settime(timer, 0, &never, nullptr);
}

// One signal of a slot's timer: wakes the thread if its time is up and it
// still waits, stops the timer if the wait is over. A signal that comes
// before the deadline is a late one of an earlier wait of the slot.
void serveTimerSignal(WaitSlot& slot)
{
    int state = slot.state.load();
    if (state == WAIT_WAITING || state == WAIT_WOKEN) {
        if (monotonicNanoseconds() < slot.deadline.load() || !slot.state.compare_exchange_strong(state, WAIT_WAKING))
            return;
        syscall(SYS_tgkill, getpid(), slot.thread, wakeSignal());
        slot.state.store(WAIT_WOKEN);
    } else if (state == WAIT_IDLE && slot.state.compare_exchange_strong(state, WAIT_STOPPING)) {
        if (slot.made.load())
            stopTimer(slot.timer);
        slot.state.store(WAIT_IDLE);
    }
}

void* watchMain(void*)
{
    watchThread.store(static_cast<pid_t>(syscall(SYS_gettid)));
    sigset_t wanted;
    sigemptyset(&wanted);
    sigaddset(&wanted, watchSignal());
    for (;;) {
        siginfo_t info;
        if (sigwaitinfo(&wanted, &info) == watchSignal() && info.si_value.sival_ptr)
            serveTimerSignal(*static_cast<WaitSlot*>(info.si_value.sival_ptr));
    }
    return nullptr;
}

// A child of fork has neither the watch thread nor the timers.
void forgetWatchInChild()
{
    watchState.store(WATCH_NONE);
    watchThread.store(0);
    for (WaitSlot* slot = waitSlots.load(); slot; slot = slot->next) {
        slot->made.store(false);
        slot->state.store(WAIT_IDLE);
    }
}

// Starts the watch thread once per process: every signal blocked in it, so
// that signals for the process go to its other threads. False when it could
// not be started.
bool startWatch()
{
    int state = watchState.load();
    if (state == WATCH_NONE && watchState.compare_exchange_strong(state, WATCH_STARTING)) {
        struct sigaction action = {};
        action.sa_handler = ignoreWake;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;   // no SA_RESTART: the signal ends the wait
        static bool forkHandled = false;
        if (!forkHandled)
            forkHandled = pthread_atfork(nullptr, nullptr, forgetWatchInChild) == 0;
        sigset_t all, kept;
        sigfillset(&all);
        pthread_t thread;
        bool started = sigaction(wakeSignal(), &action, nullptr) == 0 && forkHandled &&
                       pthread_sigmask(SIG_SETMASK, &all, &kept) == 0;
        if (started) {
            started = pthread_create(&thread, nullptr, watchMain, nullptr) == 0;
            pthread_sigmask(SIG_SETMASK, &kept, nullptr);
        }
        if (started) {
            pthread_detach(thread);
            while (watchThread.load() == 0)
                sched_yield();
        }
        watchState.store(started ? WATCH_RUNNING : WATCH_FAILED);
        return started;
    }
    while ((state = watchState.load()) == WATCH_STARTING)
        sched_yield();
    return state == WATCH_RUNNING;
}

// The calling thread's slot, taken (or made) on its first wait and given
// back when the thread ends.
struct SlotOwner {
    WaitSlot* slot = nullptr;
    ~SlotOwner()
    {
        if (!slot)
            return;
        int idle = WAIT_IDLE;
        while (!slot->state.compare_exchange_weak(idle, WAIT_STOPPING)) {
            idle = WAIT_IDLE;
            sched_yield();
        }
        if (slot->made.exchange(false))
            timer_delete(slot->timer);
        slot->state.store(WAIT_IDLE);
        slot->taken.store(false);
    }
};
thread_local SlotOwner slotOwner;

WaitSlot* takeSlot()
{
    for (WaitSlot* slot = waitSlots.load(); slot; slot = slot->next) {
        bool free = false;
        if (slot->taken.compare_exchange_strong(free, true))
            return slot;
    }
    auto* slot = new WaitSlot;
    slot->taken.store(true);
    WaitSlot* head = waitSlots.load();
    do
        slot->next = head;
    while (!waitSlots.compare_exchange_weak(head, slot));
    return slot;
}

// The calling thread's slot with its timer, or none when the process cannot
// time a wait.
WaitSlot* threadSlot()
{
    if (!startWatch())
        return nullptr;
    if (!slotOwner.slot)
        slotOwner.slot = takeSlot();
    WaitSlot* slot = slotOwner.slot;
    if (!slot->made.load()) {
        struct sigevent event = {};
        event.sigev_notify = SIGEV_THREAD_ID;
        event.sigev_signo = watchSignal();
        event.sigev_value.sival_ptr = slot;
        event._sigev_un._tid = watchThread.load();
        slot->thread = static_cast<pid_t>(syscall(SYS_gettid));
        if (timer_create(CLOCK_MONOTONIC, &event, &slot->timer) != 0)
            return nullptr;
        slot->made.store(true);
    }
    return slot;
}

void beginWait(WaitSlot& slot, int32_t microseconds)
{
    // The watch may still be stopping the timer of the last wait.
    int idle = WAIT_IDLE;
    while (!slot.state.compare_exchange_weak(idle, WAIT_ARMING)) {
        idle = WAIT_IDLE;
        sched_yield();
    }
    struct itimerspec when = {};
    when.it_value.tv_sec = microseconds / 1000000;
    when.it_value.tv_nsec = static_cast<long>(microseconds % 1000000) * 1000;
    if (when.it_value.tv_sec == 0 && when.it_value.tv_nsec == 0)
        when.it_value.tv_nsec = 1000;
    when.it_interval.tv_nsec = 1000000;
    slot.deadline.store(monotonicNanoseconds() + static_cast<int64_t>(when.it_value.tv_sec) * 1000000000 +
                        when.it_value.tv_nsec);
    timer_settime(slot.timer, 0, &when, nullptr);
    slot.state.store(WAIT_WAITING);
}

// Ends the wait of the slot; a wake-up the watch sent meanwhile is taken
// (and ignored) here, on the way back from a system call that cannot be cut
// short, so none is left for a later one.
void endWait(WaitSlot& slot)
{
    for (;;) {
        int state = slot.state.load();
        if (state == WAIT_WAKING) {
            sched_yield();
            continue;
        }
        if (slot.state.compare_exchange_weak(state, WAIT_IDLE)) {
            if (state == WAIT_WOKEN)
                syscall(SYS_getppid);
            return;
        }
    }
}

int waitForRange(WaitSlot& slot, int fd, short type, uint64_t offset, uint64_t length, int32_t microseconds)
{
    beginWait(slot, microseconds);
    int rc = setRangeLock(fd, type, offset, length, F_OFD_SETLKW);
    int reason = errno;
    endWait(slot);
    errno = reason;
    return rc;
}

}  // namespace

int osLockFileWaiting(int fd, uint64_t offset, uint64_t length, int32_t microseconds)
{
    WaitSlot* slot = threadSlot();
    if (!slot) {
        // Without a timer the range is tried once.
        return osLockFile(fd, offset, length);
    }
    int rc = waitForRange(*slot, fd, F_WRLCK, offset, length, microseconds);
    if (rc != 0 && errno == EBADF && (fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY)
        rc = waitForRange(*slot, fd, F_RDLCK, offset, length, microseconds);
    if (rc == 0)
        return 0;
    if (errno == EINTR || errno == EAGAIN || errno == EACCES || errno == EDEADLK) {
        osSetLastError(OS_ERROR_LOCK_VIOLATION);
        return -1;
    }
    return failWithErrno();
}

int osUnlockFile(int fd, uint64_t offset, uint64_t length)
{
    return setRangeLock(fd, F_UNLCK, offset, length) == 0 ? 0 : failWithErrno();
}

int osUnlockAll(int fd)
{
    return setRangeLock(fd, F_UNLCK, 0, UINT64_MAX) == 0 ? 0 : failWithErrno();
}

int osReopenForLocks(int fd)
{
    struct stat st;
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fstat(fd, &st) != 0)
        return failWithErrno();
    if (!S_ISREG(st.st_mode)) {
        osSetLastError(OS_ERROR_INVALID_PARAMETER);
        return -1;
    }
    char path[40];
    snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    int twin = open(path, (flags & O_ACCMODE) | O_CLOEXEC | O_NOCTTY);
    if (twin < 0)
        return failWithErrno();
    struct stat same;
    struct rlimit limit;
    bool spare = getrlimit(RLIMIT_NOFILE, &limit) == 0 &&
                 (limit.rlim_cur == RLIM_INFINITY || static_cast<rlim_t>(twin) < limit.rlim_cur / 2);
    if (!spare || fstat(twin, &same) != 0 || same.st_dev != st.st_dev || same.st_ino != st.st_ino) {
        close(twin);
        osSetLastError(spare ? OS_ERROR_INVALID_HANDLE : OS_ERROR_TOO_MANY_OPEN_FILES);
        return -1;
    }
    return twin;
}

// ---- times and attributes --------------------------------------------------

// Seconds from 1601-01-01 to 1970-01-01.
#define FILE_TIME_EPOCH_SECONDS 11644473600LL

static uint64_t fileTimeOf(const struct timespec& t)
{
    return static_cast<uint64_t>(t.tv_sec + FILE_TIME_EPOCH_SECONDS) * 10000000u +
           static_cast<uint64_t>(t.tv_nsec) / 100u;
}

int osGetFileTime(int fd, uint64_t* lastWrite)
{
    struct stat st;
    if (fstat(fd, &st) != 0)
        return failWithErrno();
    *lastWrite = fileTimeOf(st.st_mtim);
    return 0;
}

static int64_t nanosecondsOf(const struct timespec& t)
{
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

int osGetChangeMark(int fd, OsChangeMark* mark)
{
    struct stat st;
    if (fstat(fd, &st) != 0)
        return failWithErrno();
    mark->size = st.st_size;
    mark->modified = nanosecondsOf(st.st_mtim);
    mark->changed = nanosecondsOf(st.st_ctim);
    return 0;
}

int64_t osChangeClock()
{
    struct timespec now;
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return nanosecondsOf(now);
}

// The coarsest stamp of a file system (FAT keeps even seconds).
#define CHANGE_STAMP_GRAIN_NANOSECONDS 2000000000LL

bool osChangeMarkIsSettled(const OsChangeMark& mark, int64_t clockBefore)
{
    // A later change is stamped no earlier than clockBefore less one grain:
    // when the mark's stamps lie before that, the change shows as a new stamp.
    int64_t limit = clockBefore - CHANGE_STAMP_GRAIN_NANOSECONDS;
    return mark.modified < limit && mark.changed < limit;
}

void osExplainOpenFailure(const char* path, char* text, size_t size)
{
    std::string folder(path);
    size_t slash = folder.rfind('/');
    folder = slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
    struct stat st;
    if (stat(folder.c_str(), &st) != 0) {
        snprintf(text, size, "The folder %s: %s.", folder.c_str(), strerror(errno));
    } else if (!S_ISDIR(st.st_mode)) {
        snprintf(text, size, "%s is not a folder.", folder.c_str());
    } else if (lstat(path, &st) == 0 && S_ISLNK(st.st_mode) && st.st_uid != geteuid() && st.st_uid != 0) {
        snprintf(text, size, "%s is a link another user made: it is not followed.", path);
    } else if (lstat(path, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink > 1 && st.st_uid != geteuid()) {
        snprintf(text, size, "%s is another user's file with more than one name: it is not written.", path);
    } else if (access(path, F_OK) == 0) {
        if (stat(path, &st) == 0 && S_ISDIR(st.st_mode))
            snprintf(text, size, "%s is a folder.", path);
        else if (access(path, R_OK | W_OK) != 0)
            snprintf(text, size, "%s: %s.", path, strerror(errno));
        else
            snprintf(text, size, "%s cannot be opened: system error %d.", path, osGetLastError());
    } else if (access(folder.c_str(), W_OK | X_OK) != 0) {
        snprintf(text, size, "The folder %s: %s.", folder.c_str(), strerror(errno));
    } else {
        snprintf(text, size, "%s cannot be made: system error %d.", path, osGetLastError());
    }
}

int osSetFileTime(int fd, uint64_t lastWrite)
{
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(lastWrite / 10000000u) - FILE_TIME_EPOCH_SECONDS;
    times[1].tv_nsec = static_cast<long>(lastWrite % 10000000u) * 100;
    return futimens(fd, times) == 0 ? 0 : failWithErrno();
}

void osLocalTimeOfFileTime(uint64_t fileTime, int16_t* year, int16_t* month, int16_t* day, int16_t* hour,
                           int16_t* minute)
{
    time_t seconds = static_cast<time_t>(fileTime / 10000000u) - FILE_TIME_EPOCH_SECONDS;
    struct tm local = {};
    localtime_r(&seconds, &local);
    *year = static_cast<int16_t>(local.tm_year + 1900);
    *month = static_cast<int16_t>(local.tm_mon + 1);
    *day = static_cast<int16_t>(local.tm_mday);
    *hour = static_cast<int16_t>(local.tm_hour);
    *minute = static_cast<int16_t>(local.tm_min);
}

static uint32_t attributesOf(const char* name, const struct stat& st)
{
    uint32_t attributes = S_ISDIR(st.st_mode) ? OS_ATTRIBUTE_DIRECTORY : OS_ATTRIBUTE_ARCHIVE;
    if (!(st.st_mode & S_IWUSR))
        attributes |= OS_ATTRIBUTE_READONLY;
    if (name[0] == '.' && strcmp(name, ".") != 0 && strcmp(name, "..") != 0)
        attributes |= OS_ATTRIBUTE_HIDDEN;
    return attributes;
}

static const char* lastSegment(const char* path)
{
    const char* slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

int osGetFileAttributes(const char* path, uint32_t* attributes)
{
    struct stat st;
    if (stat(path, &st) != 0)
        return failWithErrno();
    *attributes = attributesOf(lastSegment(path), st);
    return 0;
}

int osSetFileAttributes(const char* path, uint32_t attributes)
{
    struct stat st;
    if (stat(path, &st) != 0)
        return failWithErrno();
    mode_t mode = st.st_mode & 07777;
    mode = (attributes & OS_ATTRIBUTE_READONLY) ? mode & ~static_cast<mode_t>(0222) : mode | S_IWUSR;
    return chmod(path, mode) == 0 ? 0 : failWithErrno();
}

int osRenameFile(const char* from, const char* to, bool replace)
{
    if (replace)
        return rename(from, to) == 0 ? 0 : failWithErrno();
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno == EEXIST) {
        osSetLastError(OS_ERROR_ALREADY_EXISTS);
        return -1;
    }
    if (errno != EINVAL && errno != ENOSYS)
        return failWithErrno();
    // A file system without the no-replace rename: look first.
    struct stat st;
    if (lstat(to, &st) == 0) {
        osSetLastError(OS_ERROR_ALREADY_EXISTS);
        return -1;
    }
    return rename(from, to) == 0 ? 0 : failWithErrno();
}

int osMakeDirectory(const char* path)
{
    return mkdir(path, 0777) == 0 ? 0 : failWithErrno();
}

int osRemoveDirectory(const char* path)
{
    return rmdir(path) == 0 ? 0 : failWithErrno();
}

// ---- directory listings ----------------------------------------------------

static void fillFindData(OsFindData* data, const char* name, const struct stat& st)
{
    snprintf(data->name, sizeof data->name, "%s", name);
    data->size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
    data->lastWrite = fileTimeOf(st.st_mtim);
    data->attributes = attributesOf(name, st);
}

int osFindFile(const char* path, OsFindData* data)
{
    struct stat st;
    if (stat(path, &st) != 0)
        return failWithErrno();
    fillFindData(data, lastSegment(path), st);
    return 0;
}

struct OsDirectory {
    DIR* stream;
};

OsDirectory* osOpenDirectory(const char* folder)
{
    DIR* stream = opendir(folder);
    if (!stream) {
        failWithErrno();
        return nullptr;
    }
    return new OsDirectory{stream};
}

int osReadDirectory(OsDirectory* directory, OsFindData* data)
{
    for (;;) {
        errno = 0;
        struct dirent* entry = readdir(directory->stream);
        if (!entry) {
            if (errno != 0)
                return failWithErrno();
            osSetLastError(OS_ERROR_NO_MORE_FILES);
            return 0;
        }
        struct stat st;
        // A link whose target is gone is listed as the link itself.
        if (fstatat(dirfd(directory->stream), entry->d_name, &st, 0) != 0 &&
            fstatat(dirfd(directory->stream), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        fillFindData(data, entry->d_name, st);
        return 1;
    }
}

int osCloseDirectory(OsDirectory* directory)
{
    int rc = closedir(directory->stream);
    delete directory;
    return rc == 0 ? 0 : failWithErrno();
}

// ---- serial ports ----------------------------------------------------------

static bool speedOf(int baudRate, speed_t* speed)
{
    static const struct { int rate; speed_t speed; } speeds[] = {
        {110, B110}, {300, B300}, {600, B600}, {1200, B1200}, {2400, B2400}, {4800, B4800},
        {9600, B9600}, {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200},
        {230400, B230400},
    };
    for (const auto& s : speeds)
        if (s.rate == baudRate) {
            *speed = s.speed;
            return true;
        }
    return false;
}

int osSetupComPort(int fd, int /*queueSize*/, int baudRate, char parity, int dataBits, int stopBits)
{
    struct termios port;
    if (tcgetattr(fd, &port) != 0)
        return failWithErrno();
    speed_t speed;
    if (!speedOf(baudRate, &speed)) {
        osSetLastError(OS_ERROR_INVALID_PARAMETER);
        return -1;
    }
    cfmakeraw(&port);
    cfsetispeed(&port, speed);
    cfsetospeed(&port, speed);
    port.c_iflag |= INPCK;
    port.c_cflag &= ~static_cast<tcflag_t>(PARENB | PARODD | CSIZE | CSTOPB);
    if (parity == 'E')
        port.c_cflag |= PARENB;
    else if (parity == 'O')
        port.c_cflag |= PARENB | PARODD;
    port.c_cflag |= (dataBits == 7 ? CS7 : CS8) | CREAD | CLOCAL;
    if (stopBits != 1)
        port.c_cflag |= CSTOPB;
    // A read returns what came, or nothing after 100 ms.
    port.c_cc[VMIN] = 0;
    port.c_cc[VTIME] = 1;
    return tcsetattr(fd, TCSANOW, &port) == 0 ? 0 : failWithErrno();
}

int osFreeSpace(const char* path, double* freeBytes)
{
    struct statvfs vfs;
    if (statvfs(path, &vfs) != 0)
        return failWithErrno();
    *freeBytes = static_cast<double>(vfs.f_bavail) * static_cast<double>(vfs.f_frsize);
    return 0;
}

const char* osUserName()
{
    static char name[256];
    if (getlogin_r(name, sizeof name) == 0 && name[0])
        return name;
    if (const struct passwd* entry = getpwuid(geteuid()))
        return entry->pw_name;
    const char* user = getenv("USER");
    return user ? user : "";
}

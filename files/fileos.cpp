// fileos.cpp - the operating-system file layer.
#include "files/fileos.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/errors.h"
#include "core/platform/platform.h"

namespace {

// Descriptor of each handle; -1 for a free slot.
int handleTable[FILEOS_LAST_HANDLE + 1];
bool handleTableReady = false;

void initHandleTable()
{
    if (handleTableReady)
        return;
    for (int& fd : handleTable)
        fd = -1;
    handleTableReady = true;
}

int descriptorOf(int handle)
{
    initHandleTable();
    if (handle < FILEOS_FIRST_HANDLE || handle > FILEOS_LAST_HANDLE || handleTable[handle] < 0) {
        osSetLastError(OS_ERROR_INVALID_HANDLE);
        return -1;
    }
    return handleTable[handle];
}

// The platform call left its reason as the thread's last error.
int failFromOs()
{
    return -1;
}

}  // namespace

void fileOsSetError(int number)
{
    setRuntimeError(number);
}

int fileOsGetError()
{
    int lastError = osGetLastError();
    if (lastError & OS_RUNTIME_ERROR_TAG)
        return lastError & ~OS_RUNTIME_ERROR_TAG;
    switch (lastError) {
    case 0: return 0;
    case OS_ERROR_FILE_NOT_FOUND:
    case OS_ERROR_PATH_NOT_FOUND: return ERR_FILE_NOT_FOUND;
    case OS_ERROR_SHARING_VIOLATION: return ERR_FILE_IN_USE;
    case OS_ERROR_LOCK_VIOLATION: return ERR_LOCK_CONFLICT;
    case OS_ERROR_FILE_EXISTS: return ERR_FILE_EXISTS;
    case OS_ERROR_DISK_FULL: return ERR_DISK_FULL;
    default:
        osSetSystemErrorCode(lastError);
        return ERR_OS_OTHER;
    }
}

void setLastOsError(int code) { osSetSystemErrorCode(code); }
int getLastOsError() { return osGetSystemErrorCode(); }

int fileOsOpen(const char* path, int access, int createMode)
{
    initHandleTable();
    int handle = FILEOS_FIRST_HANDLE;
    while (handle <= FILEOS_LAST_HANDLE && handleTable[handle] >= 0)
        handle++;
    if (handle > FILEOS_LAST_HANDLE) {
        osSetLastError(OS_ERROR_TOO_MANY_OPEN_FILES);
        return -1;
    }
    int fd = osOpenFile(path, access, createMode);
    if (fd < 0)
        return failFromOs();
    handleTable[handle] = fd;
    return handle;
}

int fileOsClose(int handle)
{
    int fd = descriptorOf(handle);
    if (fd < 0)
        return -1;
    handleTable[handle] = -1;
    return osCloseFile(fd) == 0 ? 0 : failFromOs();
}

int64_t fileOsRead(int handle, void* buffer, int64_t count)
{
    int fd = descriptorOf(handle);
    if (fd < 0)
        return -1;
    int64_t n = osReadFile(fd, buffer, count);
    return n < 0 ? failFromOs() : n;
}

int64_t fileOsWrite(int handle, const void* bytes, int64_t count)
{
    int fd = descriptorOf(handle);
    if (fd < 0)
        return -1;
    int64_t n = osWriteFile(fd, bytes, count);
    return n < 0 ? failFromOs() : n;
}

int64_t fileOsSeek(int handle, int64_t offset, int origin)
{
    int fd = descriptorOf(handle);
    if (fd < 0)
        return -1;
    if (origin < 0 || origin > 2) {
        fileOsSetError(ERR_BAD_SEEK);
        return -1;
    }
    int64_t at = osSeekFile(fd, offset, origin);
    return at < 0 ? failFromOs() : at;
}

int fileOsDelete(const char* path)
{
    return osDeleteFile(path) == 0 ? 0 : failFromOs();
}

int getCurrentWorkingDirectory(char* buffer, int size)
{
    return osGetCurrentDirectory(buffer, size) < 0 ? failFromOs() : 0;
}

int64_t fileOsLength(int handle)
{
    int fd = descriptorOf(handle);
    if (fd < 0)
        return -1;
    int64_t size = osFileSize(fd);
    return size < 0 ? failFromOs() : size;
}

int fileOsFreeSpace(const char* path, double* freeBytes)
{
    int lastError = osGetLastError();
    if (osFreeSpace(path, freeBytes) == 0)
        return 0;
    // A name of a file still to be made: its folder answers.
    char folder[FILEOS_MAX_PATH];
    const char* slash = strrchr(path, '/');
    size_t n = slash ? static_cast<size_t>(slash - path) + 1 : 0;
    if (n == 0 || n >= sizeof folder)
        return failFromOs();
    memcpy(folder, path, n);
    folder[n] = 0;
    if (osFreeSpace(folder, freeBytes) != 0)
        return failFromOs();
    // The folder answered: the first attempt's failure is no error.
    osSetLastError(lastError);
    return 0;
}

int fileOsFullPath(const char* path, char* out, int size)
{
    char joined[2 * FILEOS_MAX_PATH];
    size_t n = 0;
    if (path[0] != '/' && path[0] != '\\') {
        if (osGetCurrentDirectory(joined, FILEOS_MAX_PATH) < 0)
            return failFromOs();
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

// ---- handles and names beyond reading and writing ---------------------------

static int failFromErrno()
{
    osSetLastError(osErrorFromErrno(errno));
    return -1;
}

int fileOsRewind(int handle)
{
    return fileOsSeek(handle, 0, 0) < 0 ? -1 : 0;
}

int fileOsTruncate(int handle)
{
    int fd = descriptorOf(handle);
    if (fd < 0)
        return -1;
    if (ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) < 0)
        return failFromErrno();
    return 0;
}

static int lockRange(int handle, int64_t offset, int64_t length, short type)
{
    int fd = descriptorOf(handle);
    if (fd < 0)
        return -1;
    struct flock range = {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = offset;
    range.l_len = length;
    if (fcntl(fd, F_OFD_SETLK, &range) == 0)
        return 0;
    if (errno == EAGAIN || errno == EACCES) {
        osSetLastError(OS_ERROR_LOCK_VIOLATION);
        return -1;
    }
    return failFromErrno();
}

int fileOsLock(int handle, int64_t offset, int64_t length, int, int)
{
    return lockRange(handle, offset, length, F_WRLCK);
}

int fileOsUnlock(int handle, int64_t offset, int64_t length)
{
    return lockRange(handle, offset, length, F_UNLCK);
}

int fileOsIsDiskFile(int handle)
{
    int fd = descriptorOf(handle);
    if (fd < 0)
        return -1;
    struct stat st;
    if (fstat(fd, &st) != 0)
        return failFromErrno();
    return S_ISREG(st.st_mode) ? 1 : 0;
}

// 100-ns units between 1601-01-01 and 1970-01-01.
#define FILETIME_UNIX_EPOCH 116444736000000000LL

int fileOsGetFileTime(int handle, int64_t* time)
{
    int fd = descriptorOf(handle);
    if (fd < 0)
        return -1;
    struct stat st;
    if (fstat(fd, &st) != 0)
        return failFromErrno();
    *time = FILETIME_UNIX_EPOCH + static_cast<int64_t>(st.st_mtim.tv_sec) * 10000000 + st.st_mtim.tv_nsec / 100;
    return 0;
}

int fileOsSetFileTime(const char* path, const int64_t* time)
{
    int64_t units = *time - FILETIME_UNIX_EPOCH;
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(units / 10000000);
    times[1].tv_nsec = static_cast<long>(units % 10000000) * 100;
    return utimensat(AT_FDCWD, path, times, 0) == 0 ? 0 : failFromErrno();
}

int fileOsListDirectory(const char*, int, fileOsDirEntry** entries, int* count)
{
    *entries = nullptr;
    *count = 0;
    osSetLastError(OS_ERROR_INVALID_PARAMETER);
    return -1;
}

int fileOsRename(const char* oldPath, const char* newPath, int replace)
{
    if (!replace && osPathExists(newPath)) {
        osSetLastError(OS_ERROR_FILE_EXISTS);
        return -1;
    }
    return rename(oldPath, newPath) == 0 ? 0 : failFromErrno();
}

int fileOsMakeDirectory(const char* path)
{
    return mkdir(path, 0777) == 0 ? 0 : failFromErrno();
}

int fileOsRemoveDirectory(const char* path)
{
    return rmdir(path) == 0 ? 0 : failFromErrno();
}

int fileOsSetAttributes(const char* path, int)
{
    struct stat st;
    return stat(path, &st) == 0 ? 0 : failFromErrno();
}

int fileOsIsDirectory(const char* path)
{
    struct stat st;
    if (stat(path, &st) == 0)
        return S_ISDIR(st.st_mode) ? 1 : 0;
    if (errno == ENOENT || errno == ENOTDIR)
        return 0;
    return failFromErrno();
}

int fileOsIsPlainName(const char* name)
{
    size_t n = strlen(name);
    return n >= 4 && (name[3] == ':' || (n >= 5 && name[4] == ':')) ? 0 : 1;
}

const char* fileOsBaseName(const char* path)
{
    const char* base = path;
    for (const char* p = path; *p; p++)
        if (*p == '\\' || *p == '/')
            base = p + 1;
    return base;
}

int fileOsDirSeparate(const char* path, char* buffer, int size)
{
    size_t n = strlen(path);
    bool separated = n > 0 && path[n - 1] == '\\';
    if (n + (separated ? 0 : 1) >= static_cast<size_t>(size)) {
        fileOsSetError(ERR_NAME_TOO_LONG);
        return -1;
    }
    memcpy(buffer, path, n);
    if (!separated)
        buffer[n++] = '\\';
    buffer[n] = 0;
    return 0;
}

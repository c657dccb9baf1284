// osfile.cpp - files, folders and error codes on Linux.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "core/platform/platform.h"

namespace {
struct ThreadLastError {
    int code = 0;
    int systemCode = 0;
};
thread_local ThreadLastError lastError;
}  // namespace

int osGetLastError() { return lastError.code; }
void osSetLastError(int code) { lastError.code = code; }
int osGetSystemErrorCode() { return lastError.systemCode; }
void osSetSystemErrorCode(int code) { lastError.systemCode = code; }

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
    case ENOSPC: return OS_ERROR_DISK_FULL;
    case ENAMETOOLONG: return OS_ERROR_FILENAME_TOO_LONG;
    default: return err;
    }
}

static int failWithErrno()
{
    osSetLastError(osErrorFromErrno(errno));
    return -1;
}

int osOpenFile(const char* path, int access, int createMode)
{
    int flags = O_CLOEXEC;
    flags |= access == OS_ACCESS_READ ? O_RDONLY : access == OS_ACCESS_WRITE ? O_WRONLY : O_RDWR;
    switch (createMode) {
    case OS_OPEN_EXISTING: break;
    case OS_CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case OS_CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case OS_OPEN_ALWAYS: flags |= O_CREAT; break;
    case OS_TRUNCATE_EXISTING: flags |= O_TRUNC; break;
    case OS_CREATE_TEMPORARY: flags |= O_CREAT | O_TRUNC; break;
    default:
        osSetLastError(OS_ERROR_INVALID_PARAMETER);
        return -1;
    }
    if (access == OS_ACCESS_READ && (flags & O_TRUNC))
        flags = (flags & ~O_RDONLY) | O_RDWR;
    int fd = open(path, flags, 0666);
    if (fd < 0)
        return failWithErrno();
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        close(fd);
        osSetLastError(OS_ERROR_ACCESS_DENIED);
        return -1;
    }
    return fd;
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

int64_t osWriteFile(int fd, const void* bytes, int64_t count)
{
    const char* p = static_cast<const char*>(bytes);
    int64_t done = 0;
    while (done < count) {
        ssize_t n = write(fd, p + done, static_cast<size_t>(count - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return failWithErrno();
        }
        done += n;
    }
    return done;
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

int osFreeSpace(const char* path, double* freeBytes)
{
    struct statvfs vfs;
    if (statvfs(path, &vfs) != 0)
        return failWithErrno();
    *freeBytes = static_cast<double>(vfs.f_bavail) * static_cast<double>(vfs.f_frsize);
    return 0;
}

// The value of a printcap capability ("rm", "rp") in an entry's fields.
static std::string printcapValue(const char* fields, const char* capability)
{
    std::string key = std::string(":") + capability + "=";
    const char* at = strstr(fields, key.c_str());
    if (!at)
        return "";
    at += key.size();
    return std::string(at, strcspn(at, ":\r\n"));
}

// A printcap list: one printer per entry, its name before the first "|" or
// ":"; comments, blank lines and continuation lines carry none.
int osEnumeratePrinters(const char* printcapPath, OsPrinterFound found, void* context)
{
    FILE* list = fopen(printcapPath, "re");
    if (!list)
        return errno == ENOENT ? 0 : failWithErrno();
    char line[1024];
    while (fgets(line, sizeof line, list)) {
        if (line[0] == '#' || line[0] <= ' ')
            continue;
        size_t n = strcspn(line, "|:\r\n");
        if (n == 0)
            continue;
        std::string server = printcapValue(line, "rm"), queue = printcapValue(line, "rp");
        std::string location = server.empty() ? "" : server + "\\" + queue;
        line[n] = 0;
        found(line, location.c_str(), context);
    }
    fclose(list);
    return 0;
}

const char* osDefaultPrinterName()
{
    const char* name = getenv("PRINTER");
    if (!name || !*name)
        name = getenv("LPDEST");
    return name ? name : "";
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

// fileos.cpp - the operating-system file layer.
#include "files/fileos.h"

#include "core/errors.h"
#include "core/platform/platform.h"

namespace {

// Descriptor of each handle; -1 for a free slot.
int handleTable[FILEOS_LAST_HANDLE + 1];
bool handleTableReady = false;
thread_local int lastError = 0;
thread_local int lastRawOsCode = 0;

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
        lastError = OS_ERROR_INVALID_HANDLE;
        return -1;
    }
    return handleTable[handle];
}

int failFromOs()
{
    lastError = osGetLastError();
    return -1;
}

}  // namespace

void fileOsSetError(int number)
{
    lastError = number == 0 ? 0 : (number | FILEOS_RUNTIME_ERROR_TAG);
}

int fileOsGetError()
{
    if (lastError & FILEOS_RUNTIME_ERROR_TAG)
        return lastError & ~FILEOS_RUNTIME_ERROR_TAG;
    switch (lastError) {
    case 0: return 0;
    case OS_ERROR_FILE_NOT_FOUND:
    case OS_ERROR_PATH_NOT_FOUND: return ERR_FILE_NOT_FOUND;
    case OS_ERROR_SHARING_VIOLATION: return ERR_FILE_IN_USE;
    case OS_ERROR_LOCK_VIOLATION: return ERR_LOCK_CONFLICT;
    case OS_ERROR_FILE_EXISTS: return ERR_FILE_EXISTS;
    case OS_ERROR_DISK_FULL: return ERR_DISK_FULL;
    default:
        lastRawOsCode = lastError;
        return ERR_OS_OTHER;
    }
}

void setLastOsError(int code) { lastRawOsCode = code; }
int getLastOsError() { return lastRawOsCode; }

int fileOsOpen(const char* path, int access, int createMode)
{
    initHandleTable();
    int handle = FILEOS_FIRST_HANDLE;
    while (handle <= FILEOS_LAST_HANDLE && handleTable[handle] >= 0)
        handle++;
    if (handle > FILEOS_LAST_HANDLE) {
        lastError = OS_ERROR_TOO_MANY_OPEN_FILES;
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

// fileos.h - the operating-system file layer: handles 5 to 499, and the
// mapping of the thread's last error into the language's numbers.
// Routines answer -1 on failure and leave the reason as the last error (kept
// by the platform layer, see core/platform/platform.h).
#pragma once

#include <cstdint>

#include "core/platform/platform.h"

#define FILEOS_FIRST_HANDLE 5
#define FILEOS_LAST_HANDLE 499
// Room for a name with its NUL.
#define FILEOS_MAX_PATH 512

// Sets the thread's last error to a runtime error number (0 clears it).
void fileOsSetError(int number);
// The thread's last error as the language's number: a runtime number as it
// was set, a system code through the mapping table; a system code without a
// number of its own answers ERR_OS_OTHER (4320) and becomes the system code SYSERR reports.
int fileOsGetError();
// The system code SYSERR reports.
void setLastOsError(int code);
int getLastOsError();

// One entry of a directory listing (560 bytes).
struct fileOsDirEntry {
    char name[512];
    char shortName[16];
    int64_t size;
    int16_t year, month, day, hour, minute;   // last write, local time
    int32_t readOnly;
    int32_t kind;                             // 2 directory, 8 archive, combined
};

int fileOsOpen(const char* path, int access, int createMode);
int fileOsClose(int handle);
int64_t fileOsRead(int handle, void* buffer, int64_t count);
int64_t fileOsWrite(int handle, const void* bytes, int64_t count);
int64_t fileOsSeek(int handle, int64_t offset, int origin);
int fileOsDelete(const char* path);

int getCurrentWorkingDirectory(char* buffer, int size);

// Size of an open file; -1 on failure.
int64_t fileOsLength(int handle);
// Free bytes on the drive or share of the path; 0 or -1.
int fileOsFreeSpace(const char* path, double* freeBytes);
// The full form of a path: a relative one is taken from the current folder,
// "." and ".." segments are resolved, and "\\" separates as "/" does. 0, or
// -1 (4129 when it does not fit).
int fileOsFullPath(const char* path, char* out, int size);

// ---- handles and names beyond reading and writing ---------------------------
int fileOsRewind(int handle);
// Empties the file; the position becomes 0.
int fileOsTruncate(int handle);
// Locks or unlocks a byte range for this handle alone; a lock fails at once
// when another handle holds part of the range.
int fileOsLock(int handle, int64_t offset, int64_t length, int seconds, int triesPerSecond);
int fileOsUnlock(int handle, int64_t offset, int64_t length);
// 1 for a disk file, 0 for a device; -1 for a handle that is not open.
int fileOsIsDiskFile(int handle);
// The last-write time (100-ns units since 1601) into *time.
int fileOsGetFileTime(int handle, int64_t* time);
int fileOsSetFileTime(const char* path, const int64_t* time);
// Kind 0 all, 1 files only, 2 folders only; the array is the caller's to free.
int fileOsListDirectory(const char* pattern, int kind, fileOsDirEntry** entries, int* count);
// With replace 1 an existing target is deleted first.
int fileOsRename(const char* oldPath, const char* newPath, int replace);
int fileOsMakeDirectory(const char* path);
int fileOsRemoveDirectory(const char* path);
int fileOsSetAttributes(const char* path, int attributes);
// 1 a folder, 0 not one, -1 when it cannot be told.
int fileOsIsDirectory(const char* path);
// 1 unless the name is a device name such as "CON:" or "COM1:".
int fileOsIsPlainName(const char* name);
// The part after the last separator; the whole path when there is none.
const char* fileOsBaseName(const char* path);
// The path with a trailing "\" (4129 when it does not fit).
int fileOsDirSeparate(const char* path, char* buffer, int size);

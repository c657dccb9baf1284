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

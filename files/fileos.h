// fileos.h - the operating-system file layer: handles 5 to 499, the thread's
// last error, and the mapping of system codes into the language's numbers.
// Routines answer -1 on failure and leave the reason as the last error.
#pragma once

#include <cstdint>

#define FILEOS_FIRST_HANDLE 5
#define FILEOS_LAST_HANDLE 499
#define FILEOS_RUNTIME_ERROR_TAG 0x20000000

// Create modes of fileOsOpen.
enum { FILEOS_EXISTING = 0, FILEOS_NEW = 1, FILEOS_REPLACE = 2, FILEOS_USE = 3, FILEOS_TRUNCATE = 4, FILEOS_TEMPORARY = 5 };

void fileOsSetError(int number);
int fileOsGetError();
void setLastOsError(int code);
int getLastOsError();
// The language's name for setting the thread's last runtime error.
inline void setRuntimeError(int number) { fileOsSetError(number); }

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

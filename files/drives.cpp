// drives.cpp - the drive table.
#include "files/drives.h"

#include <cstring>

#include "core/basic.h"
#include "core/errors.h"
#include "core/zvalloc.h"
#include "files/fileos.h"

#define DRIVE_COUNT 26

// One owned block of FILEOS_MAX_PATH bytes per mapped letter.
static char* driveTable[DRIVE_COUNT];

void replaceChar(char* text, char from, char to)
{
    for (; *text; text++)
        if (*text == from)
            *text = to;
}

int defineDrive(int drive, char* folder)
{
    ZV_ASSERT(BETWEEN(0, 25, drive));
    replaceChar(folder, '/', '\\');
    if (driveTable[drive]) {
        setRuntimeError(ERR_DRIVE_DEFINED);
        return -1;
    }
    size_t n = strlen(folder);
    bool separated = n > 0 && folder[n - 1] == '\\';
    if (n + (separated ? 0 : 1) >= FILEOS_MAX_PATH) {
        setRuntimeError(ERR_NAME_TOO_LONG);
        return -1;
    }
    char* block = static_cast<char*>(ZV_MALLOC(FILEOS_MAX_PATH));
    if (!block) {
        setRuntimeError(ERR_OUT_OF_MEMORY);
        return -1;
    }
    memcpy(block, folder, n);
    if (!separated)
        block[n++] = '\\';
    block[n] = 0;
    driveTable[drive] = block;
    return 0;
}

const char* qkGetDrive(int drive)
{
    ZV_ASSERT(BETWEEN(0, 25, drive));
    return driveTable[drive];
}

void undefineDrive(int drive)
{
    ZV_ASSERT(BETWEEN(0, 25, drive));
    ZV_FREE(driveTable[drive]);
    driveTable[drive] = nullptr;
}

void freeDriveTable()
{
    for (int drive = 0; drive < DRIVE_COUNT; drive++)
        undefineDrive(drive);
}

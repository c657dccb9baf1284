// drives.cpp - the drive table.
#include "files/drives.h"

#include <cstdio>
#include <cstring>

#include "core/basic.h"
#include "core/errors.h"
#include "core/scanning.h"
#include "core/zvalloc.h"
#include "files/fileos.h"
#include "files/qkuser.h"

// Maps drive letters to root folders, one table slot per letter from A to Z. A drive statement is
// split into comma-separated fields, its root folder is stored in the table, and the current
// directory is then expanded and set for that letter. When no statement has succeeded, a built-in
// one for C: can be applied instead. Functions that take a drive number expect 0 to 25, so letters
// go through driveIndexOf first.
#define DRIVE_COUNT 26

// One owned block of FILEOS_MAX_PATH bytes per mapped letter.
static char* driveTable[DRIVE_COUNT];

void replaceChar(char* text, char from, char to)
{
    for (; *text; text++)
        if (*text == from)
            *text = to;
}

// Rewrites the caller's folder in place, turning slashes into backslashes, and stores a copy that
// ends in a backslash: "D:/DATA" is kept as "D:\DATA\".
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
    // Counts the backslash still to be added; >= keeps one byte for the terminator.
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

// The table keeps ownership of the returned text, which is valid until the letter is undefined;
// null means unmapped.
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
    // Lets applyDefaultDrive map C: again after the table is emptied.
    driveStatementSeen = 0;
}

uint8_t driveStatementSeen = 0;

// The comma-separated field of text from start, blanks trimmed at both ends.
static const char* nextField(const char* text, char* field, size_t size, bool* tooLong)
{
    const char* end = strchr(text, ',');
    if (!end)
        end = text + strlen(text);
    const char* start = text;
    while (start < end && (*start == ' ' || *start == '\t'))
        start++;
    const char* stop = end;
    while (stop > start && (stop[-1] == ' ' || stop[-1] == '\t'))
        stop--;
    size_t n = static_cast<size_t>(stop - start);
    *tooLong = n >= size;
    // An oversized field comes back empty, with tooLong set.
    if (*tooLong)
        n = 0;
    memcpy(field, start, n);
    field[n] = 0;
    // Null means no comma followed, so this was the last field.
    return *end ? end + 1 : nullptr;
}

int applyDriveStatement(const char* text)
{
    int drive = driveIndexOf(text[0]);
    if (drive < 0) {
        setRuntimeError(ERR_BAD_DRIVE_STATEMENT);
        return -1;
    }
    // Must come before the failure path below, which undefines the letter and would otherwise drop
    // an existing mapping.
    if (qkGetDrive(drive)) {
        setRuntimeError(ERR_DRIVE_DEFINED);
        return -1;
    }
    char rootPath[FILEOS_MAX_PATH], unused[FILEOS_MAX_PATH], curPath[FILEOS_MAX_PATH];
    bool rootTooLong = false, unusedTooLong = false, curTooLong = false;
    const char* p = strchr(text, ',');
    p = p ? nextField(p + 1, rootPath, sizeof rootPath, &rootTooLong) : nullptr;
    p = p ? nextField(p, unused, sizeof unused, &unusedTooLong) : nullptr;
    // p is null unless the text has at least three commas.
    if (!p || rootTooLong) {
        setRuntimeError(ERR_BAD_DRIVE_STATEMENT);
        return -1;
    }
    nextField(p, curPath, sizeof curPath, &curTooLong);
    if (curTooLong) {
        setRuntimeError(ERR_NAME_TOO_LONG);
        return -1;
    }
    // Only a successful statement sets the flag, so after a failed one the next still picks the
    // default drive.
    if (!driveStatementSeen)
        setDefaultDrive(drive);
    char expanded[FILEOS_MAX_PATH], work[FILEOS_MAX_PATH];
    char given[FILEOS_MAX_PATH + 2];
    snprintf(given, sizeof given, "%c:%s", 'A' + drive, curPath);
    // expanded + 2 skips the letter and colon.
    if (defineDrive(drive, rootPath) != 0 || setDriveCurrentDir(drive, "\\") != 0 ||
        expandFileName(given, expanded, work, sizeof expanded) != 0 || setDriveCurrentDir(drive, expanded + 2) != 0) {
        // Saved so that the cleanup cannot replace the error the caller will look up.
        int error = osGetLastError();
        undefineDrive(drive);
        osSetLastError(error);
        return -1;
    }
    driveStatementSeen = 1;
    return 0;
}

int applyDefaultDrive()
{
    return driveStatementSeen ? 0 : applyDriveStatement("C:,.,.,\\");
}

int driveIndexOf(char c)
{
    int upper = asciiUpper(static_cast<unsigned char>(c));
    return upper >= 'A' && upper <= 'Z' ? upper - 'A' : -1;
}

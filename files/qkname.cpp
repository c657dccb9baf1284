// qkname.cpp - the file front end and the translation of names.
#include "files/qkname.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "core/errors.h"
#include "core/scanning.h"
#include "core/utils.h"
#include "files/drives.h"
#include "files/fileos.h"
#include "files/qkuser.h"

int qkDelete(const char* name)
{
    return fileOsDelete(name);
}

int qkOpen(const char* name, int access, int createMode)
{
    return fileOsOpen(name, access, createMode);
}

int qkClose(int handle)
{
    return fileOsClose(handle);
}

static int failWith(int error)
{
    setRuntimeError(error);
    return -1;
}

static int copyName(const char* text, char* buffer, int size, int error)
{
    size_t n = strlen(text);
    if (n >= static_cast<size_t>(size))
        return failWith(error);
    memcpy(buffer, text, n + 1);
    return 0;
}

// The drive index of a drive letter (ASCII only, whatever the locale), -1
// for any other character.
static int driveIndex(char c)
{
    int upper = asciiUpper(static_cast<unsigned char>(c));
    return upper >= 'A' && upper <= 'Z' ? upper - 'A' : -1;
}

// The drive index of an expanded name "X:\...", -1 for any other form.
static int expandedDrive(const char* name)
{
    if (name[1] != ':' || name[2] != '\\')
        return -1;
    return driveIndex(name[0]);
}

int qkTranslateName(const char* name, char* buffer, int size)
{
    if (size > 0)
        buffer[0] = 0;
    if (!*name)
        return 0;
    if (name[0] == ':')
        return copyName(name + 1, buffer, size, ERR_NAME_TOO_LONG);
    if (isPrinterName(name))
        return failWith(ERR_FILE_NOT_FOUND);
    if (isRemotePath(name) || isDebugName(name))
        return failWith(ERR_NOT_LOCAL_NAME);
    // A name that is not in the expanded form has not been through a drive
    // table yet: it is the operating system's own.
    int drive = expandedDrive(name);
    const char* folder = drive < 0 ? nullptr : qkGetDrive(drive);
    if (!folder)
        return copyName(name, buffer, size, ERR_NAME_TOO_LONG);
    const char* rest = name + 3;
    size_t folderLength = strlen(folder);
    size_t restLength = strlen(rest);
    if (folderLength + restLength >= static_cast<size_t>(size))
        return failWith(ERR_NAME_TOO_LONG);
    memcpy(buffer, folder, folderLength);
    memcpy(buffer + folderLength, rest, restLength + 1);
    // The root of a mapped drive is the folder itself, without its "\".
    if (restLength == 0 && folderLength > 3)
        buffer[folderLength - 1] = 0;
    return 0;
}

int qkNameToOsName(const char* name, char* buffer, int size)
{
    if (qkTranslateName(name, buffer, size) != 0)
        return -1;
    if (name[0] == ':')
        return 0;
    if (strpbrk(name, "?*"))
        return failWith(ERR_WILDCARD_NAME);
    size_t n = strlen(buffer);
    if (n > 1 && buffer[n - 1] == '.' && buffer[n - 2] != '.' && buffer[n - 2] != '\\')
        buffer[n - 1] = 0;
    return 0;
}

int osNameToQkName(const char* path, char* buffer, int size)
{
    char full[FILEOS_MAX_PATH];
    if (fileOsFullPath(path, full, sizeof full) != 0)
        return -1;
    for (int drive = 0; drive < 26; drive++) {
        const char* folder = qkGetDrive(drive);
        if (!folder)
            continue;
        char fullFolder[FILEOS_MAX_PATH];
        if (fileOsFullPath(folder, fullFolder, sizeof fullFolder) != 0)
            return -1;
        size_t n = strlen(fullFolder);
        if (strlen(full) < n || compareBytesNoCase(full, fullFolder, n) != 0)
            continue;
        const char* rest = full + n;
        if (strlen(rest) + 3 >= static_cast<size_t>(size))
            return failWith(ERR_NO_LANGUAGE_NAME);
        snprintf(buffer, size, "%c:\\%s", 'A' + drive, rest);
        replaceChar(buffer, '/', '\\');
        return 0;
    }
    if (driveIndex(path[0]) >= 0 && path[1] == ':' && !qkGetDrive(driveIndex(path[0])))
        return copyName(path, buffer, size, ERR_NO_LANGUAGE_NAME);
    if (strlen(path) + 1 >= static_cast<size_t>(size))
        return failWith(ERR_NO_LANGUAGE_NAME);
    snprintf(buffer, size, ":%s", path);
    return 0;
}

int qkFreeSpace(const char* name, double* freeBytes)
{
    char path[FILEOS_MAX_PATH];
    if (qkTranslateName(name, path, sizeof path) != 0)
        return -1;
    return fileOsFreeSpace(path, freeBytes);
}

#define UNIQUE_NAME_TRIES 100

int uniqueNumberedName(char* name)
{
    size_t base = strlen(name);
    for (int n = 0; n < UNIQUE_NAME_TRIES; n++) {
        snprintf(name + base, 4, ".%d", n);
        int handle = qkOpen(name, OS_ACCESS_READ, OS_OPEN_EXISTING);
        if (handle >= 0) {
            qkClose(handle);
            continue;
        }
        if (fileOsGetError() == ERR_FILE_NOT_FOUND)
            return 0;
    }
    return ERR_NO_UNIQUE_NAME;
}

// qkname.cpp - the file front end and the translation of names.
#include "files/qkname.h"

#include <cstdio>
#include <cstring>

#include "core/basic.h"
#include "core/config.h"
#include "core/errors.h"
#include "core/platform/platform.h"
#include "core/scanning.h"
#include "core/utils.h"
#include "core/zvalloc.h"
#include "files/drives.h"
#include "files/fileos.h"
#include "files/qkuser.h"
#include "files/ufcb.h"

// Routes file operations by the kind of name or handle they are given. kindOf sorts a name by its
// prefix, and a QkName keeps that kind with the operating-system path or with the error its
// translation met, which is raised only when the path is needed. Opening yields a number from one
// shared space: a range each for the screen side and the debugger channels, one value each for the
// console and the printer device, and the file layer's own handles. The calls by handle choose
// their target from that number alone. Work for other layers goes through qkNameHooks, each hook
// being tested before its call.
QkNameHooks qkNameHooks;
// The unit behind QK_PRINTER_HANDLE, null while the printer device is closed. There is one for all
// users of that handle.
ufcb* printerDeviceUnit = nullptr;

// Sets the runtime error and yields -1, so that a caller can report and return in one statement.
static int failWith(int error)
{
    setRuntimeError(error);
    return -1;
}

static int copyName(const char* text, char* buffer, int size, int error)
{
    size_t n = strlen(text);
    // A length equal to size is refused too, because the NUL needs a byte: 10 characters need a
    // size of 11. Nothing is written on failure.
    if (n >= static_cast<size_t>(size))
        return failWith(error);
    memcpy(buffer, text, n + 1);
    return 0;
}


// ---- translation --------------------------------------------------------------

// A mapped folder's root keeps its separator: "\" alone, or "D:\".
static bool isRootFolder(const char* folder, size_t length)
{
    return length == 1 || (length == 3 && folder[1] == ':');
}

static bool startsWithNoCase(const char* name, const char* prefix)
{
    size_t n = strlen(prefix);
    return strlen(name) >= n && compareBytesNoCase(name, prefix, n) == 0;
}

// The one place where a name's prefixes are asked.
static QkNameKind kindOf(const char* name)
{
    if (isRemotePath(name))
        return QKNAME_CLIENT;
    if (isDebugName(name))
        return QKNAME_DEBUG;
    if (isPrinterName(name))
        return QKNAME_PRINTER;
    // ":CON:" has to be asked for before the last line, which would take its leading colon for a
    // system name.
    if (startsWithNoCase(name, "CON:") || startsWithNoCase(name, ":CON:"))
        return QKNAME_CONSOLE;
    if (isDialogName(name))
        return QKNAME_DIALOG;
    return name[0] == ':' ? QKNAME_SYSTEM : QKNAME_LOCAL;
}

// Turns an expanded name into an operating-system path. A name with a leading ":" only loses that
// colon; a drive name gets the drive's folder in place of its "X:\". With drive C on "/data/",
// "C:\SRC\A.TXT" becomes "/data/SRC/A.TXT" when fileNameCase is 0 and "/data/src/a.txt" when it is
// negative.
static int translateAs(QkNameKind kind, const char* qkname, char* buffer, int size)
{
    // Emptied first, so that a refused name leaves an empty path behind. An empty name is no error
    // and gives an empty path as well.
    if (size > 0)
        buffer[0] = 0;
    if (!*qkname)
        return 0;
    if (qkname[0] == ':')
        return copyName(qkname + 1, buffer, size, ERR_NAME_TOO_LONG);
    if (kind == QKNAME_PRINTER)
        return failWith(ERR_FILE_NOT_FOUND);
    if (kind == QKNAME_CLIENT || kind == QKNAME_DEBUG)
        return failWith(ERR_NOT_LOCAL_NAME);
    // Callers expand every name first; anything else is their fault.
    int nxDrive = driveIndexOf(qkname[0]);
    ZV_ASSERT(BETWEEN(0, 25, nxDrive));
    ZV_ASSERT(qkname[1] == ':');
    ZV_ASSERT(qkname[2] == '\\');
    const char* folder = qkGetDrive(nxDrive);
    if (!folder) {
        // A letter without a folder names nothing on this system.
        osSetLastError(OS_ERROR_PATH_NOT_FOUND);
        return -1;
    }
    // The rest is joined straight onto the folder, which therefore has to end with its own
    // separator.
    const char* rest = qkname + 3;
    size_t folderLength = strlen(folder);
    size_t restLength = strlen(rest);
    if (folderLength + restLength >= static_cast<size_t>(size))
        return failWith(ERR_NAME_TOO_LONG);
    memcpy(buffer, folder, folderLength);
    char* out = buffer + folderLength;
    // The loop includes index restLength and so copies the NUL. The case setting changes the rest
    // of the name only, never the mapped folder.
    for (size_t i = 0; i <= restLength; i++) {
        int c = static_cast<unsigned char>(rest[i]);
        out[i] = static_cast<char>(fileNameCase < 0 ? asciiLower(c) : fileNameCase > 0 ? asciiUpper(c) : c);
    }
    // For a bare "C:\" the folder's closing separator is dropped, "/data/" giving "/data". A root
    // keeps it, since "/" would otherwise become an empty path.
    if (restLength == 0 && !isRootFolder(folder, folderLength))
        buffer[folderLength - 1] = 0;
    replaceChar(buffer, '\\', '/');
    return 0;
}

static int osNameAs(QkNameKind kind, const char* name, char* buffer, int size)
{
    if (translateAs(kind, name, buffer, size) != 0)
        return -1;
    // A system name is taken literally: wildcard characters and a closing dot in it are left
    // alone.
    if (name[0] == ':')
        return 0;
    if (strpbrk(name, "?*"))
        return failWith(ERR_WILDCARD_NAME);
    size_t n = strlen(buffer);
    // One closing dot is dropped, so "A." names the file "A". A dot after another dot or after a
    // separator stays, as "." and ".." name folders.
    if (n > 1 && buffer[n - 1] == '.' && buffer[n - 2] != '.' && buffer[n - 2] != '/')
        buffer[n - 1] = 0;
    return 0;
}

// Lets wildcards and a closing dot through, which qkNameToOsName refuses and drops, so it also
// serves directory patterns.
int qkTranslateName(const char* qkname, char* buffer, int size)
{
    return translateAs(kindOf(qkname), qkname, buffer, size);
}

int qkNameToOsName(const char* name, char* buffer, int size)
{
    return osNameAs(kindOf(name), name, buffer, size);
}

// Fails only when the name does not fit result->name. A name that has no path still succeeds:
// osPath is then empty and osPathError holds the reason, for the later call that needs the path.
int qkNameClassify(const char* expanded, QkName* result)
{
    if (copyName(expanded, result->name, sizeof result->name, ERR_NAME_TOO_LONG) != 0)
        return -1;
    result->kind = kindOf(result->name);
    // Only a local name with a drive letter has a drive, counted from A as 0, so "C:\X" gives 2.
    result->drive = result->kind == QKNAME_LOCAL && result->name[0] && result->name[1] == ':'
                        ? driveIndexOf(result->name[0])
                        : -1;
    result->osPath[0] = 0;
    result->osPathError = 0;
    // A dialog's name and an unexpanded console name are no path of this
    // system; the chosen file or the console stands for them.
    bool hasNoPath = result->kind == QKNAME_DIALOG || (result->kind == QKNAME_CONSOLE && result->name[0] != ':');
    // The translation below may set an error that is only recorded in the result, so the caller's
    // last error is kept here and put back at the end.
    int entryError = osGetLastError();
    if (hasNoPath)
        setRuntimeError(ERR_NOT_LOCAL_NAME);
    if (hasNoPath || osNameAs(result->kind, result->name, result->osPath, sizeof result->osPath) != 0) {
        result->osPath[0] = 0;
        result->osPathError = osGetLastError();
    }
    osSetLastError(entryError);
    return 0;
}

int qkNameExpand(const char* name, QkName* result)
{
    char expanded[FILEOS_MAX_PATH], work[FILEOS_MAX_PATH];
    if (expandFileName(name, expanded, work, sizeof expanded) != 0)
        return -1;
    return qkNameClassify(expanded, result);
}

// The name's operating-system path, or none with its translation's error.
static const char* osPathOf(const QkName& name)
{
    // The error stored at classification is raised now, so the caller sees it as if the
    // translation had just failed.
    if (name.osPathError) {
        osSetLastError(name.osPathError);
        return nullptr;
    }
    return name.osPath;
}

int osNameToQkName(const char* path, char* buffer, int size)
{
    char full[FILEOS_MAX_PATH];
    if (fileOsFullPath(path, full, sizeof full) != 0)
        return -1;
    // Drives are tried from A to Z and the first folder that begins the path wins. When one mapped
    // folder lies inside another, the earlier letter decides, not the longer folder.
    for (int drive = 0; drive < 26; drive++) {
        const char* folder = qkGetDrive(drive);
        if (!folder)
            continue;
        char fullFolder[FILEOS_MAX_PATH];
        // Both sides are brought to their full form, so that a relative path or folder can match
        // by its leading bytes.
        if (fileOsFullPath(folder, fullFolder, sizeof fullFolder) != 0)
            return -1;
        size_t n = strlen(fullFolder);
        if (strlen(full) < n || compareBytesNoCase(full, fullFolder, n) != 0)
            continue;
        const char* rest = full + n;
        // The 3 is for the drive letter, colon and backslash, and the equal case for the NUL: a
        // rest of 7 characters needs a size of 11.
        if (strlen(rest) + 3 >= static_cast<size_t>(size))
            return failWith(ERR_NO_LANGUAGE_NAME);
        snprintf(buffer, size, "%c:\\%s", 'A' + drive, rest);
        replaceChar(buffer, '/', '\\');
        return 0;
    }
    // A path that starts with a drive letter without a folder is returned as it stands, without
    // the ":" prefix.
    if (driveIndexOf(path[0]) >= 0 && path[1] == ':' && !qkGetDrive(driveIndexOf(path[0])))
        return copyName(path, buffer, size, ERR_NO_LANGUAGE_NAME);
    if (strlen(path) + 1 >= static_cast<size_t>(size))
        return failWith(ERR_NO_LANGUAGE_NAME);
    // The path goes out as it was given, not in its full form. The ":" in front makes translateAs
    // return it unchanged.
    snprintf(buffer, size, ":%s", path);
    return 0;
}

// ---- the handle space ----------------------------------------------------------

bool isRemoteHandle(int handle)
{
    return BETWEEN(QK_FIRST_REMOTE_HANDLE, QK_LAST_REMOTE_HANDLE, handle);
}

bool isDebugChannelHandle(int handle)
{
    return BETWEEN(QK_FIRST_DEBUG_HANDLE, QK_LAST_DEBUG_HANDLE, handle);
}

int debugChannelHandle(int channel)
{
    return channel + QK_FIRST_DEBUG_HANDLE;
}

bool isNonDiskHandle(int handle)
{
    return isRemoteHandle(handle) || isDebugChannelHandle(handle) || handle == QK_CONSOLE_HANDLE ||
           handle == QK_PRINTER_HANDLE;
}

// The screen side's files and the debugger channels have no local file
// behind them; the console and printer handles are passed to the file layer
// as they are, which answers for them as for any handle it never opened.
static bool isOffMachineHandle(int handle)
{
    return isRemoteHandle(handle) || isDebugChannelHandle(handle);
}

// ---- files by name -------------------------------------------------------------

// "DEBUG:n": channel n (0 when no number follows) as a handle.
static int openDebugChannel(const char* name)
{
    // The name must contain a colon, which its kind ensures for the caller in qkOpen.
    const char* p = strchr(name, ':') + 1;
    int64_t channel = 0;
    // The loop stops once the number passes the last debug handle, so a long run of digits cannot
    // overflow channel before the range check below.
    while (*p >= '0' && *p <= '9' && channel <= QK_LAST_DEBUG_HANDLE)
        channel = channel * 10 + (*p++ - '0');
    if (channel + QK_FIRST_DEBUG_HANDLE > QK_LAST_DEBUG_HANDLE)
        return failWith(ERR_NAME_TOO_LONG);
    return debugChannelHandle(static_cast<int>(channel));
}

static int closePrinterDevice()
{
    if (!printerDeviceUnit)
        return failWith(ERR_NO_PRINTER_DEVICE);
    int error = qkNameHooks.closeCommandOutputFile ? qkNameHooks.closeCommandOutputFile(&printerDeviceUnit)
                                                   : ERR_NOT_LOCAL_NAME;
    // Cleared even when the close failed, so that the next open starts afresh and does not close
    // the same unit again.
    printerDeviceUnit = nullptr;
    return error ? failWith(error) : 0;
}

static int openPrinterDevice(const char* name)
{
    // A device left open is closed first, since there is room for one unit only. An error from
    // that close does not stop the new open.
    if (printerDeviceUnit)
        closePrinterDevice();
    if (!qkNameHooks.openCommandOutputFile)
        return failWith(ERR_NOT_LOCAL_NAME);
    int error = qkNameHooks.openCommandOutputFile(name, &printerDeviceUnit, 0);
    if (error) {
        printerDeviceUnit = nullptr;
        return failWith(error);
    }
    return QK_PRINTER_HANDLE;
}

// ---- the client current folder --------------------------------------------------

static char* clientFolder = nullptr;

// Keeps its own copy of the folder, ending with a separator as clientPathToLocal expects. The old
// copy is freed first, so folder must not point into what clientCurrentDir returned, and when
// memory is short no folder is set.
int setClientCurrentDir(const char* folder)
{
    freeClientCurrentDir();
    size_t length = strlen(folder);
    // Room for the separator that may be added and the NUL.
    clientFolder = static_cast<char*>(ZV_MALLOC(length + 2));
    if (!clientFolder)
        return ERR_OUT_OF_MEMORY;
    memcpy(clientFolder, folder, length + 1);
    // An empty folder becomes "\". The length is tested first because folder[length - 1] would
    // otherwise lie before the text.
    if (length == 0 || (folder[length - 1] != '\\' && folder[length - 1] != '/')) {
        clientFolder[length] = '\\';
        clientFolder[length + 1] = 0;
    }
    return 0;
}

const char* clientCurrentDir()
{
    // Null while no folder is set. The text still belongs to this code and lasts until the folder
    // is next set or freed.
    return clientFolder;
}

void freeClientCurrentDir()
{
    ZV_FREE(clientFolder);
    // Null marks the folder as not set, which clientPathToLocal asks for.
    clientFolder = nullptr;
}

// Resolves a screen-side name against the client's current folder: with "C:\WORK\" set, "@:A.TXT"
// gives "C:\WORK\A.TXT". After "@::" the text is taken as it stands and the folder is ignored.
int clientPathToLocal(const char* name, char* buffer, int size)
{
    if (strncmp(name, "@::", 3) == 0)
        return copyName(name + 3, buffer, size, ERR_NAME_TOO_LONG);
    const char* rest = strncmp(name, "@:", 2) == 0 ? name + 2 : name;
    // Without a folder the name stays relative to the process's own current folder, and an empty
    // one becomes ".".
    if (!clientFolder)
        return copyName(*rest ? rest : ".", buffer, size, ERR_NAME_TOO_LONG);
    // The stored folder already ends with a separator, so one leading backslash is dropped to
    // avoid a double one.
    if (*rest == '\\')
        rest++;
    size_t folderLength = strlen(clientFolder), restLength = strlen(rest);
    if (folderLength + restLength >= static_cast<size_t>(size))
        return failWith(ERR_NAME_TOO_LONG);
    memcpy(buffer, clientFolder, folderLength);
    memcpy(buffer + folderLength, rest, restLength + 1);
    return 0;
}

int clientOsPath(const char* name, char* buffer, int size)
{
    char local[FILEOS_MAX_PATH];
    if (clientPathToLocal(name, local, sizeof local) != 0)
        return -1;
    if (driveIndexOf(local[0]) >= 0 && local[1] == ':') {
        // The screen side runs on this machine: its drive letters are ours.
        const char* rest = local + 2;
        // The separator after the colon is optional here: "c:a/b" and "c:/a/b" both become
        // "C:\a\b", counted from the drive's root.
        if (*rest == '\\' || *rest == '/')
            rest++;
        char expanded[FILEOS_MAX_PATH];
        if (snprintf(expanded, sizeof expanded, "%c:\\%s", asciiUpper(local[0]), rest) >= static_cast<int>(sizeof expanded))
            return failWith(ERR_NAME_TOO_LONG);
        replaceChar(expanded, '/', '\\');
        return qkTranslateName(expanded, buffer, size);
    }
    // Without a drive letter there is no mapping to apply, and only the separators change.
    replaceChar(local, '\\', '/');
    return copyName(local, buffer, size, ERR_NAME_TOO_LONG);
}

// Expands and translates the text after the name's first colon, hands that path to the dialog and
// returns the chosen name. The name must contain a colon, and nameOut must have room for
// FILEOS_MAX_PATH bytes.
int qkAskFileName(const char* name, char* nameOut)
{
    char expanded[FILEOS_MAX_PATH], work[FILEOS_MAX_PATH];
    if (expandFileName(strchr(name, ':') + 1, expanded, work, sizeof expanded) != 0 ||
        qkTranslateName(expanded, work, sizeof work) != 0)
        return -1;
    if (!qkNameHooks.fileDialog)
        return failWith(ERR_NOT_LOCAL_NAME);
    char chosen[FILEOS_MAX_PATH] = "";
    // Every result but 0 is taken as an error number, and nameOut is then left as it was.
    int result = qkNameHooks.fileDialog(name, work, chosen, sizeof chosen);
    if (result != 0)
        return failWith(result);
    return copyName(chosen, nameOut, FILEOS_MAX_PATH, ERR_NAME_TOO_LONG);
}

int qkOpen(const QkName& name, char* nameOut, int access, int createMode)
{
    char local[FILEOS_MAX_PATH];
    // A caller that does not want the name passes null, and the local buffer stands in, as the
    // dialog case needs somewhere to put its answer.
    if (!nameOut)
        nameOut = local;
    memcpy(nameOut, name.name, strlen(name.name) + 1);
    switch (name.kind) {
    case QKNAME_CLIENT:
        if (!qkNameHooks.clientOpen)
            return failWith(ERR_NOT_LOCAL_NAME);
        return qkNameHooks.clientOpen(name.name, access, createMode);
    case QKNAME_DEBUG:
        return openDebugChannel(name.name);
    case QKNAME_PRINTER:
        return openPrinterDevice(name.name);
    case QKNAME_CONSOLE:
        return QK_CONSOLE_HANDLE;
    case QKNAME_DIALOG: {
        if (qkAskFileName(name.name, nameOut) != 0)
            return -1;
        char path[FILEOS_MAX_PATH];
        // The dialog's choice is a new name that was never classified, so it is translated here.
        // nameOut then holds the chosen name in place of the dialog's.
        if (qkNameToOsName(nameOut, path, sizeof path) != 0)
            return -1;
        return fileOsOpen(path, access, createMode);
    }
    case QKNAME_LOCAL:
    case QKNAME_SYSTEM:
        break;
    }
    // Only local and system names get this far; one whose translation failed raises its stored
    // error here.
    const char* path = osPathOf(name);
    return path ? fileOsOpen(path, access, createMode) : -1;
}

int qkOpen(const char* name, char* nameOut, int access, int createMode)
{
    QkName classified;
    if (qkNameClassify(name, &classified) != 0)
        return -1;
    return qkOpen(classified, nameOut, access, createMode);
}

int qkDelete(const QkName& name)
{
    if (name.kind == QKNAME_CLIENT)
        return qkNameHooks.clientDelete ? qkNameHooks.clientDelete(name.name) : failWith(ERR_NOT_LOCAL_NAME);
    // Names of other kinds have no hook for deletion: they are deleted by their path or fail with
    // the error stored for it.
    const char* path = osPathOf(name);
    return path ? fileOsDelete(path) : -1;
}

int qkDelete(const char* name)
{
    QkName classified;
    return qkNameClassify(name, &classified) != 0 ? -1 : qkDelete(classified);
}

int qkListDirectory(const char* pattern, int kind, fileOsDirEntry** entries, int* count)
{
    *entries = nullptr;
    *count = 0;
    if (isRemotePath(pattern)) {
        if (!qkNameHooks.clientListDirectory)
            return failWith(ERR_NOT_LOCAL_NAME);
        return qkNameHooks.clientListDirectory(pattern, kind, entries, count);
    }
    char path[FILEOS_MAX_PATH];
    // qkNameToOsName would refuse the pattern's wildcards, so the plain translation is used.
    if (qkTranslateName(pattern, path, sizeof path) != 0)
        return -1;
    // The layer below counts 1 files and 2 folders as we do; 3 is its 0, all.
    return fileOsListDirectory(path, kind == 3 ? 0 : kind, entries, count);
}

int qkFreeSpace(const char* name, double* freeBytes)
{
    if (isRemotePath(name))
        return qkNameHooks.clientFreeSpace ? qkNameHooks.clientFreeSpace(name, freeBytes)
                                           : failWith(ERR_NOT_LOCAL_NAME);
    char path[FILEOS_MAX_PATH];
    if (qkTranslateName(name, path, sizeof path) != 0)
        return -1;
    return fileOsFreeSpace(path, freeBytes);
}

int qkIsDirectory(const char* name)
{
    if (isRemotePath(name))
        return qkNameHooks.clientIsDirectory ? qkNameHooks.clientIsDirectory(name) : failWith(ERR_NOT_LOCAL_NAME);
    char path[FILEOS_MAX_PATH];
    if (qkNameToOsName(name, path, sizeof path) != 0)
        return -1;
    return fileOsIsDirectory(path);
}

// Gives 1 only when both names expand to local or system names with a path and the system finds
// them to be one file. Any failure counts as not the same, and the caller's last error is
// restored, so the question leaves no trace.
int qkSameFile(const char* nameA, const char* nameB)
{
    int entryError = osGetLastError();
    QkName a, b;
    int same = 0;
    if (qkNameExpand(nameA, &a) == 0 && qkNameExpand(nameB, &b) == 0) {
        bool local = (a.kind == QKNAME_LOCAL || a.kind == QKNAME_SYSTEM) &&
                     (b.kind == QKNAME_LOCAL || b.kind == QKNAME_SYSTEM);
        same = local && !a.osPathError && !b.osPathError && osSameFile(a.osPath, b.osPath) == 1;
    }
    osSetLastError(entryError);
    return same;
}

// The operating-system path of a local name; the screen side's names have none.
static int localPath(const char* name, char* path)
{
    if (isRemotePath(name))
        return failWith(ERR_NOT_LOCAL_NAME);
    return qkNameToOsName(name, path, FILEOS_MAX_PATH);
}

int qkRename(const char* oldName, const char* newName, int mode)
{
    char oldPath[FILEOS_MAX_PATH], newPath[FILEOS_MAX_PATH];
    // Both names are translated before the rename, so a bad new name leaves the old file alone.
    if (localPath(oldName, oldPath) != 0 || localPath(newName, newPath) != 0)
        return -1;
    return fileOsRename(oldPath, newPath, mode);
}

int qkMakeDirectory(const char* name)
{
    char path[FILEOS_MAX_PATH];
    return localPath(name, path) != 0 ? -1 : fileOsMakeDirectory(path);
}

int qkRemoveDirectory(const char* name)
{
    char path[FILEOS_MAX_PATH];
    return localPath(name, path) != 0 ? -1 : fileOsRemoveDirectory(path);
}

int qkSetAttributes(const char* name, int attributes)
{
    char path[FILEOS_MAX_PATH];
    return localPath(name, path) != 0 ? -1 : fileOsSetAttributes(path, attributes);
}

int qkSetFileTime(const char* name, const int64_t* time)
{
    char path[FILEOS_MAX_PATH];
    return localPath(name, path) != 0 ? -1 : fileOsSetFileTime(path, static_cast<uint64_t>(*time));
}

int qkIsPlainName(const QkName& name)
{
    if (name.kind == QKNAME_CLIENT)
        return failWith(ERR_NOT_LOCAL_NAME);
    const char* path = osPathOf(name);
    return path ? fileOsIsPlainName(path) : -1;
}

int qkIsPlainName(const char* name)
{
    QkName classified;
    return qkNameClassify(name, &classified) != 0 ? -1 : qkIsPlainName(classified);
}

// ---- files by handle ------------------------------------------------------------

// Text records onto the console's or the printer device's unit.
static int64_t writeUnitRecords(ufcb* unit, const void* bytes, int64_t count)
{
    if (!unit)
        return failWith(ERR_NO_PRINTER_DEVICE);
    if (!qkNameHooks.writeTextRecords)
        return failWith(ERR_NOT_LOCAL_NAME);
    // The hook takes its count as an int, so a larger one is refused instead of being cut by the
    // cast.
    if (count < 0 || count > INT32_MAX)
        return failWith(ERR_RECORD_OVERFLOW);
    // A record the unit refuses is not counted, and sets no error.
    int error = qkNameHooks.writeTextRecords(unit, static_cast<const char*>(bytes), static_cast<int>(count));
    return error ? 0 : count;
}

int64_t qkWrite(int handle, const void* bytes, int64_t count)
{
    if (isRemoteHandle(handle))
        return qkNameHooks.clientWrite ? qkNameHooks.clientWrite(handle, bytes, count) : failWith(ERR_NOT_LOCAL_NAME);
    if (isDebugChannelHandle(handle)) {
        if (!qkNameHooks.writeDebuggerChannel)
            return failWith(ERR_NOT_LOCAL_NAME);
        // Takes off what debugChannelHandle added, so the hook gets the channel number again.
        return qkNameHooks.writeDebuggerChannel(handle - QK_FIRST_DEBUG_HANDLE, bytes, count);
    }
    if (handle == QK_CONSOLE_HANDLE)
        return writeUnitRecords(t.tufcb, bytes, count);
    if (handle == QK_PRINTER_HANDLE)
        return writeUnitRecords(printerDeviceUnit, bytes, count);
    return fileOsWrite(handle, bytes, count);
}

int64_t qkRead(int handle, void* buffer, int64_t count)
{
    if (isRemoteHandle(handle))
        return qkNameHooks.clientRead ? qkNameHooks.clientRead(handle, buffer, count) : failWith(ERR_NOT_LOCAL_NAME);
    if (isDebugChannelHandle(handle))
        return failWith(ERR_NOT_LOCAL_NAME);
    return fileOsRead(handle, buffer, count);
}

int qkClose(int handle)
{
    if (isRemoteHandle(handle))
        return qkNameHooks.clientClose ? qkNameHooks.clientClose(handle) : failWith(ERR_NOT_LOCAL_NAME);
    // Opening these only handed out a number, so there is nothing to release and closing succeeds.
    if (isDebugChannelHandle(handle) || handle == QK_CONSOLE_HANDLE)
        return 0;
    if (handle == QK_PRINTER_HANDLE)
        return closePrinterDevice();
    return fileOsClose(handle);
}

int qkIsDiskFile(int handle)
{
    return isNonDiskHandle(handle) ? 0 : fileOsIsDiskFile(handle);
}

int64_t qkSeek(int handle, int64_t offset, int origin)
{
    return isOffMachineHandle(handle) ? failWith(ERR_NOT_LOCAL_NAME) : fileOsSeek(handle, offset, origin);
}

int64_t qkLength(int handle)
{
    return isOffMachineHandle(handle) ? failWith(ERR_NOT_LOCAL_NAME) : fileOsLength(handle);
}

int qkRewind(int handle)
{
    return isOffMachineHandle(handle) ? failWith(ERR_NOT_LOCAL_NAME) : fileOsRewind(handle);
}

int qkTruncate(int handle)
{
    return isOffMachineHandle(handle) ? failWith(ERR_NOT_LOCAL_NAME) : fileOsTruncate(handle);
}

int qkGetFileTime(int handle, int64_t* time)
{
    if (isOffMachineHandle(handle))
        return failWith(ERR_NOT_LOCAL_NAME);
    // The value is stored for the caller whatever the result, so it starts at 0 and not undefined.
    uint64_t lastWrite = 0;
    int result = fileOsGetFileTime(handle, &lastWrite);
    *time = static_cast<int64_t>(lastWrite);
    return result;
}

int qkLockBytes(int handle, int64_t offset, int64_t length, int seconds, int triesPerSecond, int tag)
{
    if (isOffMachineHandle(handle))
        return failWith(ERR_NOT_LOCAL_NAME);
    // Only QK_LOCK_BRIEF asks for the brief lock; any other tag takes the ordinary one.
    return tag == QK_LOCK_BRIEF ? fileOsLockBrief(handle, offset, length, seconds, triesPerSecond)
                                : fileOsLock(handle, offset, length, seconds, triesPerSecond);
}

int qkUnlockBytes(int handle, int64_t offset, int64_t length)
{
    return isOffMachineHandle(handle) ? failWith(ERR_NOT_LOCAL_NAME) : fileOsUnlock(handle, offset, length);
}

// A plain question that raises no error of its own. Negative offsets and empty ranges answer false
// before the casts, which would turn an offset of -1 into a huge one.
bool qkHoldsBytes(int handle, int64_t offset, int64_t length)
{
    return !isOffMachineHandle(handle) && offset >= 0 && length > 0 &&
           fileOsHoldsLock(handle, static_cast<uint64_t>(offset), static_cast<uint64_t>(length));
}

// Must not pass 100: the four bytes given to snprintf hold ".99" and the NUL, while ".100" would
// be cut to ".10" and try a number twice.
#define UNIQUE_NAME_TRIES 100

// Appends ".0" to ".99" in turn and leaves in name the first one that does not exist, returning 0.
// The buffer needs four bytes from the end of the name on, and the name must already be expanded,
// as qkOpen does not do that. The file itself is not created.
int uniqueNumberedName(char* name)
{
    size_t base = strlen(name);
    for (int n = 0; n < UNIQUE_NAME_TRIES; n++) {
        snprintf(name + base, 4, ".%d", n);
        int handle = qkOpen(name, nullptr, OS_ACCESS_READ, OFW_EXISTING);
        if (handle >= 0) {
            qkClose(handle);
            continue;
        }
        // Only a missing file makes the name free. One that fails to open for another reason may
        // exist, so the next number is tried.
        if (fileOsGetError() == ERR_FILE_NOT_FOUND)
            return 0;
    }
    return ERR_NO_UNIQUE_NAME;
}

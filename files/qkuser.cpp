// qkuser.cpp - user paths and file-name expansion.
#include "files/qkuser.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/basic.h"
#include "core/config.h"
#include "core/errors.h"
#include "core/scanning.h"
#include "core/utils.h"
#include "core/zvalloc.h"
#include "files/drives.h"
#include "files/fileos.h"
#include "files/qkname.h"

// Turns the names that programs and commands give into one expanded form, using state held here:
// the default drive and a current folder per drive, allocated when first set. An expansion trims
// the name, lets the substitution hook rewrite it, picks out client, system and device names, and
// resolves what remains against a drive's current folder. setDefaultDrive must run before
// expandFileName, expandFileNameNoSubst or qkgetCurrentPath, because these ask for the default
// drive.
#define DRIVE_COUNT 26

// The 0 is only a starting value; getDefaultDrive refuses to answer until dfltdriveassigned is
// set.
static int defaultDrive = 0;
static bool dfltdriveassigned = false;
// Per drive an owned block of ZV_MAX_PATH characters, or none for "\".
static char* driveCurrentDirs[DRIVE_COUNT];

// Answers -1 so that a caller can set the error and leave in one return statement.
static int failWith(int error)
{
    setRuntimeError(error);
    return -1;
}

static int copyName(const char* text, char* buffer, int size)
{
    size_t n = strlen(text);
    // Equality is refused too, since the terminator needs a place: 8 characters need a size of 9.
    if (n >= static_cast<size_t>(size))
        return failWith(ERR_NAME_TOO_LONG);
    // Source and target may be the same buffer, as when expandSubstitutedName passes work as both
    // name and scratch, so memcpy would not do here.
    memmove(buffer, text, n + 1);
    return 0;
}

// A negative fileNameCase folds to lower case, a positive one to upper, and 0 leaves the character
// as it is.
static int foldCase(int c)
{
    return fileNameCase < 0 ? asciiLower(c) : fileNameCase > 0 ? asciiUpper(c) : c & 0xFF;
}

static void foldText(char* text)
{
    // The cast to unsigned char keeps bytes above 127 from reaching foldCase as negative numbers.
    for (; *text; text++)
        *text = static_cast<char>(foldCase(static_cast<unsigned char>(*text)));
}

// The letter of a drive as expanded names write it.
static char driveLetter(int drive)
{
    // Unlike foldCase, a fileNameCase of 0 still gives a capital: drive 2 is "C" unless the
    // setting is negative, then "c".
    return static_cast<char>(fileNameCase < 0 ? 'a' + drive : 'A' + drive);
}


// ---- drives and folders ---------------------------------------------------------

void setDefaultDrive(int drive)
{
    ZV_ASSERT(BETWEEN(0, 25, drive));
    defaultDrive = drive;
    dfltdriveassigned = true;
}

int getDefaultDrive()
{
    ZV_ASSERT(dfltdriveassigned);
    return defaultDrive;
}

bool defaultDriveAssigned()
{
    return dfltdriveassigned;
}

// Every check, and the allocation, comes before the table's text is touched, which is why a
// failure leaves the old folder in force.
int setDriveCurrentDir(int drive, const char* folder)
{
    ZV_ASSERT(BETWEEN(0, 25, drive));
    // Leaves room for the drive letter, the colon and the terminator in name, and likewise for the
    // "\" that may be added to temp.
    if (strlen(folder) + 2 >= ZV_MAX_PATH)
        return failWith(ERR_NAME_TOO_LONG);
    // Current folders are taken from the drive's root.
    if (folder[0] != '\\')
        return failWith(ERR_NOT_A_FOLDER);
    char name[ZV_MAX_PATH];
    snprintf(name, sizeof name, "%c:%s", 'A' + drive, folder);
    int isFolder = qkIsDirectory(name);
    // A folder that is not there is no folder, as a file is not; other
    // failures (an unreadable folder) are passed on.
    int error = isFolder < 0 ? fileOsGetError() : 0;
    // The error is left as it stands here, so the caller sees the real cause rather than "not a
    // folder".
    if (isFolder < 0 && error != ERR_FILE_NOT_FOUND && error != ERR_PATH_NOT_FOUND)
        return -1;
    if (isFolder <= 0)
        return failWith(ERR_NOT_A_FOLDER);
    // The block has the full path size, so later changes of this drive's folder reuse it whatever
    // their length.
    if (!driveCurrentDirs[drive]) {
        driveCurrentDirs[drive] = static_cast<char*>(ZV_MALLOC(ZV_MAX_PATH));
        if (!driveCurrentDirs[drive])
            return failWith(ERR_OUT_OF_MEMORY);
    }
    char* curPath = driveCurrentDirs[drive];
    char temp[ZV_MAX_PATH];
    ZV_ASSERT(qkuserDirSeparate(folder, temp, ZV_MAX_PATH) == 0);
    memcpy(curPath, temp, strlen(temp) + 1);
    return 0;
}

int getDriveCurrentDir(int drive, char* buffer, int size)
{
    ZV_ASSERT(BETWEEN(0, 25, drive));
    if (copyName(driveCurrentDirs[drive] ? driveCurrentDirs[drive] : "\\", buffer, size) != 0)
        return -1;
    // Folding happens on the caller's copy; the table keeps the case the folder was set with, so a
    // later change of fileNameCase takes effect at the next call.
    foldText(buffer);
    return 0;
}

int qkgetCurrentPath(char* buffer, int size)
{
    int drive = getDefaultDrive();
    char folder[ZV_MAX_PATH];
    if (getDriveCurrentDir(drive, folder, sizeof folder) != 0)
        return -1;
    // The 2 stands for the letter and colon; with the terminator, "\data\" (6 characters) needs a
    // size of 9.
    if (strlen(folder) + 2 >= static_cast<size_t>(size))
        return failWith(ERR_NAME_TOO_LONG);
    snprintf(buffer, size, "%c:%s", driveLetter(drive), folder);
    return 0;
}

void freeDriveCurrentDirs()
{
    for (char*& folder : driveCurrentDirs) {
        ZV_FREE(folder);
        // A null entry reads as "\" again, and makes the next setDriveCurrentDir allocate a new
        // block instead of writing to a freed one.
        folder = nullptr;
    }
}

void freeUserPaths()
{
    freeDriveCurrentDirs();
    // The table goes too: exit empties it early only when the server file is open.
    freeDriveTable();
}

// ---- name tests ------------------------------------------------------------------

static bool hasPrefix(const char* name, const char* prefix)
{
    size_t n = strlen(prefix);
    return strlen(name) >= n && compareBytesNoCase(name, prefix, n) == 0;
}

bool isPrinterName(const char* name)
{
    return hasPrefix(name, "PRN:") || hasPrefix(name, "WIN:") || hasPrefix(name, "PREVIEW:") ||
           hasPrefix(name, "DIRECT:");
}

bool isWindowPrinterName(const char* name)
{
    return hasPrefix(name, "WIN:") || hasPrefix(name, "PREVIEW:");
}

bool isDialogName(const char* name)
{
    return hasPrefix(name, "OPEN:") || hasPrefix(name, "SAVE:");
}

bool isDebugName(const char* name)
{
    return hasPrefix(name, "DEBUG:");
}

bool isRemotePath(const char* name)
{
    return name[0] == '@' && name[1] == ':';
}

// The answer points into name itself, so it lives only as long as name does. Without a "\" the
// whole name comes back, drive included: "C:X.DAT" gives "C:X.DAT".
const char* fileNamePart(const char* name)
{
    if (name[0] == ':')
        return fileOsBaseName(name + 1);
    const char* part = name;
    if (isRemotePath(name)) {
        part = name + 2;
        for (const char* p = part; *p; p++)
            if (*p == '\\' || *p == '/')
                part = p + 1;
        return part;
    }
    const char* slash = strrchr(name, '\\');
    return slash ? slash + 1 : name;
}

// The dot is part of the answer, and the first one counts: "A.B.C" gives ".B.C". Dots in folder
// names are passed over because the search starts at the file-name part.
const char* fileNameExtension(const char* name)
{
    return strchr(fileNamePart(name), '.');
}

int qkuserDirSeparate(const char* path, char* output, int size)
{
    if (path[0] == ':') {
        // One place for the colon and at least one for the remainder's terminator.
        if (size < 2)
            return failWith(ERR_NAME_TOO_LONG);
        output[0] = ':';
        return fileOsDirSeparate(path + 1, output + 1, size - 1);
    }
    size_t n = strlen(path);
    bool separated = n > 0 && path[n - 1] == '\\';
    // Counts the "\" only if it has to be added: "\DATA" needs a size of 7, "\DATA\" also 7. An
    // empty path becomes "\".
    if (n + (separated ? 0 : 1) >= static_cast<size_t>(size))
        return failWith(ERR_NAME_TOO_LONG);
    memmove(output, path, n);
    if (!separated)
        output[n++] = '\\';
    output[n] = 0;
    return 0;
}

bool isSystemFolder(const char* folder)
{
    return folder[0] == '/' || folder[0] == ':';
}

int configuredFolderFile(const char* folder, const char* file, char* output, int size)
{
    size_t n = strlen(folder);
    int written;
    if (isSystemFolder(folder)) {
        // A bare ":" counts as separated, so it gives ":file" and not ":/file", which would name
        // the root. "/srv" gives ":/srv/file".
        bool separated = n > 0 && (folder[n - 1] == '/' || (folder[0] == ':' && n == 1));
        written = snprintf(output, static_cast<size_t>(size), "%s%s%s%s", folder[0] == ':' ? "" : ":", folder,
                           separated ? "" : "/", file);
    } else {
        bool separated = n > 0 && folder[n - 1] == '\\';
        written = snprintf(output, static_cast<size_t>(size), "%s%s%s", folder, separated ? "" : "\\", file);
    }
    // snprintf answers the length it would have needed, so a value of size or more means the text
    // was cut.
    if (written < 0 || written >= size)
        return failWith(ERR_NAME_TOO_LONG);
    return 0;
}

// ---- text routines -----------------------------------------------------------------

int copyTrimmed(char* output, const char* name, int size)
{
    // The length is checked before trimming, so trailing blanks count against size.
    if (copyName(name, output, size) != 0)
        return -1;
    trimTrailingBlanks(output);
    return 0;
}

int appendSpan(const char* start, const char* end, int* offset, char* buffer, int size)
{
    int n = static_cast<int>(end - start);
    // Keeps one place for the terminator, and refuses a span whose end lies before its start.
    if (n < 0 || *offset + n >= size)
        return failWith(ERR_NAME_TOO_LONG);
    memmove(buffer + *offset, start, n);
    *offset += n;
    buffer[*offset] = 0;
    return 0;
}

const char* findQuote(const char* text, char* quote, bool sameKind)
{
    if (sameKind)
        return strchr(text, *quote);
    const char* found = strpbrk(text, "\"'");
    if (found)
        *quote = *found;
    return found;
}

// Quoted and plain stretches join into one token: "A B"C,D gives A BC with *used at 6, the comma's
// position. i walks the text while o counts the characters written.
int splitQuoted(const char* text, int* used, char* buffer, int size)
{
    int i = 0, o = 0;
    while (text[i]) {
        char c = text[i];
        if (c == '"' || c == '\'') {
            // Looks for the same kind of quote, so the other kind inside the quotes is kept as an
            // ordinary character.
            const char* close = findQuote(text + i + 1, &c, true);
            if (!close)
                return failWith(ERR_OPEN_QUOTE);
            int start = i + 1;
            i = static_cast<int>(close - text);
            if (appendSpan(text + start, text + i, &o, buffer, size) != 0)
                return -1;
            i++;
            continue;
        }
        // Compared unsigned, since a byte above 127 could otherwise be negative and end the token
        // as if it were a control character.
        if (static_cast<unsigned char>(c) <= ' ' || c == ',')
            break;
        if (appendSpan(text + i, text + i + 1, &o, buffer, size) != 0)
            return -1;
        i++;
    }
    // A text that is empty or starts with a delimiter never reaches appendSpan, so the terminator
    // has to be written here.
    if (size > 0 && o == 0)
        buffer[0] = 0;
    *used = i;
    return 0;
}

#define OPTION_SYSTEM_ERROR_STATUS 17

int showSystemError(int number)
{
    // The hook may be unset, in which case nothing is shown.
    if (optionSet[OPTION_SYSTEM_ERROR_STATUS] && BETWEEN(4001, 4499, number) && qkNameHooks.showStatusText) {
        char text[32];
        snprintf(text, sizeof text, "System Error %5d", number);
        qkNameHooks.showStatusText(text);
    }
    return number;
}

// ---- expansion -------------------------------------------------------------------

// A colon after the name's second character: a device-like prefix.
static bool hasDeviceColon(const char* name)
{
    // Starting at the third character passes over a drive's colon: "C:X" answers no, "PRN:X" and
    // "C:X:Y" yes. The length test keeps the search inside the text.
    return strlen(name) > 2 && strchr(name + 2, ':');
}

// "X:" followed by base and rest, with "." and ".." segments resolved (".."
// at the root goes alone) and empty segments dropped; a root keeps its "\",
// anything longer loses a trailing one.
static int normalizeExpandedPath(int drive, const std::string& base, const std::string& rest, char* output, int size)
{
    // Measured before segments are resolved, so a name that ".." would have shortened enough is
    // still refused.
    if (base.size() + rest.size() + 2 >= static_cast<size_t>(size))
        return failWith(ERR_NAME_TOO_LONG);
    std::string path = base + rest;
    std::string result(1, driveLetter(drive));
    result += ':';
    size_t rootLength = result.size();
    size_t at = 0;
    // The equal case handles an empty last segment after a trailing "\", which is dropped. With
    // base "\data\" and rest "..\x\.\y" on drive c, the result grows to "c:\data", is cut to "c:",
    // and ends as "c:\x\y".
    while (at <= path.size()) {
        size_t end = path.find('\\', at);
        if (end == std::string::npos)
            end = path.size();
        std::string segment = path.substr(at, end - at);
        if (segment == "..") {
            // At the root result holds no "\", so nothing is found and nothing is cut.
            size_t cut = result.rfind('\\');
            if (cut != std::string::npos && cut >= rootLength)
                result.erase(cut);
        } else if (!segment.empty() && segment != ".") {
            result += '\\';
            result += segment;
        }
        at = end + 1;
    }
    if (result.size() == rootLength)
        result += '\\';
    return copyName(result.c_str(), output, size);
}

// The slash forms: "name/folder", "name/folder/n" on the drive that
// s23Drives gives for n, "name//10" a printer, "name//11" the AUX device.
static int expandSlashForm(const char* text, char* output, int size, int drive, const char* currentDir)
{
    const char* slash = strchr(text, '/');
    std::string namePart(text, slash);
    // The whole text from the first slash is compared, so "X//101" is no printer. Only the first 8
    // characters of the name are kept.
    if (strcmp(slash, "//10") == 0)
        return copyName(("PRN:" + namePart.substr(0, 8)).c_str(), output, size);
    if (strcmp(slash, "//11") == 0)
        return copyName(":AUX:", output, size);
    const char* folderStart = slash + 1;
    const char* second = strchr(folderStart, '/');
    std::string folderPart = second ? std::string(folderStart, second) : std::string(folderStart);
    char driveDir[ZV_MAX_PATH];
    if (second) {
        int number = second[1] - '0';
        // The range test comes first: when nothing follows the second slash, it fails before
        // second[2], past the terminator, could be read.
        if (number < 1 || number > 9 || second[2] != 0)
            return failWith(ERR_NO_LANGUAGE_NAME);
        drive = driveIndexOf(s23Drives[number - 1]);
        if (drive < 0)
            return failWith(ERR_NO_LANGUAGE_NAME);
        if (getDriveCurrentDir(drive, driveDir, sizeof driveDir) != 0)
            return -1;
        // The numbered drive brings its own current folder, replacing the one the caller passed.
        currentDir = driveDir;
    }
    // The folder comes before the name in the result, so a leading "\" of the name would only
    // double the separator: "\X/LIB" becomes "LIB\X".
    if (!namePart.empty() && namePart[0] == '\\')
        namePart.erase(0, 1);
    std::string path = folderPart;
    if (!folderPart.empty() && !namePart.empty() && folderPart.back() != '\\')
        path += '\\';
    path += namePart;
    // A folder written from the root ignores the current folder; otherwise the path continues from
    // it.
    if (!path.empty() && path[0] == '\\')
        return normalizeExpandedPath(drive, "\\", path.substr(1), output, size);
    return normalizeExpandedPath(drive, currentDir, path, output, size);
}

// The order of the tests matters, since each form is recognized only after the earlier ones are
// ruled out. currentDir must end in "\", as getDriveCurrentDir gives it, because the name is
// appended directly. An empty name yields the current folder itself.
int expandFullName(const char* name, char* output, char* work, int size, int drive, const char* currentDir)
{
    if (copyTrimmed(work, name, size) != 0)
        return -1;
    if (work[0] == ':' || isRemotePath(work))
        return copyName(work, output, size);
    if (hasDeviceColon(work)) {
        if (isPrinterName(work) && !strchr(work, '/'))
            return failWith(ERR_PRINTER_NAME_INCOMPLETE);
        if (isPrinterName(work) || isDialogName(work) || isDebugName(work)) {
            // Runs before foldText, so only the prefix changes case and the rest stays as given.
            // hasDeviceColon has already ensured that a colon stops the loop.
            for (char* p = work; *p != ':'; p++)
                *p = static_cast<char>(asciiUpper(static_cast<unsigned char>(*p)));
            return copyName(work, output, size);
        }
    }
    foldText(work);
    // Any other device-like name, or one starting with "\\", is handed on as an operating-system
    // name, with ":" put in front.
    if (hasDeviceColon(work) || (work[0] == '\\' && work[1] == '\\')) {
        if (strlen(work) + 1 >= static_cast<size_t>(size))
            return failWith(ERR_NAME_TOO_LONG);
        output[0] = ':';
        memcpy(output + 1, work, strlen(work) + 1);
        return 0;
    }
    if (strchr(work, '/'))
        return expandSlashForm(work, output, size, drive, currentDir);
    const char* rest = work;
    std::string base = currentDir;
    if (work[0] && work[1] == ':') {
        // Only a letter names a drive: "1:X" is no name of the language.
        drive = driveIndexOf(work[0]);
        if (drive < 0)
            return failWith(ERR_NO_LANGUAGE_NAME);
        char driveDir[ZV_MAX_PATH];
        if (getDriveCurrentDir(drive, driveDir, sizeof driveDir) != 0)
            return -1;
        // "D:X" is taken from D's own current folder, not from the currentDir passed in.
        base = driveDir;
        rest = work + 2;
    }
    // A path from the root drops the current folder but keeps the drive chosen so far.
    if (rest[0] == '\\') {
        base.assign(1, '\\');
        rest++;
    }
    return normalizeExpandedPath(drive, base, rest, output, size);
}

int expandSubstitutedName(const char* name, char* output, char* work, int size, int drive, const char* currentDir)
{
    if (copyTrimmed(work, name, size) != 0)
        return -1;
    // The hook rewrites work in place, within size; whatever its failure was, the caller sees the
    // substitution error.
    if (qkNameHooks.applySubstitutions && qkNameHooks.applySubstitutions(work, size) != 0)
        return failWith(ERR_NAME_SUBSTITUTION);
    return expandFullName(work, output, work, size, drive, currentDir);
}

// The default drive and its folder are read afresh on each call, so a change of either applies
// from the next name on.
static int expandWithDefaultDrive(const char* name, char* output, char* work, int size, bool substitute)
{
    int drive = getDefaultDrive();
    char currentDir[ZV_MAX_PATH];
    if (getDriveCurrentDir(drive, currentDir, sizeof currentDir) != 0)
        return -1;
    if (substitute)
        return expandSubstitutedName(name, output, work, size, drive, currentDir);
    return expandFullName(name, output, work, size, drive, currentDir);
}

int expandFileName(const char* name, char* output, char* work, int size)
{
    return expandWithDefaultDrive(name, output, work, size, true);
}

int expandFileNameNoSubst(const char* name, char* output, char* work, int size)
{
    return expandWithDefaultDrive(name, output, work, size, false);
}

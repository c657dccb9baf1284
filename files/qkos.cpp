// qkos.cpp - the file-system commands: splitting the command text, the
// options, the output to the console or a redirected file with its page
// pauses and questions, and COPY, RENAME, DROP, FREE, CHDIR, MKDIR, RMDIR,
// DATE, TIME and VERIFY. DIR and TYPE are in qkoslist.cpp.
#include "files/qkos.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/basic.h"
#include "core/errors.h"
#include "core/utils.h"
#include "core/zvalloc.h"
#include "files/qkname.h"
#include "files/qkosstate.h"
#include "files/qkshare.h"
#include "files/qkuser.h"
#include "files/ufcb.h"

// Runs one file-system command from its text: fileSystemCommand resets the shared state fs,
// runCommand splits the text and picks the handler, and the handler expands names, reads options,
// lists the matching files and treats them one by one. Lines for the user pass through
// fsOutputLine, which sends them to the console or to a redirected file, and questions through
// fsConfirm. Handlers may return at any point, because the file list, the token text and the
// redirection stay in fs and are released by fileSystemCommand. The console, the keyboard and the
// redirection are reached through hooks, with a fallback for each hook that is unset.
QkosHooks qkosHooks;
// State of the command being run: options, output unit, file list and tokens. The helpers read it
// directly instead of taking it as arguments, so a second command started inside the first would
// overwrite it.
FsState fs;

// ---- option state ------------------------------------------------------------------

void resetFsOptions()
{
    // This drops the entries and tokens.work pointers without freeing them, so they must have been
    // released before. fileSystemCommand does that at the end of each run.
    fs = FsState();
}

static bool isRedirected()
{
    // fs.output equals fs.console until openRedirection replaces it, so the comparison of the two
    // pointers is the whole test. No separate flag has to be kept in step.
    return fs.output && fs.output != fs.console;
}

// Applies one token to fs: either a group of option letters after "-", or a redirection. Letters
// can be combined, so "-OP" sets sorted and pause. Returns 0 or an error number, and letters
// before a bad one have already taken effect by then.
int parseFsOptions(const char* token)
{
    if (token[0] == '-') {
        for (const char* c = token + 1; *c; c++) {
            if (isdigit(static_cast<unsigned char>(*c))) {
                // Zero means no number has been given yet, which is why a value below 1 is refused
                // further down and a second number is an error.
                if (fs.number)
                    return ERR_BAD_STATEMENT_FORM;
                long value = 0;
                // The limit is tested before each digit, so at most 999999999 can result, which
                // fits an int. With a tenth digit after a nonzero first one the loop stops early,
                // and the digit left over makes the token fail.
                while (isdigit(static_cast<unsigned char>(*c)) && value < 100000000)
                    value = value * 10 + (*c++ - '0');
                // The number ends the token.
                if (*c || value < 1)
                    return ERR_BAD_STATEMENT_FORM;
                fs.number = static_cast<int>(value);
                break;
            }
            switch (toupper(static_cast<unsigned char>(*c))) {
            case 'A': fs.archiveOnly = true; break;
            case 'B': fs.brief = true; break;
            // C and W imply other options, so the code that reads them can test sorted and brief
            // alone. COPY also reads columns, as the permission to ask for another disk when the
            // target is full.
            case 'C': fs.columns = fs.sorted = fs.brief = true; break;
            case 'D': fs.dropDeleted = true; break;
            case 'F': fs.renameMode = 1; break;
            case 'L': fs.markReadOnly = true; break;
            case 'N': fs.quiet = true; break;
            case 'O': fs.sorted = true; break;
            case 'P': fs.pause = true; break;
            case 'S': fs.copyMode = 5; break;
            case 'U': fs.noLongName = true; break;
            case 'V': fs.verify = true; break;
            case 'W': fs.wide = fs.brief = fs.sorted = true; break;
            default: return ERR_BAD_STATEMENT_FORM;
            }
        }
        return 0;
    }
    const char* name;
    bool replace = true;
    if (compareTextNoCase(token, "PRINT") == 0) {
        name = "PRN:/10";
    } else if (token[0] == '>') {
        // One ">" replaces the file and ">>" appends to it. The name starts after one or two
        // characters accordingly, so ">>LOG" gives "LOG" with append set.
        replace = token[1] != '>';
        name = token + (replace ? 1 : 2);
    } else {
        return ERR_BAD_STATEMENT_FORM;
    }
    // The stored name doubles as the mark that a redirection was asked for. PRINT together with
    // ">" is therefore refused just as two ">" are.
    if (fs.redirectName[0])
        return ERR_SECOND_REDIRECTION;
    if (!*name)
        return ERR_BAD_STATEMENT_FORM;
    copyTextBounded(fs.redirectName, name, sizeof fs.redirectName);
    fs.append = !replace;
    return 0;
}

// Opens the redirection the options asked for: 0 or the open's error.
static int openRedirection()
{
    if (!fs.redirectName[0])
        return 0;
    if (!qkNameHooks.openCommandOutputFile)
        return ERR_NOT_LOCAL_NAME;
    ufcb* unit = nullptr;
    int error = qkNameHooks.openCommandOutputFile(fs.redirectName, &unit, fs.append ? 0 : 1);
    // The hook may answer with a negative number. The sign is dropped, so callers see one positive
    // form of the error, and fs.output still points at the console.
    if (error)
        return error < 0 ? -error : error;
    fs.output = unit;
    return 0;
}

static int closeRedirection()
{
    if (!isRedirected())
        return 0;
    // The output goes back to the console even when closing fails, so a second call finds nothing
    // to close. The close error is handed up, since fileSystemCommand reports it when nothing
    // failed earlier.
    int error = qkNameHooks.closeCommandOutputFile ? qkNameHooks.closeCommandOutputFile(&fs.output) : 0;
    fs.output = fs.console;
    return error;
}

// ---- output ------------------------------------------------------------------------

int fsConsoleRows()
{
    return qkosHooks.consoleRows ? qkosHooks.consoleRows() : 24;
}

static void scrollConsole(int lines)
{
    if (qkosHooks.scrollUp)
        qkosHooks.scrollUp(lines);
}

static void printBottomRow(int column, const char* text, int length)
{
    if (qkosHooks.printBottomRow)
        qkosHooks.printBottomRow(column, text, length);
}

int fsReadKey(int column)
{
    return qkosHooks.readKey ? qkosHooks.readKey(column) : -1;
}

bool fsPageStopped()
{
    // Key 1 and a negative answer both stop. Without a keyboard hook the result is -1, so paged
    // output ends at the first pause instead of waiting.
    int key = qkosHooks.waitForKey ? qkosHooks.waitForKey() : -1;
    return key == 1 || key < 0;
}

bool fsAttentionPressed()
{
    return qkosHooks.pollAttention && qkosHooks.pollAttention() == 1;
}

// Writes text followed by lineEnds line ends. Returns 1 when the user stopped at a page pause,
// else 0. A write error to the redirected file is not returned here but kept in fs.outputError.
int fsOutputLine(int length, const char* text, int lineEnds)
{
    if (!text)
        text = "";
    // A caller may pass a length longer than the text. The smaller of the two is used, so nothing
    // past the terminating zero is read.
    length = minOf(length, static_cast<int32_t>(strlen(text)));
    if (isRedirected()) {
        // Records keep no trailing blanks. A text without a line end is the
        // name shown before a question: the file gets only whole lines.
        while (length > 0 && text[length - 1] == ' ')
            length--;
        if (lineEnds > 0 && qkosHooks.writeTextRecords) {
            int error = qkosHooks.writeTextRecords(fs.output, text, length, lineEnds);
            // The first write error is kept and later ones are ignored. The command goes on, and
            // fileSystemCommand returns this error if the command itself had none.
            if (error && !fs.outputError)
                fs.outputError = error;
        }
        return 0;
    }
    if (fs.quiet)
        return 0;
    // The first console line of a command moves the screen up once, so that it does not overwrite
    // what already stands in the bottom row.
    if (!fs.outputStarted) {
        scrollConsole(1);
        fs.outputStarted = true;
    }
    printBottomRow(0, text, length);
    for (int k = 0; k < lineEnds; k++)
        scrollConsole(1);
    // Questions already halt the listing at each name, so pages are counted only while verify is
    // off. With 24 rows the pause comes when the count passes 21, that is at 22 for single lines,
    // and counting restarts at 1.
    if (fs.pause && !fs.verify) {
        fs.pageLines += lineEnds;
        if (fs.pageLines > fsConsoleRows() - 3) {
            fs.pageLines = 1;
            if (fsPageStopped())
                return 1;
        }
    }
    return 0;
}

// Asks for Y, N or A at the given column of the bottom row. Returns 1 for yes, 0 for no and -1 for
// stop. It answers 1 at once when no questions were asked for, so callers can call it for each
// name without testing the option.
int fsConfirm(const char* prompt, int column)
{
    if (!fs.verify)
        return 1;
    int length = static_cast<int>(strlen(prompt));
    printBottomRow(column, prompt, length);
    int at = column + length;
    for (;;) {
        int key = fsReadKey(at);
        // No keyboard to answer is a stop, never an endless wait.
        if (key == 1 || key < 0)
            return -1;
        // toupper is defined only for character values, so key codes from 256 up are compared
        // unchanged. They match none of the letters and the loop reads again.
        int upper = key < 256 ? toupper(key) : key;
        if (upper == 'A') {
            // A means yes to this name and to the rest: with verify off, later calls return 1
            // without asking. This also makes page pauses possible again in fsOutputLine.
            fs.verify = false;
        } else if (upper == 'N') {
            if (qkosHooks.echoKey)
                qkosHooks.echoKey(at, 'N');
            // After a no, the row is scrolled up so the question stays visible. After a yes there
            // is no scroll, because askAbout writes the finished line over the same row.
            scrollConsole(1);
            return 0;
        } else if (upper != 'Y') {
            continue;
        }
        if (qkosHooks.echoKey)
            qkosHooks.echoKey(at, key);
        return 1;
    }
}

// ---- names -------------------------------------------------------------------------

int joinEntryName(const char* pattern, char* out, const char* entryName, int folder, int size)
{
    int length = static_cast<int>(strlen(pattern));
    // Checking the pattern with room for a separator comes first, because both branches below copy
    // from it into out without a further test.
    if (length + (folder ? 1 : 0) >= size)
        return ERR_NAME_TOO_LONG;
    int at;
    if (folder) {
        memcpy(out, pattern, static_cast<size_t>(length) + 1);
        if (qkuserDirSeparate(pattern, out, size) != 0)
            return ERR_NAME_TOO_LONG;
        at = static_cast<int>(strlen(out));
    } else {
        const char* last = nullptr;
        for (const char* c = pattern; *c; c++)
            if (*c == '\\' || *c == '/')
                last = c;
        // Without a separator, the prefix "@:" or ":" must survive, or the result would name a
        // file in another place. "@:*.TXT" thus keeps its first two characters.
        if (last)
            at = static_cast<int>(last - pattern) + 1;
        else if (pattern[0] == '@' && pattern[1] == ':')
            at = 2;
        else if (pattern[0] == ':')
            at = 1;
        else
            at = 0;
        memcpy(out, pattern, static_cast<size_t>(at));
    }
    int entryLength = static_cast<int>(strlen(entryName));
    if (at + entryLength >= size)
        return ERR_NAME_TOO_LONG;
    memcpy(out + at, entryName, static_cast<size_t>(entryLength) + 1);
    return 0;
}

// Builds a target name from the file part of the pattern and the source name. "REPORT.TXT" with
// "OLD*.BAK" gives "OLDORT.BAK": each plain letter skips one source letter, and "*" copies what
// remains before the dot. Returns 0, or -1 with the last error set.
int applyNamePattern(const char* sourceName, const char* targetPattern, char* out, int size)
{
    const char* filePart = fileNamePart(targetPattern);
    int n = static_cast<int>(filePart - targetPattern);
    // The count n goes on past the end of the buffer while the writes stop. An overlong result can
    // then be detected once, after the loop.
    auto put = [&](char c) {
        if (n < size)
            out[n] = c;
        n++;
    };
    if (n >= size) {
        fileOsSetError(ERR_NAME_TOO_LONG);
        return -1;
    }
    memcpy(out, targetPattern, static_cast<size_t>(n));
    const char* s = sourceName;
    for (const char* p = filePart; *p; p++) {
        if (*p == '*') {
            while (*s && *s != '.')
                put(*s++);
        } else if (*p == '.') {
            // A dot in the pattern moves the source past its own next dot, so both names go on at
            // the same extension whatever was left of the first part.
            while (*s && *s != '.')
                s++;
            if (*s == '.')
                s++;
            put('.');
        } else if (*p == '?') {
            if (*s && *s != '.')
                put(*s++);
        } else {
            put(*p);
            if (*s && *s != '.')
                s++;
        }
    }
    // A source without an extension leaves a bare dot: "README" with "*.*" gives "README.", which
    // becomes "README". The test n <= size keeps the read inside the buffer when the name
    // overflowed.
    if (n > 0 && n <= size && out[n - 1] == '.')
        n--;
    if (n >= size) {
        fileOsSetError(ERR_NAME_TOO_LONG);
        return -1;
    }
    out[n] = 0;
    return 0;
}

// The language's error of a failed call below: the thread's last error, or
// the fallback when none was left.
int fsLastError(int fallback)
{
    int error = fileOsGetError();
    return error ? error : fallback;
}

int fsExpand(const char* name, char* out)
{
    char work[FS_NAME_SIZE];
    // An empty name stands for the current path. This is what lets COPY without a target copy into
    // the current folder.
    if (!*name)
        return qkgetCurrentPath(out, FS_NAME_SIZE) < 0 ? fsLastError(ERR_PATH_NOT_FOUND) : 0;
    return expandFileName(name, out, work, FS_NAME_SIZE) < 0 ? fsLastError(ERR_PATH_NOT_FOUND) : 0;
}

int fsNameAndOptions(const char* firstName, FsTokens& tokens, char* out)
{
    // The name is expanded before the options are read, so a bad name fails before a redirection
    // file is opened.
    if (int error = fsExpand(firstName, out))
        return error;
    return fsParseOptionTokens(tokens);
}

// Shows a name and asks the question after it; a yes shows the line done
// in its place: 1 to go on with the name, 0 to pass it by, -1 when the
// output stops.
static int askAbout(const char* name, const char* question, const char* done)
{
    int length = static_cast<int>(strlen(name));
    // The name is written without a line end, so the question can follow it in the same row,
    // starting at column length.
    if (fsOutputLine(length, name, 0))
        return -1;
    int answer = fsConfirm(question, length);
    if (answer <= 0)
        return answer;
    return fsOutputLine(static_cast<int>(strlen(done)), done, 1) ? -1 : 1;
}

// ---- COPY and RENAME ------------------------------------------------------------------

static int copyOneFile(const char* source, const char* target)
{
    // Repeats the copy of one file for as long as the disk is full, option C was given and the
    // user presses a key other than stop. Any other error returns at once.
    for (;;) {
        if (qkshareCopyFile(source, target, fs.copyMode, fs.dropDeleted ? 1 : 0, fs.number) == 0)
            return 0;
        int error = fsLastError(ERR_FILE_NOT_FOUND);
        if (error != ERR_DISK_FULL || !fs.columns)
            return error;
        static const char message[] = "\aDiskette full. Mount next diskette and press any key.";
        char row[80];
        // Padding to 79 characters wipes out whatever the bottom row held before.
        snprintf(row, sizeof row, "%-79s", message);
        printBottomRow(0, row, 79);
        int key = fsReadKey(45);
        if (key == 1 || key < 0)
            return error;
        scrollConsole(1);
    }
}

static int copyOrRename(int code, const char* firstName, const char* targetName, FsTokens& tokens)
{
    if (int error = fsParseOptionTokens(tokens))
        return error;
    char pattern[FS_NAME_SIZE], target[FS_NAME_SIZE];
    if (int error = fsExpand(firstName, pattern))
        return error;
    if (int error = fsExpand(targetName, target))
        return error;
    // The list is taken once before the loop, so files created by the copies themselves are not
    // picked up. It is owned by fs.entries, which allows the plain returns below.
    if (qkshareListDirectory(pattern, 1, &fs.entries, &fs.entryCount) != 0)
        return fsLastError(ERR_FILE_NOT_FOUND);
    // An existing folder as target receives each file under its own name. Any other target is
    // treated as a name pattern.
    bool toFolder = qkIsDirectory(target) == 1;
    bool copy = code == FSCMD_COPY;
    for (int i = 0; i < fs.entryCount; i++) {
        const char* entry = fs.entries[i].name;
        char source[FS_NAME_SIZE], destination[FS_NAME_SIZE];
        if (int error = joinEntryName(pattern, source, entry, 0, FS_NAME_SIZE))
            return error;
        if (toFolder) {
            if (int error = joinEntryName(target, destination, entry, 1, FS_NAME_SIZE))
                return error;
        } else if (applyNamePattern(entry, target, destination, FS_NAME_SIZE) != 0) {
            return fsLastError(ERR_NAME_TOO_LONG);
        }
        // Both names are expanded, so in the current folder "a.txt" and "A.TXT" count as the same.
        // This applies to RENAME too, and it ends the command with earlier files already done.
        if (!isRemotePath(source) && !isRemotePath(destination) && compareTextNoCase(source, destination) == 0)
            return ERR_COPY_TO_ITSELF;
        // The line holds two names of the largest size plus the 13 characters between them, so it
        // is not cut short.
        char line[2 * FS_NAME_SIZE + 16];
        snprintf(line, sizeof line, "%s%s%s", source, copy ? " copied to   " : " renamed to  ", destination);
        int answer = askAbout(source, copy ? " Copy? (y/n/all) " : " Rename? (y/n/all) ", line);
        // A stop by the user is a normal end, not an error. The same holds for the attention key
        // at the end of each round.
        if (answer < 0)
            return 0;
        if (answer == 0)
            continue;
        if (copy) {
            if (int error = copyOneFile(source, destination))
                return error;
        } else if (qkshareRename(source, destination, fs.renameMode) != 0) {
            return fsLastError(ERR_FILE_NOT_FOUND);
        }
        if (fsAttentionPressed())
            return 0;
    }
    return 0;
}

// ---- DROP and FREE ----------------------------------------------------------------------

static int dropOrFree(int code, const char* firstName, FsTokens& tokens)
{
    char pattern[FS_NAME_SIZE];
    if (int error = fsNameAndOptions(firstName, tokens, pattern))
        return error;
    if (qkshareListDirectory(pattern, 1, &fs.entries, &fs.entryCount) != 0)
        return fsLastError(ERR_FILE_NOT_FOUND);
    bool drop = code == FSCMD_DROP;
    for (int i = 0; i < fs.entryCount; i++) {
        char name[FS_NAME_SIZE];
        if (int error = joinEntryName(pattern, name, fs.entries[i].name, 0, FS_NAME_SIZE))
            return error;
        int answer = askAbout(name, drop ? " Drop? (y/n/all) " : " Free? (y/n/all) ", name);
        if (answer < 0)
            return 0;
        if (answer == 0)
            continue;
        // DROP and FREE share the listing and the questions and differ only in this call and the
        // wording. The first failure ends the loop, and files handled before it stay removed.
        int result = drop ? qkshareDropByName(name) : qkshareDelete(name);
        if (result != 0)
            return fsLastError(ERR_FILE_NOT_FOUND);
        if (fsAttentionPressed())
            return 0;
    }
    return 0;
}

// ---- CHDIR, MKDIR, RMDIR, VERIFY ------------------------------------------------------

static constexpr int RUNSTAT_EXEC_CODE = 13;

static bool runningExec()
{
    return qkosHooks.runStatus && qkosHooks.runStatus() == RUNSTAT_EXEC_CODE;
}

static int changeFolder(const char* firstName, FsTokens& tokens)
{
    if (int error = fsParseOptionTokens(tokens))
        return error;
    char name[FS_NAME_SIZE];
    if (int error = fsExpand(firstName, name))
        return error;
    // Current folders are kept per drive letter, so an expanded name that does not begin with a
    // letter and a colon cannot be made current.
    int letter = toupper(static_cast<unsigned char>(name[0]));
    if (letter < 'A' || letter > 'Z' || name[1] != ':')
        return ERR_WILDCARD_NAME;
    int drive = letter - 'A';
    size_t given = strlen(firstName);
    // Only a bare drive ("D:", or "//" and one more character) switches the default drive.
    // "D:\WORK" changes the folder remembered for D and leaves the default drive as it is.
    bool bareDrive = (given == 2 && isalpha(static_cast<unsigned char>(firstName[0])) && firstName[1] == ':') ||
                     (given == 3 && firstName[0] == '/' && firstName[1] == '/');
    if (bareDrive)
        setDefaultDrive(drive);
    // The part after "D:" is passed with its leading backslash, since the drive goes in as an
    // index, 0 for A.
    if (setDriveCurrentDir(drive, name + 2) != 0)
        return fsLastError(ERR_PATH_NOT_FOUND);
    fsOutputLine(static_cast<int>(strlen(name)), name, 1);
    if (runningExec())
        fsOutputLine(0, "", 1);
    return 0;
}

static int makeOrRemoveFolder(int code, const char* firstName)
{
    char name[FS_NAME_SIZE];
    if (int error = fsExpand(firstName, name))
        return error;
    int result = code == FSCMD_MKDIR ? qkMakeDirectory(name) : qkRemoveDirectory(name);
    return result != 0 ? fsLastError(ERR_PATH_NOT_FOUND) : 0;
}

static int verifyCommand()
{
    static const char text[] = "Verify is always on.";
    fsOutputLine(static_cast<int>(sizeof text - 1), text, 1);
    if (runningExec())
        fsOutputLine(0, "", 1);
    return 0;
}

// ---- DATE and TIME -----------------------------------------------------------------------

// Three decimal fields separated by "/", ":" or "-"; a missing one reads as
// 0. False for any other character.
static bool readClockFields(const char* text, int fields[3])
{
    fields[0] = fields[1] = fields[2] = 0;
    int k = 0;
    for (const char* c = text; *c; c++) {
        if (isdigit(static_cast<unsigned char>(*c))) {
            // The test comes before the multiplication, so a field can reach 1000009 at most and
            // cannot overflow. Values that large are refused later by setClockOffset.
            if (fields[k] > 100000)
                return false;
            fields[k] = fields[k] * 10 + (*c - '0');
        } else if (*c == '/' || *c == ':' || *c == '-') {
            if (++k > 2)
                return false;
        } else {
            return false;
        }
    }
    return true;
}

// Stores the wanted local time as a distance in seconds from now. The system clock is not touched.
// Returns 0, or ERR_BAD_DATE_TIME with the old offset left in place.
int setClockOffset(const struct tm* wanted, int64_t now)
{
    // February is given 29 days here and the check below refuses the 29th in other years. Division
    // by 4 is enough for 1970 to 2037, because 2000 was a leap year.
    static const int monthDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int year = wanted->tm_year + 1900;
    int month = wanted->tm_mon + 1;
    if (!BETWEEN(0, 59, wanted->tm_sec) || !BETWEEN(0, 59, wanted->tm_min) || !BETWEEN(0, 23, wanted->tm_hour) ||
        !BETWEEN(1, 12, month) || !BETWEEN(1970, 2037, year) || !BETWEEN(1, monthDays[month - 1], wanted->tm_mday) ||
        (month == 2 && wanted->tm_mday == 29 && year % 4 != 0))
        return ERR_BAD_DATE_TIME;
    struct tm local = *wanted;
    // The value -1 lets mktime work out whether daylight saving applies on the wanted date. The
    // flag copied from today could be an hour off.
    local.tm_isdst = -1;
    time_t seconds = mktime(&local);
    if (seconds == static_cast<time_t>(-1))
        return ERR_BAD_DATE_TIME;
    dateTimeOffset = static_cast<int32_t>(static_cast<int64_t>(seconds) - now);
    return 0;
}

static int clockCommand(int code, const char* text)
{
    time_t now = time(nullptr);
    // The fields start from the time as currently shown, offset included. DATE thus keeps the
    // shown time of day, and TIME keeps the shown date.
    time_t shown = now + dateTimeOffset;
    struct tm local;
    localtime_r(&shown, &local);
    int fields[3];
    if (!readClockFields(text, fields))
        return ERR_BAD_DATE_TIME;
    if (code == FSCMD_DATE) {
        // The order is month, day, year. Years up to 69 belong to 2000 and 70 to 99 to 1900, so 25
        // means 2025 and 70 means 1970. Larger numbers are taken as written.
        int year = fields[2];
        if (year <= 69)
            year += 2000;
        else if (year <= 99)
            year += 1900;
        local.tm_mon = fields[0] - 1;
        local.tm_mday = fields[1];
        local.tm_year = year - 1900;
    } else {
        local.tm_hour = fields[0];
        local.tm_min = fields[1];
        local.tm_sec = fields[2];
    }
    // The real time is passed, not the shown one, so the new offset replaces the old one instead
    // of adding to it.
    return setClockOffset(&local, static_cast<int64_t>(now));
}

// ---- splitting the text ------------------------------------------------------------------

// Cuts the text into tokens at blanks and commas: a blank beside a comma and
// further blanks start no other token, a second comma does (an empty one).
// Quoted parts are taken without their quotes. 0, 1003 or 9000.
static int splitTokens(const char* text, FsTokens& tokens)
{
    while (*text == ' ')
        text++;
    size_t length = strlen(text);
    // Each token needs a terminating zero, but each zero takes the place of at least one
    // separator. The text length with a few bytes to spare is therefore enough.
    tokens.work = static_cast<char*>(ZV_CALLOC(length + 3, 1));
    if (!tokens.work)
        return ERR_OUT_OF_MEMORY;
    char* out = tokens.work;
    const char* c = text;
    auto startToken = [&]() -> bool {
        if (tokens.count == FS_MAX_TOKENS)
            return false;
        tokens.items[tokens.count++] = out;
        return true;
    };
    if (!*c)
        return 0;
    startToken();
    while (*c) {
        if (*c == ' ' || *c == ',') {
            int commas = 0;
            while (*c == ' ' || *c == ',')
                if (*c++ == ',')
                    commas++;
            *out++ = 0;
            if (!*c)
                break;
            // One comma merely separates, and each further one adds an empty token: "A,,B" gives
            // "A", "" and "B". Separators at the end of the text add none, because the loop was
            // left above.
            for (int k = 1; k < commas; k++) {
                if (!startToken())
                    return ERR_BAD_STATEMENT_FORM;
                *out++ = 0;
            }
            if (!startToken())
                return ERR_BAD_STATEMENT_FORM;
            continue;
        }
        // A quoted part joins the token it stands in, so AB"C D"E becomes the single token "ABC
        // DE". The other kind of quote may appear inside it.
        if (*c == '"' || *c == '\'') {
            const char* close = strchr(c + 1, *c);
            if (!close)
                return ERR_OPEN_QUOTE;
            size_t n = static_cast<size_t>(close - c - 1);
            memcpy(out, c + 1, n);
            out += n;
            c = close + 1;
            continue;
        }
        *out++ = *c++;
    }
    *out = 0;
    return 0;
}

static bool isOptionToken(const char* token)
{
    return token[0] == '-' || token[0] == '>' || compareTextNoCase(token, "PRINT") == 0;
}

// Reads the tokens from tokens.next on as options, so a leftover name is an error here. The
// redirection is opened after the last token, when the file name and the append choice are both
// settled.
int fsParseOptionTokens(FsTokens& tokens)
{
    for (int i = tokens.next; i < tokens.count; i++) {
        const char* token = tokens.items[i];
        char joined[FS_NAME_SIZE];
        // "> name" with the name in a token of its own.
        if ((strcmp(token, ">") == 0 || strcmp(token, ">>") == 0) && i + 1 < tokens.count) {
            snprintf(joined, sizeof joined, "%s%s", token, tokens.items[++i]);
            token = joined;
        }
        if (int error = parseFsOptions(token))
            return error;
        // A question needs its file name on the screen, so verify cancels quiet, whichever of the
        // two came first.
        if (fs.verify)
            fs.quiet = false;
    }
    tokens.next = tokens.count;
    return openRedirection();
}

// ---- the entry ---------------------------------------------------------------------------

struct StatusMessage {
    int error;
    const char* text;
};
static const StatusMessage statusMessages[] = {
    {ERR_FILE_IN_USE, " File Sharing Violation"},   {ERR_FILE_NOT_FOUND, " File Not Found"},
    {ERR_PATH_NOT_FOUND, " Path Name Not Found"},    {ERR_ACCESS_DENIED, " Access Denied"},
    {ERR_NO_LANGUAGE_NAME, " Bad Drive Specified"},  {ERR_NOT_SAME_DEVICE, " Not The Same Device"},
    {ERR_DRIVE_NOT_READY, " Drive Not Ready"},       {ERR_COPY_TO_ITSELF, " Cannot Copy To Itself"},
};

static void showStatusMessage(int error)
{
    // The message is only an aid for the user. When it is suppressed, the error number still
    // reaches the caller of fileSystemCommand.
    if (fs.quiet || !qkNameHooks.showStatusText || !qkosHooks.statusMessageAllowed ||
        !qkosHooks.statusMessageAllowed())
        return;
    for (const StatusMessage& m : statusMessages)
        if (m.error == error) {
            qkNameHooks.showStatusText(m.text);
            return;
        }
}

static int runCommand(int code, const char* text, char* first)
{
    FsTokens& tokens = fs.tokens;
    if (int error = splitTokens(text, tokens))
        return error;
    const char* firstName = "";
    if (tokens.count > 0 && !isOptionToken(tokens.items[0])) {
        firstName = tokens.items[tokens.next++];
        // The tokens live in memory that is freed before the error is reported. The name is copied
        // to the caller's buffer so that it outlives them.
        copyTextBounded(first, firstName, FS_NAME_LIMIT + 1);
        firstName = first;
    }
    const char* targetName = "";
    // Only COPY and RENAME take a second name. For the other commands that read options it stays
    // among the tokens and fails there as a bad option.
    if ((code == FSCMD_COPY || code == FSCMD_RENAME) && tokens.next < tokens.count &&
        tokens.items[tokens.next][0] != '-' && tokens.items[tokens.next][0] != '>')
        targetName = tokens.items[tokens.next++];
    switch (code) {
    case FSCMD_COPY:
    case FSCMD_RENAME:
        return copyOrRename(code, firstName, targetName, tokens);
    case FSCMD_DROP:
    case FSCMD_FREE:
        return dropOrFree(code, firstName, tokens);
    case FSCMD_DIR:
        return directoryCommand(firstName, tokens);
    case FSCMD_TYPE:
        if (!*firstName)
            return ERR_BAD_STATEMENT_FORM;
        return typeCommand(firstName, tokens);
    case FSCMD_CHDIR:
        return changeFolder(firstName, tokens);
    case FSCMD_MKDIR:
    case FSCMD_RMDIR:
        return makeOrRemoveFolder(code, firstName);
    case FSCMD_DATE:
    case FSCMD_TIME:
        return clockCommand(code, firstName);
    case FSCMD_VERIFY:
        return verifyCommand();
    default:
        return ERR_UNKNOWN_FILE_COMMAND;
    }
}

// Runs one command and returns 0 or its error number. Null text counts as empty. t.tufcb must be
// set, because it is the console unit that output goes to and returns to after a redirection.
int fileSystemCommand(int code, const char* text)
{
    resetFsOptions();
    ZV_ASSERT(t.tufcb);
    fs.console = t.tufcb;
    fs.output = fs.console;
    char first[FS_NAME_LIMIT + 1] = {};
    int error = runCommand(code, text ? text : "", first);
    ZV_FREE(fs.entries);
    fs.entries = nullptr;
    ZV_FREE(fs.tokens.work);
    fs.tokens.work = nullptr;
    // The redirection is closed whether or not the command failed. The command's own error takes
    // precedence, then the first write error, then the close error.
    int closeError = closeRedirection();
    if (!error)
        error = fs.outputError ? fs.outputError : closeError;
    if (error) {
        // The name is recorded as the user typed it, before expansion. It is empty when the
        // command had no name or the text could not be split.
        setLastErrorFileName(first);
        if (error == ERR_RECORD_LOCKED || error == ERR_FILE_IN_USE)
            setLastLockedFileName(first);
        showStatusMessage(error);
    }
    return error;
}

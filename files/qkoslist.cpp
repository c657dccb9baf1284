// qkoslist.cpp - DIR (the listing of a folder or pattern, one line an entry
// or four names a line, and its totals) and TYPE (a file's bytes to the
// console or to the redirected file).
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "core/basic.h"
#include "core/errors.h"
#include "core/utils.h"
#include "core/zvalloc.h"
#include "files/fileformat.h"
#include "files/qkname.h"
#include "files/qkos.h"
#include "files/qkosstate.h"
#include "files/qkshare.h"
#include "files/qkuser.h"
#include "files/ufcb.h"

namespace {

// The longest line DIR builds, without its terminating zero. Buffers handed to formatDirectoryLine
// need one byte more, because it blanks all 500 and then writes the zero behind them.
constexpr int DIR_LINE_SIZE = 500;
constexpr int DIR_TABLE_STEP = 100;
constexpr int COLUMN_WIDTH = 20;
constexpr int TYPE_BLOCK = 330;
constexpr int TYPE_PAGE_LINES = 22;

// One formatted entry. It holds no pointers, so the table of them can grow by ZV_REALLOC and be
// dropped with a single ZV_FREE.
struct DirLine {
    char text[DIR_LINE_SIZE + 1];
    int length;
};

// The 8.3 name the listing shows when the entry has none of its own: the
// first six usable characters of the stem, "~1" and up to three of the
// extension, in upper case.
void makeShortName(const char* name, char* out)
{
    // Only the last dot starts the extension, and a leading dot belongs to the stem. "my
    // report.text" becomes "MYREPO~1.TEX", since blanks and dots in the stem are skipped without
    // counting towards the six. The result needs at most 13 bytes: 6 + 2 + 1 + 3 and the zero.
    const char* dot = strrchr(name, '.');
    if (dot == name)
        dot = nullptr;
    int n = 0;
    for (const char* c = name; *c && c != dot && n < 6; c++)
        if (*c != ' ' && *c != '.')
            out[n++] = static_cast<char>(toupper(static_cast<unsigned char>(*c)));
    out[n++] = '~';
    out[n++] = '1';
    if (dot) {
        out[n++] = '.';
        // Here k counts positions, not characters kept, so a blank among the first three uses up
        // its place.
        for (int k = 1; dot[k] && k <= 3; k++)
            if (dot[k] != ' ')
                out[n++] = static_cast<char>(toupper(static_cast<unsigned char>(dot[k])));
    }
    out[n] = 0;
}

// Overlays bytes on a prepared blank line and writes no zero, so the neighbouring columns stay as
// they were. The caller must keep column + length within the line.
void putText(char* line, int column, const char* text, int length)
{
    memcpy(line + column, text, static_cast<size_t>(length));
}

} // namespace

// The full form is a blank line with fields laid over fixed columns: stem at 0, extension at 10,
// size at 14, date and time at 26, the read-only mark at 43 and the long name at 45. Each field is
// cut to its width, so an overlong value can't run into the next one.
int formatDirectoryLine(char* line, const fileOsDirEntry* entry)
{
    memset(line, ' ', DIR_LINE_SIZE);
    line[DIR_LINE_SIZE] = 0;
    bool folder = entry->kind & FILEOS_DIRECTORY;
    if (fs.brief) {
        int length = static_cast<int>(strnlen(entry->name, sizeof entry->name));
        if (fs.wide || fs.columns) {
            // A cell is 20 bytes and its last stays blank to part it from the next name. A file
            // name gets 19 bytes; a folder name gets 18, which leaves room for the backslash.
            int room = folder ? COLUMN_WIDTH - 2 : COLUMN_WIDTH - 1;
            length = minOf(length, room);
            putText(line, 0, entry->name, length);
            if (folder)
                line[length++] = '\\';
        } else {
            length = minOf(length, DIR_LINE_SIZE);
            putText(line, 0, entry->name, length);
        }
        line[length] = 0;
        return length;
    }
    char shortName[16];
    if (entry->shortName[0])
        copyTextBounded(shortName, entry->shortName, sizeof shortName);
    else
        makeShortName(entry->name, shortName);
    // A short name that begins with "." (".profile", "..") is all stem.
    const char* dot = shortName[0] == '.' ? nullptr : strrchr(shortName, '.');
    int stem = dot ? static_cast<int>(dot - shortName) : static_cast<int>(strlen(shortName));
    putText(line, 0, shortName, minOf(stem, 9));
    if (dot)
        putText(line, 10, dot + 1, minOf(static_cast<int32_t>(strlen(dot + 1)), 3));
    char field[40];
    if (folder) {
        snprintf(field, sizeof field, " <DIR>      ");
    } else if (entry->size < 1000000) {
        snprintf(field, sizeof field, "%8ld %s ", static_cast<long>(entry->size), "  ");
    } else if (entry->size < 1000000000) {
        snprintf(field, sizeof field, "%8ld %s ", static_cast<long>(entry->size >> 10), "KB");
    } else {
        snprintf(field, sizeof field, "%8ld %s ", static_cast<long>(entry->size >> 20), "MB");
    }
    putText(line, 14, field, minOf(static_cast<int32_t>(strlen(field)), 12));
    unsigned hour = static_cast<unsigned>(entry->hour);
    // Turns the 24-hour clock into a 12-hour one: 0:05 shows as 12:05a, 12:05 as 12:05p and 13:05
    // as 1:05p.
    unsigned shownHour = hour == 0 ? 12 : hour > 12 ? hour - 12 : hour;
    snprintf(field, sizeof field, "%02u/%02u/%02u  %2u:%02u%c  ", static_cast<unsigned>(entry->month),
             static_cast<unsigned>(entry->day), static_cast<unsigned>(entry->year % 100), shownHour,
             static_cast<unsigned>(entry->minute), hour >= 12 ? 'p' : 'a');
    putText(line, 26, field, minOf(static_cast<int32_t>(strlen(field)), 18));
    // Column 43 is the last blank of the date field, so the mark must be set after that field has
    // been written.
    if (fs.markReadOnly && entry->readOnly)
        line[43] = 'P';
    // Without the long name the result is the full blank-padded 500 bytes, not the end of the date
    // field.
    if (fs.noLongName)
        return DIR_LINE_SIZE;
    int length = minOf(static_cast<int32_t>(strnlen(entry->name, sizeof entry->name)), 32);
    putText(line, 45, entry->name, length);
    line[45 + length] = 0;
    return 45 + length;
}

// ---- DIR ------------------------------------------------------------------------------------

namespace {

// Ignores case. Names that differ only in case compare as equal, and the stable sort then leaves
// them in the order in which they were read.
bool entryNameBefore(const fileOsDirEntry& a, const fileOsDirEntry& b)
{
    return compareTextNoCase(a.name, b.name) < 0;
}

// The pattern's folder: everything before its file-name part.
void folderOf(const char* pattern, char* out)
{
    const char* part = fileNamePart(pattern);
    int n = static_cast<int>(part - pattern);
    memcpy(out, pattern, static_cast<size_t>(n));
    out[n] = 0;
    if (n == 0)
        copyText(out, pattern);
}

// Returns 1 when the user stopped the listing, by the page pause or by the attention key, and 0
// when all of it was written.
int writeListing(const DirLine* lines, int count)
{
    if (!fs.wide && !fs.columns) {
        for (int i = 0; i < count; i++)
            if (fsOutputLine(lines[i].length, lines[i].text, 1) || fsAttentionPressed())
                return 1;
        return 0;
    }
    // Rounds up so that a last, partly filled row is still written; cells without an entry stay
    // blank.
    int rows = ceilDiv(count, 4);
    for (int k = 0; k < rows; k++) {
        char row[4 * COLUMN_WIDTH + 1];
        memset(row, ' ', 4 * COLUMN_WIDTH);
        row[4 * COLUMN_WIDTH] = 0;
        for (int c = 0; c < 4; c++) {
            // With 10 entries there are 3 rows. Under columns the first row holds entries 0, 3, 6
            // and 9, reading downwards; otherwise it holds 0, 1, 2 and 3, reading across. Columns
            // decides when both options are set.
            int index = fs.columns ? c * rows + k : k * 4 + c;
            if (index >= count)
                continue;
            putText(row, c * COLUMN_WIDTH, lines[index].text, minOf(lines[index].length, COLUMN_WIDTH));
        }
        if (fsOutputLine(4 * COLUMN_WIDTH, row, 1) || fsAttentionPressed())
            return 1;
    }
    return 0;
}

// Lists the pattern: 0 or an error number.
int listDirectoryCommand(const char* pattern)
{
    char listed[FS_NAME_SIZE];
    copyTextBounded(listed, pattern, sizeof listed);
    const char* part = strrchr(pattern, '\\');
    part = part ? part + 1 : pattern;
    size_t length = strlen(pattern);
    // A file part without a dot gets ".*", so REPORT lists as REPORT.*, unless the pattern already
    // ends in "*" or the addition wouldn't fit. Only the search uses this text; the heading and
    // the free-space query keep the pattern as given.
    if (!strchr(part, '.') && (length == 0 || pattern[length - 1] != '*') && length + 2 < sizeof listed)
        appendText(listed, ".*");
    if (qkshareListDirectory(listed, 3, &fs.entries, &fs.entryCount) != 0)
        return fsLastError(ERR_FILE_NOT_FOUND);
    if (fs.sorted)
        std::stable_sort(fs.entries, fs.entries + fs.entryCount, entryNameBefore);
    char heading[FS_NAME_SIZE + 16];
    snprintf(heading, sizeof heading, "Directory of %s", pattern);
    // A stop by the user ends the command without an error, here and further down.
    if (fsOutputLine(static_cast<int>(strlen(heading)), heading, 1))
        return 0;
    DirLine* lines = nullptr;
    int count = 0, capacity = 0;
    int64_t total = 0;
    for (int i = 0; i < fs.entryCount; i++) {
        const fileOsDirEntry& entry = fs.entries[i];
        // Files here always carry the archive attribute, folders never.
        if (fs.archiveOnly && !(entry.kind & FILEOS_ARCHIVE))
            continue;
        if (count == capacity) {
            auto* grown = static_cast<DirLine*>(
                ZV_REALLOC(lines, sizeof(DirLine) * static_cast<size_t>(capacity + DIR_TABLE_STEP)));
            // A failed ZV_REALLOC leaves the old table allocated, so it is released here before
            // returning.
            if (!grown) {
                ZV_FREE(lines);
                return ERR_OUT_OF_MEMORY;
            }
            lines = grown;
            capacity += DIR_TABLE_STEP;
        }
        lines[count].length = formatDirectoryLine(lines[count].text, &entry);
        count++;
        // Adds up only the entries that passed the filter, so the totals line agrees with the
        // lines shown.
        total += entry.size;
    }
    // Also reached when entries were found but the archive option filtered out all of them; the
    // heading has been written by then.
    if (count == 0) {
        ZV_FREE(lines);
        return ERR_FILE_NOT_FOUND;
    }
    int stopped = writeListing(lines, count);
    ZV_FREE(lines);
    if (stopped)
        return 0;
    char folder[FS_NAME_SIZE];
    folderOf(pattern, folder);
    double freeBytes = 0;
    if (qkFreeSpace(folder, &freeBytes) != 0)
        return fsLastError(ERR_PATH_NOT_FOUND);
    if (fs.wide && fsOutputLine(0, "", 1))
        return 0;
    char totals[160];
    // Used space is rounded down by the shift, free space to the nearest by the format: 2000 bytes
    // count as 1 kilobyte used but as 2 free.
    snprintf(totals, sizeof totals, " %d Files, %.0f Kilobytes Used, %.0f Kilobytes Free", count,
             static_cast<double>(total >> 10), freeBytes / 1024);
    fsOutputLine(static_cast<int>(strlen(totals)), totals, 1);
    return 0;
}

} // namespace

int directoryCommand(const char* firstName, FsTokens& tokens)
{
    char pattern[FS_NAME_SIZE];
    if (int error = fsNameAndOptions(firstName, tokens, pattern))
        return error;
    // A folder name stands for everything in it, so it is turned into a "*.*" pattern before
    // listing.
    if (qkIsDirectory(pattern) == 1) {
        char folder[FS_NAME_SIZE];
        if (qkuserDirSeparate(pattern, folder, sizeof folder) != 0)
            return fsLastError(ERR_NAME_TOO_LONG);
        size_t length = strlen(folder);
        if (length + 3 >= sizeof pattern)
            return ERR_NAME_TOO_LONG;
        // The check above leaves room for four more bytes: the three of "*.*" and the terminating
        // zero, which the second copy brings along.
        memcpy(pattern, folder, length);
        memcpy(pattern + length, "*.*", 4);
    }
    return listDirectoryCommand(pattern);
}

// ---- TYPE -----------------------------------------------------------------------------------

namespace {

// An unset output counts as the console. When this is false, fs.output is therefore not null and
// can be used directly.
bool toConsole()
{
    return !fs.output || fs.output == fs.console;
}

// One line to the console, with TYPE's own pause every 22 lines: 1 when
// the user stopped the output.
int typeConsoleLine(const char* text, int length, int* lines)
{
    // The option is switched off around the call so that fsOutputLine doesn't pause by its own
    // count as well, then restored for later lines. The caller keeps the line counter between
    // calls.
    bool pause = fs.pause;
    fs.pause = false;
    fsOutputLine(length, text, 1);
    fs.pause = pause;
    if (pause && ++*lines >= TYPE_PAGE_LINES) {
        *lines = 0;
        if (fsPageStopped())
            return 1;
    }
    return 0;
}

int writeRecord(const char* bytes, int length)
{
    if (!qkosHooks.writeRawRecord)
        return ERR_NOT_LOCAL_NAME;
    return qkosHooks.writeRawRecord(fs.output, bytes, length);
}

// Copies the open file to the output: 0 or an error number.
int typeFileContents(int handle)
{
    bool console = toConsole();
    if (console && !fs.quiet) {
        if (qkosHooks.scrollUp)
            qkosHooks.scrollUp(1);
        fs.outputStarted = true;
    }
    int64_t start = 0;
    bool trimEnds = true;
    fcb header;
    if (readFileHeader(&header, handle) == 0) {
        int64_t size = qkLength(handle);
        // A header longer than the file is no header of this file.
        if (size >= 0 && header.headerLength <= size) {
            start = header.headerLength;
            trimEnds = false;
        }
    }
    // Trimming applies only to files without a valid header, and only for the console or when
    // appending. Other output receives the bytes unchanged.
    trimEnds = trimEnds && (console || fs.append);
    // Needed even when start is 0, because reading the header used the same handle.
    if (qkSeek(handle, start, 0) < 0)
        return fsLastError(ERR_END_OF_FILE);
    // The unit's record length sets the line width, or 80 for the console and 1 for other output
    // when it gives none. The buffer has one byte more for the terminating zero.
    int width = console ? (fs.console && fs.console->ufreclen > 0 ? fs.console->ufreclen : 80)
                        : (fs.output->ufreclen > 0 ? fs.output->ufreclen : 1);
    char* line = static_cast<char*>(ZV_MALLOC(static_cast<size_t>(width) + 1));
    if (!line)
        return ERR_OUT_OF_MEMORY;
    int used = 0, lines = 0, error = 0;
    bool stopped = false;
    char block[TYPE_BLOCK];
    while (!error && !stopped) {
        int64_t got = qkRead(handle, block, TYPE_BLOCK);
        if (got < 0) {
            error = fsLastError(ERR_END_OF_FILE);
            break;
        }
        if (got == 0)
            break;
        int n = static_cast<int>(got);
        // Works on the block just read. If nothing but such bytes is in it, n drops to 0 and the
        // reading goes on.
        if (trimEnds)
            while (n > 0 && (block[n - 1] == 0 || block[n - 1] == 26))
                n--;
        for (int k = 0; k < n && !error && !stopped; k++) {
            char b = block[k];
            // The console gets lines: carriage returns are dropped, line feeds end a line, and
            // longer text wraps, so 200 characters at width 80 show as 80, 80 and 40. Other output
            // gets every remaining byte, line endings included, in records of width bytes. Either
            // way used is reset on reaching width, so the next byte fits the buffer.
            if (console) {
                if (b == '\r')
                    continue;
                if (b == '\n') {
                    line[used] = 0;
                    stopped = typeConsoleLine(line, used, &lines);
                    used = 0;
                    continue;
                }
                line[used++] = b;
                if (used == width) {
                    line[used] = 0;
                    stopped = typeConsoleLine(line, used, &lines);
                    used = 0;
                }
            } else {
                line[used++] = b;
                if (used == width) {
                    error = writeRecord(line, used);
                    used = 0;
                }
            }
        }
        // The attention key is checked once a block, and only for console output.
        if (console && !stopped && fsAttentionPressed())
            stopped = true;
    }
    // Writes what is left after the last full line or record; that last record may be shorter than
    // width. After a stop or an error the remainder is discarded.
    if (!error && !stopped && used > 0) {
        line[used] = 0;
        if (console)
            typeConsoleLine(line, used, &lines);
        else
            error = writeRecord(line, used);
    }
    ZV_FREE(line);
    return error;
}

} // namespace

int typeCommand(const char* firstName, FsTokens& tokens)
{
    char name[FS_NAME_SIZE];
    if (int error = fsNameAndOptions(firstName, tokens, name))
        return error;
    int handle = qkOpen(name, nullptr, 0, 0);
    if (handle < 0)
        return fsLastError(ERR_FILE_NOT_FOUND);
    int error = typeFileContents(handle);
    int redirectError = 0;
    // Runs even when the copying failed, so the redirected file is closed either way. Pointing
    // fs.output back at the console keeps later output away from the closed unit.
    if (fs.output && fs.output != fs.console && qkNameHooks.closeCommandOutputFile) {
        redirectError = qkNameHooks.closeCommandOutputFile(&fs.output);
        fs.output = fs.console;
    }
    if (qkClose(handle) != 0)
        return fsLastError(ERR_BAD_HANDLE);
    // The copying error comes first, since a failure to close the output may only follow from it.
    // A failure to close the input file, above, takes precedence over both.
    return error ? error : redirectError;
}

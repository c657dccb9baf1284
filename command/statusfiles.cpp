// statusfiles.cpp - STATUS FILES and LOCKS: the key paths, the drive table,
// the open file numbers with their keys and record locks, the reserved
// names, the retry statistics of the file layer, and the workstations that
// have a file open, found by probing the file's lock space.
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "command/status.h"
#include "core/basic.h"
#include "core/config.h"
#include "core/errors.h"
#include "core/process.h"
#include "core/zvalloc.h"
#include "files/btree2.h"
#include "files/drives.h"
#include "files/fileos.h"
#include "files/qkname.h"
#include "files/qkshare.h"
#include "files/qkuser.h"
#include "files/server.h"
#include "files/ufcb.h"
#include "link/keyrequests.h"
#include "link/remote.h"

// ---- key paths and the drive table ------------------------------------------------------

void shortenForColumn(const char* text, int width, char* out)
{
    // The cut form needs three leading characters, three dots and a tail of width - 7, so a width
    // below 7 would make the tail length negative. The caller's buffer must hold width + 1 bytes,
    // because a text of exactly width characters is copied whole with its NUL.
    ZV_ASSERT(width >= 7);
    int length = static_cast<int>(strlen(text));
    if (length <= width) {
        memcpy(out, text, static_cast<size_t>(length) + 1);
        return;
    }
    memcpy(out, text, 3);
    memcpy(out + 3, "...", 3);
    // The shortened text is width - 1 characters long, one less than the column. With width 15 and
    // a 20-character path, 3 characters, the dots and the last 8 characters make 14, and the NUL
    // goes to out[14]. Keeping the tail preserves the end of the path, which tells similar folders
    // apart.
    int tail = width - 7;
    memcpy(out + 6, text + length - tail, static_cast<size_t>(tail));
    out[6 + tail] = 0;
}

// Works out the four column widths that the headings and rows of statusDriveAssignments share. The
// path column first grows to the longest text found, then columns are narrowed until the line fits
// in 78 characters.
static int fitDriveColumns(int widths[4])
{
    widths[0] = 8;
    widths[1] = 16;
    widths[2] = 13;
    widths[3] = 40;
    char current[FILEOS_MAX_PATH];
    for (int drive = 0; drive < 26; drive++) {
        const char* folder = qkGetDrive(drive);
        if (!folder)
            continue;
        int longest = static_cast<int>(strlen(folder));
        // The current directory counts toward the same maximum as the drive's folder, so a long
        // directory widens the path column too. A drive whose directory can't be read is measured
        // by its folder alone.
        if (getDriveCurrentDir(drive, current, sizeof current) == 0 && static_cast<int>(strlen(current)) > longest)
            longest = static_cast<int>(strlen(current));
        if (longest + 1 > widths[1])
            widths[1] = longest + 1;
    }
    // The last column gives way first and the path column last. The starting widths add up to 77,
    // so they fit as they are. If the longest path has 30 characters, column 1 becomes 31 and the
    // total 92; column 3 then gets 78 - (92 - 40) = 26, the total is 78 and the loop stops.
    for (int column : {3, 2, 1}) {
        int total = widths[0] + widths[1] + widths[2] + widths[3];
        if (total <= 78)
            break;
        int left = 78 - (total - widths[column]);
        widths[column] = left > 15 ? left : 15;
    }
    return 0;
}

static int statusDriveAssignments(int unit, int handle)
{
    int w[4];
    fitDriveColumns(w);
    if (statusOutput(unit, handle, "\nZVCONFIG Drive Assignments:\n"))
        return 1;
    // The doubled percent signs survive this first pass, which yields a format such as "%-7.7s
    // %-15.15s ...". Equal width and precision both pad and cut each text, so no cell can push the
    // next one out of line. The first three columns give up one character for the blank that
    // separates them.
    char format[120];
    snprintf(format, sizeof format, "%%-%d.%ds %%-%d.%ds %%-%d.%ds %%-%d.%ds\n", w[0] - 1, w[0] - 1, w[1] - 1,
             w[1] - 1, w[2] - 1, w[2] - 1, w[3], w[3]);
    static const char dashes[] = "---------------------------------------------------------------";
    char line[400];
    snprintf(line, sizeof line, format, "Logical", "Physical", "QKSERVER.DAT", "Current");
    if (statusOutput(unit, handle, line))
        return 1;
    snprintf(line, sizeof line, format, "Drive", "Path", "Shared Name", "Directory");
    if (statusOutput(unit, handle, line))
        return 1;
    // The precision in the format cuts the one long run of dashes to the length of each column.
    snprintf(line, sizeof line, format, dashes, dashes, dashes, dashes);
    if (statusOutput(unit, handle, line))
        return 1;
    char rowFormat[120];
    // The drive cell is two blanks, the letter, a colon and w[0] - 5 blanks of padding: 2 + 2 + 3
    // = 7 characters for the width of 8, the same as the heading's first cell. The "%*s" is
    // resolved in this pass, whereas "%%c" is left for the row itself.
    snprintf(rowFormat, sizeof rowFormat, "  %%c:%*s %%-%d.%ds %%-%d.%ds %%-%d.%ds\n", w[0] - 1 - 4, "", w[1] - 1,
             w[1] - 1, w[2] - 1, w[2] - 1, w[3], w[3]);
    for (int drive = 0; drive < 26; drive++) {
        const char* folder = qkGetDrive(drive);
        if (!folder)
            continue;
        char current[FILEOS_MAX_PATH];
        // The fitting pass passes over a directory that can't be read, but here it ends the table
        // with 1, which statusFiles treats like a stopped output.
        if (getDriveCurrentDir(drive, current, sizeof current) != 0)
            return 1;
        char path[FILEOS_MAX_PATH], directory[FILEOS_MAX_PATH];
        // Shortened in the middle here, because the precision in the row format would otherwise
        // cut off the end of the path.
        shortenForColumn(folder, w[1] - 1, path);
        shortenForColumn(current, w[3], directory);
        snprintf(line, sizeof line, rowFormat, 'A' + drive, path, "", directory);
        if (statusOutput(unit, handle, line))
            return 1;
    }
    return 0;
}

// ---- open file numbers -------------------------------------------------------------------

static bool listedKind(const ufcb* unit)
{
    // Units of other types stay out of the listings. typeText relies on this filter, since its
    // default case calls whatever is left a window.
    switch (unit->uftype) {
    case UFTYPE_EXTERNAL:
    case UFTYPE_INTERNAL:
    case UFTYPE_DISPLAY:
    case UFTYPE_COMM:
    case UFTYPE_WINDOW:
        return true;
    default:
        return false;
    }
}

static const char* typeText(const ufcb* unit)
{
    // Tested before the switch, because a display unit opened in the async format has to be
    // reported as Async and not as Display.
    if (unit->uftype == UFTYPE_COMM || (unit->uftype == UFTYPE_DISPLAY && unit->ufformat == UFFORMAT_ASYNC))
        return "Async,";
    switch (unit->uftype) {
    case UFTYPE_EXTERNAL: return "External,";
    case UFTYPE_INTERNAL: return "Internal,";
    case UFTYPE_DISPLAY: return "Display,";
    default: return "Window,";
    }
}

static const char* modeText(const ufcb* unit)
{
    // Bits outside OPEN_OUTIN don't affect the text. Whatever is neither plain input nor plain
    // output under the mask reads as Outin.
    switch (unit->ufmode & OPEN_OUTIN) {
    case OPEN_INPUT: return " Input, ";
    case OPEN_OUTPUT: return " Output, ";
    default: return " Outin, ";
    }
}

static const char* shareText(uint8_t share)
{
    // The share type sits in the low four bits; the upper bits are masked off so that they can't
    // turn a Noshr or Shri file into Shr.
    switch (share & 0x0F) {
    case SHARE_NOSHR: return "Noshr";
    case SHARE_SHRI_INPUT:
    case SHARE_SHRI_OUTPUT: return "Shri";
    default: return "Shr";
    }
}

// Prints one line for each part of the file's key, with the prefix telling a linked file from a
// key file. A missing file block or part table prints nothing and counts as success, so callers
// needn't test for it.
static int statusKeyParts(int unit, int handle, const fcb* file, const char* prefix)
{
    if (!file || !file->keyParts)
        return 0;
    // keyPartTableSize is in bytes, so the division gives the number of parts the table has room
    // for. The loop stops at the lowest of this, the stored count and MAX_KEY_PARTS, or earlier at
    // a KEY_PART_END entry.
    int room = file->keyPartTableSize / static_cast<int>(sizeof(KeyPart));
    for (int i = 0; i < file->keyPartCount && i < MAX_KEY_PARTS && i < room; i++) {
        const KeyPart& part = file->keyParts[i];
        if (part.position == KEY_PART_END)
            break;
        // Each flag bit has its own fixed place, blank when clear, so the letters line up between
        // parts. Flags of 5, for example, print "u", a blank, "b" and a blank.
        if (statusPrintf(unit, handle, "     %s Field   Pos=%5d    Length=%3d%c%c%c%c\n", prefix, part.position,
                         part.length, (part.flags & 1) ? 'u' : ' ', (part.flags & 2) ? 'y' : ' ',
                         (part.flags & 4) ? 'b' : ' ', (part.flags & 8) ? 'p' : ' '))
            return 1;
    }
    return 0;
}

// Writes the whole entry for one unit: heading, attributes, key description and record locks. It
// returns nonzero as soon as an output call does, which is how a stopped listing travels back up
// through statusOpenFiles.
static int statusOneFile(int unit, int handle, const ufcb* u)
{
    const fcb* data = u->uffcb;
    const char* name = data ? data->fileName : "";
    if (statusPrintf(unit, handle, "\nOpen File #%3d  %s\n", static_cast<int>(u->ufnbr), name))
        return 1;
    std::string description = std::string(typeText(u)) + modeText(u);
    if (u->uftype == UFTYPE_WINDOW) {
        // Window positions are stored from zero and shown from one. The end needs no further
        // addition: row 4 with a height of 10 shows SROW=5 and EROW=14, the last row inside the
        // window. A window without a parent names itself as the parent.
        int parent = u->ufparent ? u->ufparent->ufnbr : u->ufnbr;
        return statusPrintf(unit, handle, "     %s  SROW=%2d, SCOL=%2d, EROW=%2d, ECOL=%2d, PARENT=#%3d:\n",
                            description.c_str(), u->ufwinorg.row + 1, u->ufwinorg.column + 1,
                            u->ufwinorg.row + u->ufwinsize.row, u->ufwinorg.column + u->ufwinsize.column, parent);
    }
    switch (u->ufaccess) {
    case ACCESS_RELATIVE: description += "Relative,"; break;
    case ACCESS_KEYED: description += "Keyed,"; break;
    default: description += "Sequential,"; break;
    }
    description += shareText(u->ufshare);
    if (data && data->version != 0)
        description += ",Version=" + std::to_string(data->version);
    if (u->ufkbfcb && u->ufkbfcb->btreeVersion == 2 && u->ufverify)
        description += ",Verify";
    // Padding to 43 characters lines up the Recl column of successive files. A longer description
    // is not cut and just moves the rest of its line to the right.
    while (description.size() < 43)
        description += ' ';
    bool bytePosition = u->uftype == UFTYPE_DISPLAY || u->ufbytemode;
    if (statusPrintf(unit, handle, "     %s Recl=%4d  Current%s=%4ld\n", description.c_str(), u->ufreclen,
                     bytePosition ? "Pos" : "Rec", static_cast<long>(u->ufcurrent)))
        return 1;
    // A linked file takes its key parts from the data file's own block, so this case comes before
    // the keyed one, which reads them from the separate key file block.
    if (u->uflinked) {
        if (statusOutput(unit, handle, "  Linked File\n") || statusKeyParts(unit, handle, data, "Linked"))
            return 1;
    } else if (u->ufaccess == ACCESS_KEYED && u->ufkbfcb) {
        const fcb* key = u->ufkbfcb;
        // The internal kind is tested first; the btree version decides the wording just for the
        // other key files.
        const char* kind = key->kind == UFTYPE_INTERNAL ? "Key" : key->btreeVersion == 2 ? "Btree2 Key" : "Btree Key";
        if (statusPrintf(unit, handle, "  %s File  %s\n", kind, key->fileName) ||
            statusKeyParts(unit, handle, key, "Key"))
            return 1;
    }
    // The lock section appears just for units with uflockrequested set. Such a unit with no slot
    // table, or with no slot in use, gets the line "No Records Locked".
    if (u->uflockrequested) {
        bool any = false;
        for (int x = 0; u->uflocked && x < u->uflockedcount; x++) {
            ZV_ASSERT(u->uflocked[x] != -2);
            // A negative slot holds no record. The slots may have gaps, so the loop goes on to the
            // end of the table instead of stopping at the first free one.
            if (u->uflocked[x] < 0)
                continue;
            any = true;
            // The slots hold the record numbers the program reads by.
            if (statusPrintf(unit, handle, "     Record Locked   Pos=%6ld\n", static_cast<long>(u->uflocked[x])))
                return 1;
        }
        if (!any && statusOutput(unit, handle, "     No Records Locked\n"))
            return 1;
    }
    return 0;
}

// Lists the open units and then the reserved file names. A null name lists everything; otherwise
// both parts are limited to that name, compared without regard to case. Returns 1 when the output
// was stopped.
int statusOpenFiles(int unit, int handle, const char* name)
{
    // File number 0 is the console too: with the GUI on it is a window of
    // its own after the console unit at the head of the list.
    const ufcb* first = t.tufcb ? t.tufcb->ufnext : nullptr;
    while (first && first->ufnbr == 0)
        first = first->ufnext;
    if (!first) {
        if (statusOutput(unit, handle, "\nNo Files Are Open\n"))
            return 1;
    } else {
        for (const ufcb* u = first; u; u = u->ufnext) {
            if (!listedKind(u) || u->ufnbr == 0)
                continue;
            // With a name given, units that have no file block, and so no name to compare, drop
            // out of the listing.
            if (name && (!u->uffcb || strcasecmp(u->uffcb->fileName, name) != 0))
                continue;
            if (statusOneFile(unit, handle, u))
                return 1;
            // Polls the keyboard after each unit that is not a window. The break leaves just this
            // loop, so the reserved names below are still written and the result isn't 1.
            if (u->uftype != UFTYPE_WINDOW && remoteKeyboard(KEYBOARD_POLL, 0) == 1)
                break;
        }
    }
    if (statusOutput(unit, handle, "\n"))
        return 1;
    for (int i = 0; i < QKS_MAX_RESERVATIONS; i++) {
        const QkReservation* reservation = qkshareReservation(i);
        if (!reservation || !reservation->name[0])
            continue;
        // A reservation matches by the name it was made under or by its operating system name,
        // since the caller may pass either form.
        if (name && strcasecmp(reservation->name, name) != 0 && strcasecmp(reservation->osName, name) != 0)
            continue;
        if (statusPrintf(unit, handle, "Filename Reserved  %s\n", reservation->name))
            return 1;
    }
    return 0;
}

int statusIoRetries(int unit, int handle)
{
    // The total leaves out the last cell of each row, index FILEOS_RETRY_TRIES, which the detail
    // rows below do print. A total of zero leaves out the detail table altogether.
    unsigned long total = 0;
    for (int row = 0; row < FILEOS_RETRY_ROWS; row++)
        for (int n = 0; n < FILEOS_RETRY_TRIES; n++)
            total += static_cast<unsigned long>(fileOsRetryCounts[row][n]);
    if (statusPrintf(unit, handle, "Number of I/O retries: %lu\n", total))
        return 1;
    if (total == 0)
        return 0;
    std::string heading = "Retry Detail:";
    char cell[16];
    for (int n = 1; n <= 5; n++) {
        // Six characters and the x make 7, the width of the "%7ld" cells in the rows. "Retry
        // Detail:" has 13 characters, as do the indent, the 6-character label and the three blanks
        // before the first number, so a change to one must be made to the other.
        snprintf(cell, sizeof cell, "%6dx", n);
        heading += cell;
    }
    heading += "  Failed Errno\n";
    if (statusOutput(unit, handle, heading.c_str()))
        return 1;
    // The labels go by position: their order has to follow the row order of fileOsRetryCounts, and
    // their equal length of 6 keeps the numbers in line.
    static const char* const labels[FILEOS_RETRY_ROWS] = {"Open  ", "Close ", "Read  ", "Write ",
                                                          "Seek  ", "Lock  ", "Unlock"};
    for (int row = 0; row < FILEOS_RETRY_ROWS; row++) {
        std::string line = std::string("    ") + labels[row] + "   ";
        for (int n = 0; n <= FILEOS_RETRY_TRIES; n++) {
            snprintf(cell, sizeof cell, "%7ld", static_cast<long>(fileOsRetryCounts[row][n]));
            line += cell;
        }
        line += "\n";
        if (statusOutput(unit, handle, line.c_str()))
            return 1;
    }
    return 0;
}

// Prints the full STATUS FILES report: the paths first, then the drive table, the open files and
// the retry counts. Each part returns nonzero when stopped, and the chains of || then skip
// everything that follows and make the result 1.
int statusFiles(int unit, int handle)
{
    // The name the server file is opened by.
    char server[FILEOS_MAX_PATH] = "qkserver.dat";
    // Without a configured server path the plain file name stands. If the configured path can't be
    // turned into a file name, an empty one is shown and the report goes on.
    if (qkServerPath && configuredFolderFile(qkServerPath, "qkserver.dat", server, sizeof server) != 0)
        server[0] = 0;
    if (statusPrintf(unit, handle, "\nServer File: %s", server) ||
        statusPrintf(unit, handle, "\nZV Config File: %s", configFilePath) ||
        statusPrintf(unit, handle, "\nExecutable File: %s", exePath ? exePath : "") ||
        statusPrintf(unit, handle, "\nWorkfile path: %s", workPath ? workPath : "") ||
        statusPrintf(unit, handle, "\nHelp path: %s", exeDir ? exeDir : ""))
        return 1;
    return statusDriveAssignments(unit, handle) || statusOpenFiles(unit, handle, nullptr) ||
           statusIoRetries(unit, handle);
}

// ---- users of a file -------------------------------------------------------------------------

static const char* const shareTypeNames[5] = {"NOSHR", "INSHRI", "OUTSHRI", "INSHR", "OUTSHR"};

// One workstation holding one share type on the file.
struct FileUser {
    int16_t wsid;
    // One byte longer than the record, so a name that fills the whole record still ends in a NUL.
    char loginName[USER_RECORD_SIZE + 1];
    int16_t reserveSession;
    int16_t shareType;
    // Tells whether sessions was filled by a probe. When it is 0, the report shows dots for the
    // sessions whatever the array holds.
    int16_t sessionsRead;
    char sessions[QK_MAX_SESSIONS];
};

// A growable list that owns its entries; whoever fills it must call freeFileUsers. The entries are
// moved by ZV_REALLOC and cleared by memset, so FileUser has to stay a plain structure without
// constructors or owning members.
struct FileUsers {
    FileUser* entries = nullptr;
    int count = 0;
    int capacity = 0;
};

// 0, or 9000 when the list cannot grow.
static int growFileUsers(FileUsers* users)
{
    // Capacity goes up 16 at a time, from 0 to 16 to 32. If the allocation fails, the old entries
    // and capacity are left as they were, so the list can still be freed.
    int capacity = users->capacity + 16;
    auto* grown = static_cast<FileUser*>(ZV_REALLOC(users->entries, sizeof(FileUser) * static_cast<size_t>(capacity)));
    if (!grown)
        return ERR_OUT_OF_MEMORY;
    users->entries = grown;
    users->capacity = capacity;
    return 0;
}

static void freeFileUsers(FileUsers* users)
{
    ZV_FREE(users->entries);
    users->entries = nullptr;
    users->count = users->capacity = 0;
}

// The workstations holding type on the open file, in id order.
static int probeFileUsers(int file, int type, bool withSessions, FileUsers* users)
{
    char held[QK_MAX_WSID + 1];
    // The lock space is probed from session 1 of workstation 0 in steps of QKS_WSID_BYTES, so held
    // gets one flag for each workstation id, and its index is the id.
    uint64_t base = qkshareTypeLockOffset(0, 1, type);
    if (qkCountLockedRegions(file, base, QK_MAX_WSID + 1, QKS_WSID_BYTES, held) == 0)
        return 0;
    for (int wsid = 0; wsid <= QK_MAX_WSID; wsid++) {
        if (!held[wsid])
            continue;
        if (users->count == users->capacity)
            if (int error = growFileUsers(users))
                return error;
        // The reference is taken after the list has grown, since growing may move the array. It
        // must not be kept past the next call to growFileUsers.
        FileUser& user = users->entries[users->count++];
        memset(&user, 0, sizeof user);
        user.wsid = static_cast<int16_t>(wsid);
        char record[USER_RECORD_SIZE + 1] = {};
        // If the user record can't be read, the login name stays empty from the memset and the
        // workstation is still listed.
        if (qkReadUserRecord(wsid, record) == 0)
            memcpy(user.loginName, record, USER_RECORD_SIZE);
        user.shareType = static_cast<int16_t>(type);
        if (withSessions) {
            user.sessionsRead = 1;
            // A second, finer probe over this workstation's own part of the lock space, in steps
            // of QKS_SESSION_BYTES from its session 1, shows which of its sessions hold the share
            // type.
            qkCountLockedRegions(file, qkshareTypeLockOffset(wsid, 1, type), QK_MAX_SESSIONS, QKS_SESSION_BYTES,
                                 user.sessions);
        }
    }
    return 0;
}

// Opens the file and probes it once for each share type, so a workstation holding two types gets
// two entries. A name that can't be expanded and a file that can't be opened both give an empty
// list, not an error.
static int collectFileUsers(const char* name, bool withSessions, FileUsers* users)
{
    char expanded[FILEOS_MAX_PATH], work[FILEOS_MAX_PATH];
    if (expandFileName(name, expanded, work, sizeof expanded) < 0)
        return 0;
    int file = qkOpen(expanded, nullptr, 2, OFW_EXISTING);
    if (file < 0)
        return 0;
    int error = 0;
    // An error ends the loop through its condition, so the file is closed on that path too.
    // Entries gathered before the error stay in the list for the caller to free.
    for (int type = 0; type < QKS_NUMOFTYPES - 1 && !error; type++)
        error = probeFileUsers(file, type, withSessions, users);
    qkClose(file);
    return error;
}

int statusFileUsers(const char* name, bool withSessions, int unit, int handle)
{
    if (statusPrintf(unit, handle, "\n\nCurrent Users of %s\n\n", name))
        return 1;
    // An empty name, or one that qkIsPlainName doesn't accept, gets just the heading and counts as
    // success.
    if (!*name || qkIsPlainName(name) != 1)
        return 0;
    FileUsers users;
    int error = collectFileUsers(name, withSessions, &users);
    int stop = 0;
    if (error) {
        // Running out of memory is reported in the text. The return value tells just whether the
        // output was stopped, so a LOCKS listing goes on to the next file.
        stop = statusPrintf(unit, handle, "\nQK was unable to generate a list of %s users\n", name);
    } else if (users.count > 0) {
        stop = statusPrintf(unit, handle, "%-10s%-5s%-9s %-53s\n", "Share/Res", "WSID", "Open Ses.", "Login Name") ||
               statusOutput(unit, handle, "--------- ---- --------- ----------\n");
        for (int i = 0; i < users.count && !stop; i++) {
            const FileUser& user = users.entries[i];
            char sessions[QK_MAX_SESSIONS + 1];
            // Each held session shows its number at its own place and the others a dot, so a
            // workstation with sessions 1 and 3 starts with "1.3".
            for (int s = 0; s < QK_MAX_SESSIONS; s++)
                sessions[s] = user.sessionsRead && user.sessions[s] ? static_cast<char>('1' + s) : '.';
            sessions[QK_MAX_SESSIONS] = 0;
            char login[USER_RECORD_SIZE + 1];
            // The 51 characters for the login name keep the line within 79. The other columns,
            // blanks and newline take 17, which leaves 11 for the session marks; raising
            // QK_MAX_SESSIONS past that would trip the assertion below.
            shortenForColumn(user.loginName, 51, login);
            char line[200];
            int n = snprintf(line, sizeof line, "%-9s %4d %s %s\n", shareTypeNames[user.shareType], user.wsid,
                             sessions, login);
            ZV_ASSERT(n <= 79);
            stop = statusOutput(unit, handle, line);
        }
    } else {
        stop = statusOutput(unit, handle, "  No file users detected\n");
    }
    freeFileUsers(&users);
    return stop;
}

// ---- FILES and LOCKS with a name ----------------------------------------------------------------

static bool containsNoCase(const char* text, const char* part)
{
    // An empty part matches every text, even an empty one, for which the loop doesn't run at all.
    // An empty filter therefore selects all named files.
    size_t n = strlen(part);
    for (const char* p = text; *p; p++)
        if (strncasecmp(p, part, n) == 0)
            return true;
    return n == 0;
}

// Finds the open files whose name contains the filter and reports each name once, as a list of
// users for LOCKS or as the open units for FILES. Returns 1 when stopped.
int statusFilteredFiles(int unit, int handle, const char* filter, bool, bool locks)
{
    bool matched = false;
    std::string listed;   // names already reported, each followed by a NUL
    for (const ufcb* u = t.tufcb ? t.tufcb->ufnext : nullptr; u; u = u->ufnext) {
        if (!listedKind(u) || !u->uffcb || !containsNoCase(u->uffcb->fileName, filter))
            continue;
        const char* name = u->uffcb->fileName;
        bool seen = false;
        // Walks the names by their lengths: after "A.DAT" and "B.DAT" the offsets are 0 and 6, and
        // the end is 12. Without this test a file open under two numbers would be reported twice
        // over, as statusOpenFiles already prints every unit with that name.
        for (size_t at = 0; at < listed.size(); at += strlen(listed.c_str() + at) + 1)
            if (strcasecmp(listed.c_str() + at, name) == 0)
                seen = true;
        if (seen)
            continue;
        listed += name;
        listed += '\0';
        matched = true;
        int stop = locks ? statusFileUsers(name, true, unit, handle) : statusOpenFiles(unit, handle, name);
        if (stop)
            return 1;
    }
    // LOCKS can also ask about a file this program doesn't have open: when nothing matched, the
    // filter itself is taken as a file name. FILES without a match prints nothing and returns 0.
    if (!matched && locks) {
        char expanded[FILEOS_MAX_PATH], work[FILEOS_MAX_PATH];
        if (expandFileName(filter, expanded, work, sizeof expanded) < 0)
            return ERR_EXTRA_TEXT;
        return statusFileUsers(expanded, true, unit, handle);
    }
    return 0;
}

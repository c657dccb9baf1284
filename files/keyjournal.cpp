// keyjournal.cpp - the rollback journal of a key file.
//
// Journal file (numbers little-endian):
//   0    8    mark: "ZVKEYJN3" (the key file is named by its identity) or
//             "ZVKEYJN2" (by its device and inode: a key file without an
//             identity, such as an ISAM one), "ZVKEYJN0" when cleared
//   8    8    JN3: the key file's identity (keyformat.h), as stored; JN2: its device
//   16   8    JN3: zero; JN2: the key file's inode
//   24   8    the key file's length before the change
//   32   8    the change's number (ties the pieces to this header)
//   40   4    checksum of bytes 0 to 39
//   44   4    zero
//   48        pieces, each: offset (8), length (4), checksum of the change's
//             number, offset, length and bytes (4), then the old bytes
// A piece whose offset has its top bit set holds old bytes of the data
// file (a record), not of the key file: the offset's other bits are where
// they lie in the data file, and its bytes are
//   0    1    1: put back; 2: put back only where the data file holds the
//             bytes the change wrote (a record appended); 3: put back only
//             where each byte the data file holds is the old one or the one
//             the change wrote (a record written over, possibly torn), so
//             that a later change of the record by another file number is
//             never written over
//   1    2    n, the length of the data file's name
//   3    n    the name: without a folder, the data file lies beside the key file;
//             else its whole path, links resolved. A rollback writes only into
//             the data file of the key file being opened (by device and inode)
//   3+n       the old bytes, then for kinds 2 and 3 as many bytes the change wrote
// A keyed change of a data file with several key files journals in each of
// them (keyedchange.h); one of them, the first the change holds, is its
// commit journal, cleared first when the change is complete. Two more kinds
// of piece (offset 0 with the top bit set, the same head) tie them:
//   4    a link, the first piece of every other journal of the change: n
//        and the name (always without a folder: the key files a change ties
//        lie in one folder) are the commit journal's key file's, and 24 bytes
//        follow: bytes 8 to 23 of the commit journal's header (its key
//        file) and its change's number. The change stands when the commit
//        journal no longer holds that change (cleared, or holding another):
//        this journal is then cleared without a rollback; while the commit
//        journal holds it (in doubt), this journal is rolled back.
//   5    a member, in the commit journal, before anything is written: n and
//        the name are another key file's, nothing follows. The commit
//        journal's rollback first rolls back, under that key file's update
//        marker, each member's journal that holds a change linked to it, so
//        that a commit journal is never cleared by a rollback while a linked
//        journal still holds its change (which would then read as standing).
// A journal of the layout before data pieces has none (its offsets are
// never negative) and reads the same; a reader of that layout takes a data
// piece for a torn or damaged one and rolls nothing of it back onto the key
// file.
// A journal whose mark is cleared holds no change, and so does one of no
// bytes, or of zero bytes only (made, its room reserved, never written),
// but beside a version-2 key file whose journal mark is set: a sharing
// process gives its journal a mark of ours (startJournal) before it sets
// the key file's, and a rollback clears the journal by its mark before it
// cuts it to that mark, so such a journal has lost a change (4128).
// Before a header is built over a journal its mark is made the cleared one
// (one store), and the header's own mark is stored last, so the death of a
// process while it stores a header leaves the mark cleared. The marks
// differ in their last byte only: a store of one over another is never
// left half made. Any other first bytes (eight zero bytes among them: an
// earlier runtime cleared its journal that way, and a tool that zeroes
// them leaves the change behind), a header whose checksum fails, or a
// header that names another key file are not a state the journal is left
// in: the key file is not used (4128) and the journal is kept for a person
// to look at, unless the key file itself shows that no change was under
// way: the rest of the header holds with a mark of ours in place of the
// first bytes, the key file is no longer than the length it names, and
// every old piece is what the key file holds there, so a rollback would
// change nothing. Such a journal is cleared. Pieces
// are read while their checksums hold: a piece cut short by the death of
// its writer was written before its bytes in the key file, which therefore
// never changed. Only the last piece can be cut so: a piece that fails its
// checksum with a whole piece of the change after it is damage (4128). The identity lets a journal follow its key file when the
// folder is copied, restored or moved, and match it on every machine that
// shares a network folder; the device and inode do neither.
//
// A process that shares a version-2 key file sets the journal mark in its
// B-tree header (keyformat.h) before its journal takes a change, and clears it
// after the journal is emptied. Under the update marker a mark that is clear
// therefore means that no journal holds a change of a process that shared
// the file, and a process that sees the mark through a mapping of the key
// file looks for the journal only when it is set: no system call per
// operation. A change made while the file is held NOSHR sets no mark: the
// next open of the file looks for its journal by name.
//
// A key file held NOSHR keeps its journal mapped into memory (the file
// reserved on the disk beforehand): a change stores its pieces there and
// clears the mark with a store, without a system call, and what was stored
// stays in the file when the process dies. A shared key file's journal is
// kept open between changes only while the file still has its name: another
// process may delete it, or cut it shorter, between two changes. Each such
// cut or deletion raises the journal generation in the key file's B-tree
// header (keyformat.h), so that a sharing process that finds the number it saw
// when it last checked its handle knows, without a system call, that the
// handle still serves. Where every process reaches the key file through this
// machine's page cache (not a network file system, whose other workstations'
// stores stay unseen in a mapping), a shared journal is mapped as well, as a
// NOSHR one is; elsewhere it is written and cleared through its handle,
// checked before each change. A journal that a program outside the runtime
// cuts short under its mapping fails the change that meets the missing
// pages (the change then writes nothing); the next change maps it afresh.
#include "files/keyjournal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <bit>
#include <climits>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "core/basic.h"
#include "core/errors.h"
#include "core/logger.h"
#include "core/zvalloc.h"
#include "files/fileos.h"
#include "files/keyformat.h"
#include "files/qkname.h"
#include "files/qkshare.h"
#include "files/ufcb.h"

#define HEADER_BYTES 48
#define PIECE_HEAD_BYTES 16
// A piece's offset with this bit set: old bytes of the data file.
#define DATA_PIECE_BIT (uint64_t{1} << 63)
enum : uint8_t {
    DATA_PIECE_RESTORE = 1,
    DATA_PIECE_RESTORE_WRITTEN = 2,
    DATA_PIECE_RESTORE_UNCHANGED = 3,
    CHANGE_LINK = 4,
    CHANGE_MEMBER = 5,
};
#define DATA_PIECE_HEAD 3
// A link's bytes after the name: the commit journal's key file (16) and change number (8).
#define LINK_BYTES 24
// A mapped journal is reserved in steps of this many bytes.
#define VIEW_STEP 65536
static const char MARK_IDENTITY[8] = {'Z', 'V', 'K', 'E', 'Y', 'J', 'N', '3'};
static const char MARK_INODE[8] = {'Z', 'V', 'K', 'E', 'Y', 'J', 'N', '2'};
static const char MARK_CLEARED[8] = {'Z', 'V', 'K', 'E', 'Y', 'J', 'N', '0'};
#define MARK_BYTES 8

KeyJournalCounts keyJournalCounts;

// Between calls: depth counts the open changes, nested; written and saved
// belong to the outermost open change and start empty when it begins.
struct KeyJournal {
    char keyPath[FILEOS_MAX_PATH];   // the key file's name the journal is bound to (bindJournal)
    char path[FILEOS_MAX_PATH + sizeof KEY_JOURNAL_SUFFIX];
    uint64_t device, inode;  // the key file's device and inode, taken at the attach
    uint32_t keyOwner;       // the key file's owner and permission bits, taken at the attach
    uint32_t keyMode;
    int links;               // the key file's names when bound
    bool linkedElsewhere;    // a name of the key file lies in another folder
    std::vector<std::string> otherNames;   // the key file's other names beside keyPath
    // The data file whose records the journal last took, its name as the
    // fcb held it, and its resolved path ("" for none): resolvedDataPath.
    const fcb* dataFile;
    std::string dataFileName, dataPath;
    uint64_t identity;       // the key file's identity (0 none), once identityRead
    int handle;              // the journal's handle while open, else 0
    uint8_t* view;           // the journal mapped (handle open, not shared), else none
    int64_t viewBytes;       // the length mapped
    bool viewRefused;        // the mapping failed once: the journal is written
    int depth;               // open changes, nested
    int markerTakes;         // keyMarkerTake calls outstanding, nested
    // A keyed change of a data record (keyedchange.h) holds the key file:
    // outerTakes (0 or 1) of the marker's takes and one level of depth are
    // its own, and the engines' takes and changes nest inside them.
    bool held;
    int outerTakes;
    bool shared;
    bool written;            // the open change has written its header
    bool used;               // this process has opened the journal file
    bool identityRead;       // identity was read from the key file's header
    bool marked;             // this process set the key file's journal mark for the open change
    bool startsMarked;       // the journal's handle left a mark of ours in its first bytes
    // A change of this process neither cleared nor rolled back (a write of
    // the journal or a rollback failed): the journal may still hold it, and
    // no other change is made before it is settled.
    bool unsettled;
    // The key file's first bytes mapped for storing its journal mark, or
    // none: the mark is then written.
    HeaderView markView;
    // The journal generation the key file held when this process last found
    // its handle on the journal linked under its name (handleChecked).
    uint32_t generation;
    bool handleChecked;
    int64_t fileLength;      // the key file's length at the change's start
    bool grows;              // the open change saves a region past fileLength: it appends
    // A shared version-2 key file's length after this process's last
    // complete change that appended nothing, and the change counter that
    // change left (lengthKept). Every process raises the counter before it
    // changes the index (a rollback puts it back as it was before the change
    // rolled back), so while the counter holds that number the file has that
    // length, and a shared change takes it from here instead of asking the
    // system.
    bool lengthKept;
    uint32_t counterKept;
    int64_t keptLength;
    int64_t end;             // where the next piece goes
    uint64_t number;
    std::vector<std::pair<int64_t, int64_t>> saved;   // regions saved in this change
};

static KeyJournal* journalOf(const fcb* keyFile) { return keyFile ? static_cast<KeyJournal*>(keyFile->journal) : nullptr; }

static void put64(uint8_t* p, uint64_t v)
{
    for (int i = 0; i < 8; i++)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}
static uint64_t get64(const uint8_t* p)
{
    uint64_t v = 0;
    for (int i = 7; i >= 0; i--)
        v = v << 8 | p[i];
    return v;
}
static void put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}
static uint32_t get32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// A checksum of 32 bits continued from seed, taken eight bytes at a time in
// four lanes (the rounds of xxHash64), so that a node's kilobyte costs little.
static uint64_t load64(const uint8_t* p)
{
    uint64_t v;
    memcpy(&v, p, 8);
    if constexpr (std::endian::native == std::endian::big)
        v = __builtin_bswap64(v);
    return v;
}
static uint32_t checksum(uint32_t seed, const uint8_t* bytes, size_t count)
{
    const uint64_t P1 = 0x9E3779B185EBCA87ull, P2 = 0xC2B2AE3D27D4EB4Full;
    // The lanes are four variables, so that they stay in registers.
    uint64_t a = seed + P1 + P2, b = seed + P2, c = seed, d = seed - P1;
    size_t i = 0;
    for (; i + 32 <= count; i += 32) {
        a = std::rotl(a + load64(bytes + i) * P2, 31) * P1;
        b = std::rotl(b + load64(bytes + i + 8) * P2, 31) * P1;
        c = std::rotl(c + load64(bytes + i + 16) * P2, 31) * P1;
        d = std::rotl(d + load64(bytes + i + 24) * P2, 31) * P1;
    }
    uint64_t h = std::rotl(a, 1) + std::rotl(b, 7) + std::rotl(c, 12) + std::rotl(d, 18);
    h += count;
    for (; i + 8 <= count; i += 8)
        h = std::rotl(h ^ (std::rotl(load64(bytes + i) * P2, 31) * P1), 27) * P1 + 0x85EBCA77C2B2AE63ull;
    for (; i < count; i++)
        h = std::rotl(h ^ (bytes[i] * 0x27D4EB2F165667C5ull), 11) * P1;
    h ^= h >> 33;
    h *= P2;
    h ^= h >> 29;
    h *= 0x165667B19E3779F9ull;
    h ^= h >> 32;
    return static_cast<uint32_t>(h);
}
static const uint32_t CHECKSUM_SEED = 2166136261u;

static uint32_t pieceChecksum(uint64_t number, const uint8_t* head, const uint8_t* bytes, int64_t length)
{
    uint8_t n[8 + 12];
    put64(n, number);
    memcpy(n + 8, head, 12);
    return checksum(checksum(CHECKSUM_SEED, n, sizeof n), bytes, static_cast<size_t>(length));
}

static bool identity(const char* path, uint64_t* device, uint64_t* inode)
{
    struct stat st;
    if (stat(path, &st) != 0)
        return false;
    *device = static_cast<uint64_t>(st.st_dev);
    *inode = static_cast<uint64_t>(st.st_ino);
    return true;
}

static int failure(int fallback)
{
    int error = fileOsGetError();
    return error == 0 || error == ERR_END_OF_FILE ? fallback : error;
}

static int64_t writeAt(int handle, const void* bytes, int64_t count, int64_t offset)
{
    if (fileOsSeek(handle, offset, 0) != offset)
        return -1;
    return fileOsWrite(handle, bytes, count);
}

static int64_t readAt(int handle, void* bytes, int64_t count, int64_t offset)
{
    if (fileOsSeek(handle, offset, 0) != offset)
        return -1;
    return fileOsRead(handle, bytes, count);
}

static void unmapJournal(KeyJournal* j)
{
    fileOsUnmap(j->view, j->viewBytes);
    j->view = nullptr;
    j->viewBytes = 0;
}

static void closeJournal(KeyJournal* j)
{
    unmapJournal(j);
    if (j->handle > 0)
        fileOsClose(j->handle);
    j->handle = 0;
    j->handleChecked = false;
    j->startsMarked = false;
}

// ---- the files a journal names, opened safely ----------------------------
// Anyone who may write the key file's folder may place a file under a name
// the journal layer opens there: a link to a file of another user, a FIFO,
// a journal of their own. Each such file is opened without blocking (a FIFO
// or device would hang the open or answer as no file does), close-on-exec,
// through no final link where a link is not expected, and judged on what
// was opened, never by its name.

// Opens path (flags O_RDONLY or O_RDWR, with O_CREAT | O_EXCL and mode to
// make it) as a regular file: its descriptor with *st, or -1 with errno
// (EINVAL for a file that is not regular).
static int openRegular(const char* path, int flags, bool followLink, mode_t mode, struct stat* st)
{
    int fd = open(path, flags | O_CLOEXEC | O_NONBLOCK | (followLink ? 0 : O_NOFOLLOW), mode);
    if (fd >= 0 && (fstat(fd, st) != 0 || !S_ISREG(st->st_mode))) {
        close(fd);
        fd = -1;
        errno = EINVAL;
    }
    if (fd < 0) {
        int reason = errno;
        osSetLastError(osErrorFromErrno(reason));
        errno = reason;
        return -1;
    }
    // Regular, it never blocks; the flag goes so that nothing later sees it.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Why a journal file opened as st is not to be trusted, or none: it must be
// a regular file of one name, owned by this process's user, by the key
// file's owner (keyOwner) or by root. A journal another user placed beside
// the key file would otherwise be rolled back onto it, or written into.
static const char* journalFileFault(const struct stat& st, uint32_t keyOwner)
{
    if (!S_ISREG(st.st_mode))
        return "it is not a regular file";
    if (st.st_nlink != 1)
        return "it has more than one name (a hard link)";
    if (st.st_uid != geteuid() && st.st_uid != keyOwner && st.st_uid != 0)
        return "it belongs to a user who neither runs this program nor owns the key file";
    return nullptr;
}

// Logs why a file a journal names is refused; answers 4128.
static int refuseJournal(const char* path, const char* why)
{
    logMessage(0, "The key file journal %s is not used: %s.", path, why);
    fileOsSetError(ERR_KEY_JOURNAL);
    return ERR_KEY_JOURNAL;
}

// Opens the journal at path (read only, or for reading and writing) when it
// exists and may be trusted: its handle, 0 when there is no file of that
// name, or -4128 (logged) for one that may not be used; -the open's error.
static int openJournalFile(const char* path, bool write, uint32_t keyOwner)
{
    struct stat st;
    // No journal costs no descriptor: a process at its limit of open files
    // learns that it has none.
    if (lstat(path, &st) != 0 && errno == ENOENT)
        return 0;
    int fd = openRegular(path, write ? O_RDWR : O_RDONLY, false, 0, &st);
    if (fd < 0 && errno == ENOENT)
        return 0;
    if (fd < 0 && (errno == ELOOP || errno == EINVAL || errno == ENXIO))
        return -refuseJournal(path, errno == ELOOP ? "it is a symbolic link" : "it is not a regular file");
    if (fd < 0)
        return -failure(ERR_KEY_JOURNAL);
    if (const char* fault = journalFileFault(st, keyOwner)) {
        close(fd);
        return -refuseJournal(path, fault);
    }
    int handle = fileOsAdopt(fd, write ? OS_ACCESS_READ_WRITE : OS_ACCESS_READ);
    return handle < 0 ? -failure(ERR_KEY_JOURNAL) : handle;
}

// The journal at path opened for a change, made new (exclusively, never
// through a link, with the key file's permission bits keyMode, so that
// whoever may change the key file may write its journal) when there is
// none. Its handle, or -the error.
static int makeJournalFile(const char* path, uint32_t keyOwner, uint32_t keyMode)
{
    int saved = fileOsGetError();
    for (int attempt = 0; attempt < 2; attempt++) {
        int handle = openJournalFile(path, true, keyOwner);
        if (handle > 0)
            fileOsSetError(saved);
        if (handle != 0)
            return handle;
        struct stat st;
        mode_t mode = static_cast<mode_t>(keyMode & 0666);
        int fd = openRegular(path, O_RDWR | O_CREAT | O_EXCL, false, mode, &st);
        // Made meanwhile by another process sharing the key file: opened as it stands.
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return -failure(ERR_WRITE_INCOMPLETE);
        fchmod(fd, mode);
        handle = fileOsAdopt(fd, OS_ACCESS_READ_WRITE);
        if (handle < 0)
            return -failure(ERR_WRITE_INCOMPLETE);
        fileOsSetError(saved);
        return handle;
    }
    return -refuseJournal(path, "it is made and deleted again under the runtime by another program");
}

// ---- the journal's name -------------------------------------------------
// A journal is bound to its key file, not to the name a program opened it
// by: it lies beside the key file's resolved path (every link on the way
// followed), named after the key file. A key file of several names (hard
// links) in that folder takes the first of them in byte order, so that
// every name finds its journal, and a recovery looks at the journals of
// the other names too (one left before a name was added). A key file with a
// name in another folder could not be found from there: a change of it is
// refused (4128).

// The folder of path with its "/" (none for a name without a folder).
static std::string folderOf(const char* path)
{
    const char* slash = strrchr(path, '/');
    return slash ? std::string(path, static_cast<size_t>(slash - path + 1)) : std::string();
}

// The names in folder of the file of device and inode (st of one of them).
static std::vector<std::string> namesInFolder(const std::string& folder, const struct stat& st)
{
    std::vector<std::string> names;
    DIR* listing = opendir(folder.empty() ? "." : folder.c_str());
    if (!listing)
        return names;
    while (const dirent* entry = readdir(listing)) {
        struct stat other;
        if (fstatat(dirfd(listing), entry->d_name, &other, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(other.st_mode) &&
            other.st_dev == st.st_dev && other.st_ino == st.st_ino)
            names.emplace_back(entry->d_name);
    }
    closedir(listing);
    std::sort(names.begin(), names.end());
    return names;
}

// Binds j to the key file at osPath, open on handle: its name, its
// journal's, its identity, owner and other names. 1 bound, 0 for a key file
// whose journal cannot be named (a name too long), or 4128 when the name
// no longer leads to the file open on handle.
static int bindJournal(KeyJournal* j, const char* osPath, int handle)
{
    char resolved[PATH_MAX];
    uint64_t device = 0, inode = 0;
    struct stat st;
    if (!realpath(osPath, resolved) || fileOsIdentity(handle, &device, &inode) != 0 || stat(resolved, &st) != 0)
        return 0;
    if (static_cast<uint64_t>(st.st_dev) != device || static_cast<uint64_t>(st.st_ino) != inode)
        return refuseJournal(resolved, "the key file's name was given to another file while it was opened");
    std::string folder = folderOf(resolved);
    std::string name = resolved + folder.size();
    j->otherNames.clear();
    j->links = static_cast<int>(st.st_nlink);
    j->linkedElsewhere = false;
    if (st.st_nlink > 1) {
        std::vector<std::string> names = namesInFolder(folder, st);
        j->linkedElsewhere = names.size() < st.st_nlink;
        if (!names.empty()) {
            name = names.front();
            j->otherNames.assign(names.begin() + 1, names.end());
        }
    }
    if (folder.size() + name.size() + sizeof KEY_JOURNAL_SUFFIX > FILEOS_MAX_PATH)
        return 0;
    snprintf(j->keyPath, sizeof j->keyPath, "%s%s", folder.c_str(), name.c_str());
    snprintf(j->path, sizeof j->path, "%s%s", j->keyPath, KEY_JOURNAL_SUFFIX);
    j->device = device;
    j->inode = inode;
    j->keyOwner = static_cast<uint32_t>(st.st_uid);
    j->keyMode = static_cast<uint32_t>(st.st_mode);
    return 1;
}

// Before the journal is opened for a change: the key file has the names it
// was bound with, all in one folder; else the change is refused (4128).
static int bindingHolds(const fcb* keyFile, KeyJournal* j)
{
    int links = keyFile->handle > 0 ? fileOsLinkCount(keyFile->handle) : j->links;
    if (j->linkedElsewhere)
        return refuseJournal(j->path, "the key file has a name (a hard link) in another folder, where its journal "
                                      "would not be found: make the change through a key file of one name");
    if (links >= 0 && links != j->links)
        return refuseJournal(j->path, "the key file was given a name (a hard link) or lost one since it was "
                                      "opened: close it and open it again");
    return 0;
}

int keyJournalAttach(fcb* keyFile, int handle)
{
    if (keyFile->journal)
        return 0;
    char keyPath[FILEOS_MAX_PATH];
    int saved = fileOsGetError();
    if (fileOsIsDiskFile(handle) != 1 || qkNameToOsName(keyFile->fileName, keyPath, sizeof keyPath) != 0) {
        fileOsSetError(saved);
        return 0;
    }
    auto* j = ZV_NEW KeyJournal();
    if (!j)
        return ERR_OUT_OF_MEMORY;
    int bound = bindJournal(j, keyPath, handle);
    if (bound != 1) {
        ZV_DELETE(j);
        if (bound == 0)
            fileOsSetError(saved);
        return bound;
    }
    keyFile->journal = j;
    return 0;
}

uint64_t newKeyFileIdentity()
{
    uint64_t v = 0;
    if (getrandom(&v, sizeof v, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof v) || v == 0) {
        timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        v = (static_cast<uint64_t>(now.tv_sec) << 32 ^ static_cast<uint64_t>(now.tv_nsec) ^
             static_cast<uint64_t>(getpid()) << 20) | 1;
    }
    return v;
}

// The bytes where a B-tree keeps its identity, read from the file open on
// handle whatever its kind; 0 when they cannot be read.
static uint64_t identityAt(int handle)
{
    uint64_t identity = 0;
    if (handle <= 0 ||
        qkshareReadAt(handle, &identity, BTREE_IDENTITY_BYTES, BTREE_IDENTITY_OFFSET) != BTREE_IDENTITY_BYTES)
        return 0;
    return identity;
}

// The identity the key file open on handle keeps in its header; 0 for a key
// file without one (ISAM, or a B-tree made before identities were kept).
static uint64_t keyFileIdentity(const fcb* keyFile, int handle)
{
    return keyFile->kind == FCB_KIND_BTREE ? identityAt(handle) : 0;
}

// The key file's identity, read once for each open of it.
static void learnIdentity(KeyJournal* j, const fcb* keyFile)
{
    if (j->identityRead || keyFile->handle <= 0)
        return;
    int saved = fileOsGetError();
    j->identity = keyFileIdentity(keyFile, keyFile->handle);
    j->identityRead = true;
    fileOsSetError(saved);
}

// Whether a journal's header (its checksum holding) names the key file now
// at keyPath, open on key. A header that names a key file by its identity
// names a B-tree, which keeps it at the same place.
static bool namesKeyFile(const uint8_t* h, const char* keyPath, int key)
{
    if (memcmp(h, MARK_IDENTITY, MARK_BYTES) == 0) {
        uint64_t keyIdentity = identityAt(key);
        return keyIdentity != 0 && memcmp(h + 8, &keyIdentity, sizeof keyIdentity) == 0;
    }
    uint64_t device = 0, inode = 0;
    return identity(keyPath, &device, &inode) && device == get64(h + 8) && inode == get64(h + 16);
}

// What a journal's bytes hold: no change (cleared), a change of the key
// file, a change of the key file whose mark is lost (the rest of its header
// holds), or bytes no journal is left with (damaged, or a change of another
// key file), which must not be cleared.
enum JournalHolds { JOURNAL_CLEARED, JOURNAL_CHANGE, JOURNAL_MARK_LOST, JOURNAL_UNUSABLE };

static bool hasMark(const uint8_t* bytes, const char* mark)
{
    return memcmp(bytes, mark, MARK_BYTES) == 0;
}

static bool headerHolds(const uint8_t* h)
{
    return get32(h + 40) == checksum(CHECKSUM_SEED, h, 40);
}

// A header (a copy, h) whose first bytes are no mark of a change is given
// back the mark its checksum was made with, where one is: true when the
// mark was lost so.
static bool markFromChecksum(uint8_t* h)
{
    if (hasMark(h, MARK_IDENTITY) || hasMark(h, MARK_INODE))
        return false;
    memcpy(h, MARK_IDENTITY, MARK_BYTES);
    if (!headerHolds(h))
        memcpy(h, MARK_INODE, MARK_BYTES);
    return true;
}

// A journal of this length and these bytes; of a change of the key file now
// at keyPath, its pieces are returned, in the order written.
// A data piece's name (nameLength bytes) and kind; a piece of the key file
// has none.
struct Piece {
    int64_t offset;
    int64_t length;
    const uint8_t* bytes;
    uint8_t dataKind;          // 0 for a piece of the key file
    const uint8_t* name;
    int nameLength;
    const uint8_t* written;    // DATA_PIECE_RESTORE_WRITTEN: the bytes the change wrote
};

// The parts of a data piece's bytes (length of them), checked: false when
// they do not make a data piece.
static bool dataPieceParts(const uint8_t* bytes, int64_t length, Piece* piece)
{
    if (length < DATA_PIECE_HEAD + 1)
        return false;
    uint8_t kind = bytes[0];
    int nameLength = bytes[1] | bytes[2] << 8;
    int64_t rest = length - DATA_PIECE_HEAD - nameLength;
    bool twice = kind == DATA_PIECE_RESTORE_WRITTEN || kind == DATA_PIECE_RESTORE_UNCHANGED;
    bool fits = kind == DATA_PIECE_RESTORE ? rest >= 1
                : twice                    ? rest >= 2 && rest % 2 == 0
                : kind == CHANGE_LINK      ? rest == LINK_BYTES
                                           : kind == CHANGE_MEMBER && rest == 0;
    if (!fits || nameLength < 1 || nameLength >= FILEOS_MAX_PATH)
        return false;
    piece->dataKind = kind;
    piece->name = bytes + DATA_PIECE_HEAD;
    piece->nameLength = nameLength;
    piece->length = twice ? rest / 2 : rest;
    piece->bytes = piece->name + nameLength;
    piece->written = twice ? piece->bytes + piece->length : nullptr;
    return true;
}

// Whether a whole piece of the change numbered number starts at offset at:
// its offset and length fit the journal and its checksum holds.
static bool pieceAt(const std::vector<uint8_t>& b, size_t at, uint64_t number)
{
    const uint8_t* head = b.data() + at;
    int64_t offset = static_cast<int64_t>(get64(head) & ~DATA_PIECE_BIT);
    int64_t length = get32(head + 8);
    if (offset < 0 || length <= 0 || static_cast<uint64_t>(length) > b.size() - at - PIECE_HEAD_BYTES)
        return false;
    Piece parts;
    if ((get64(head) & DATA_PIECE_BIT) && !dataPieceParts(head + PIECE_HEAD_BYTES, length, &parts))
        return false;
    return get32(head + 12) == pieceChecksum(number, head, head + PIECE_HEAD_BYTES, length);
}

// A link or a member: a piece that restores nothing.
static bool tiesJournals(const Piece& piece)
{
    return piece.dataKind == CHANGE_LINK || piece.dataKind == CHANGE_MEMBER;
}

// header, when given, receives the journal's header (with the mark it had
// before it was lost, for JOURNAL_MARK_LOST).
static JournalHolds parseJournal(const std::vector<uint8_t>& b, const char* keyPath, int key, int64_t* fileLength,
                                 std::vector<Piece>* pieces, uint8_t* header = nullptr)
{
    if (b.size() >= MARK_BYTES && hasMark(b.data(), MARK_CLEARED))
        return JOURNAL_CLEARED;
    if (std::all_of(b.begin(), b.end(), [](uint8_t c) { return c == 0; }))
        return JOURNAL_CLEARED;
    if (b.size() < HEADER_BYTES)
        return JOURNAL_UNUSABLE;
    uint8_t h[HEADER_BYTES];
    memcpy(h, b.data(), HEADER_BYTES);
    // The header's checksum covers its mark: it tells which one was lost.
    JournalHolds holds = markFromChecksum(h) ? JOURNAL_MARK_LOST : JOURNAL_CHANGE;
    if (!headerHolds(h) || !namesKeyFile(h, keyPath, key))
        return JOURNAL_UNUSABLE;
    if (header)
        memcpy(header, h, HEADER_BYTES);
    *fileLength = static_cast<int64_t>(get64(h + 24));
    uint64_t number = get64(h + 32);
    size_t at = HEADER_BYTES;
    while (at + PIECE_HEAD_BYTES <= b.size()) {
        if (!pieceAt(b, at, number)) {
            // The torn last piece, where its writer died: no piece of the
            // change follows it. A piece of the change after it makes this
            // one damage, and the journal is not used.
            for (size_t later = at + 1; later + PIECE_HEAD_BYTES <= b.size(); later++)
                if (pieceAt(b, later, number))
                    return JOURNAL_UNUSABLE;
            break;
        }
        const uint8_t* head = b.data() + at;
        int64_t length = get32(head + 8);
        Piece piece{static_cast<int64_t>(get64(head) & ~DATA_PIECE_BIT), length, head + PIECE_HEAD_BYTES, 0, nullptr, 0,
                    nullptr};
        if (get64(head) & DATA_PIECE_BIT)
            dataPieceParts(head + PIECE_HEAD_BYTES, length, &piece);
        pieces->push_back(piece);
        at += PIECE_HEAD_BYTES + static_cast<size_t>(length);
    }
    return holds;
}

// The data files a journal's data pieces may name: those open with the key
// file being opened (by device and inode); none known for a key file opened
// alone (an index built or read by itself), whose data pieces must then name
// a file beside it.
struct DataFiles {
    std::vector<std::pair<uint64_t, uint64_t>> places;
};

// Whether file is a block of the open-file list (a file number being closed
// may still point to its data file's block after it went).
static bool isOpenBlock(const fcb* file)
{
    for (const fcb* f = fcbList; f; f = f->next)
        if (f == file)
            return true;
    return false;
}

static DataFiles dataFilesOf(const fcb* keyFile)
{
    DataFiles files;
    int saved = fileOsGetError();
    for (const ufcb* u = t.tufcb; u; u = u->ufnext) {
        uint64_t device = 0, inode = 0;
        if (u->ufkbfcb == keyFile && u->uffcb && u->uffcb != keyFile && isOpenBlock(u->uffcb) &&
            u->uffcb->handle > 0 && fileOsIdentity(u->uffcb->handle, &device, &inode) == 0)
            files.places.emplace_back(device, inode);
    }
    fileOsSetError(saved);
    return files;
}

static std::string journalPathOf(const char* keyPath)
{
    return std::string(keyPath) + KEY_JOURNAL_SUFFIX;
}

// Whether a name a journal holds is one name without a folder.
static bool bareName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// Opens the file a data piece names, for reading or writing: a name without
// a folder lies beside the key file at keyPath, a name with one is a whole
// path. The file must be a data file of the key file being opened
// (dataFiles, by device and inode) or, with none known, lie beside the key
// file under no link; either way a regular file. Its handle; -4128 (logged)
// for a file the journal may not name, else -the open's error.
static int openDataPiece(const char* keyPath, const Piece& piece, const DataFiles& dataFiles, bool write)
{
    std::string journal = journalPathOf(keyPath);
    std::string name(reinterpret_cast<const char*>(piece.name), static_cast<size_t>(piece.nameLength));
    bool bare = bareName(name);
    bool known = !dataFiles.places.empty();
    if (!bare && (!known || name[0] != '/' || name.find('\0') != std::string::npos))
        return -refuseJournal(journal.c_str(), "a record's old bytes name a file other than the key file's data file");
    std::string path = bare ? folderOf(keyPath) + name : name;
    if (path.size() >= FILEOS_MAX_PATH)
        return -refuseJournal(journal.c_str(), "a record's old bytes name a file whose name is too long");
    struct stat st;
    int fd = openRegular(path.c_str(), write ? O_RDWR : O_RDONLY, known, 0, &st);
    if (fd < 0 && (errno == ELOOP || errno == EINVAL || errno == ENXIO))
        return -refuseJournal(journal.c_str(), "a record's old bytes name a file that is not a regular file");
    if (fd < 0)
        return -failure(ERR_INDEX_DAMAGED);
    auto place = std::make_pair(static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino));
    if (known && std::find(dataFiles.places.begin(), dataFiles.places.end(), place) == dataFiles.places.end()) {
        close(fd);
        return -refuseJournal(journal.c_str(), "a record's old bytes name a file other than the key file's data file");
    }
    int handle = fileOsAdopt(fd, write ? OS_ACCESS_READ_WRITE : OS_ACCESS_READ);
    return handle < 0 ? -failure(ERR_INDEX_DAMAGED) : handle;
}

// Opens a key file the journal layer reads or writes by name (the key file
// bound to a journal, or one tied to it beside it): a regular file under no
// link. Its handle, or -the error (4128, logged, for a file of another kind).
static int openKeyFileAt(const char* keyPath, bool write)
{
    struct stat st;
    int fd = openRegular(keyPath, write ? O_RDWR : O_RDONLY, false, 0, &st);
    if (fd < 0 && (errno == ELOOP || errno == EINVAL || errno == ENXIO))
        return -refuseJournal(journalPathOf(keyPath).c_str(), "its key file is not a regular file");
    if (fd < 0)
        return -failure(ERR_INDEX_DAMAGED);
    int handle = fileOsAdopt(fd, write ? OS_ACCESS_READ_WRITE : OS_ACCESS_READ);
    return handle < 0 ? -failure(ERR_INDEX_DAMAGED) : handle;
}

// The owner of the regular file at path, or this process's user.
static uint32_t ownerAt(const char* path)
{
    struct stat st;
    return lstat(path, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<uint32_t>(st.st_uid)
                                                         : static_cast<uint32_t>(geteuid());
}

// Whether a piece's old bytes are what its file (the key file open as key,
// or its data file) holds where the piece was taken; a data piece of an
// appended record also where the file does not hold the bytes the change
// wrote (it would put nothing back).
static bool pieceStands(const char* keyPath, int key, const Piece& piece, const DataFiles& dataFiles)
{
    if (tiesJournals(piece))
        return true;
    std::vector<uint8_t> now(static_cast<size_t>(piece.length));
    if (!piece.dataKind)
        return readAt(key, now.data(), piece.length, piece.offset) == piece.length &&
               memcmp(now.data(), piece.bytes, now.size()) == 0;
    int data = openDataPiece(keyPath, piece, dataFiles, false);
    if (data < 0)
        return false;
    int64_t got = readAt(data, now.data(), piece.length, piece.offset);
    fileOsClose(data);
    if (piece.dataKind == DATA_PIECE_RESTORE_WRITTEN)
        return got != piece.length || memcmp(now.data(), piece.written, now.size()) != 0;
    return got == piece.length && memcmp(now.data(), piece.bytes, now.size()) == 0;
}

// Whether the key file at keyPath shows that a change was under way: it is
// longer than fileLength, the length before the change, or holds other
// bytes than a piece's old ones where the piece was taken.
static bool keyFileChanged(const char* keyPath, int64_t fileLength, const std::vector<Piece>& pieces,
                           const DataFiles& dataFiles)
{
    int key = openKeyFileAt(keyPath, false);
    if (key < 0)
        return true;
    bool changed = fileOsLength(key) > fileLength;
    for (size_t i = 0; i < pieces.size() && !changed; i++)
        changed = !pieceStands(keyPath, key, pieces[i], dataFiles);
    fileOsClose(key);
    return changed;
}

// Puts a data piece's old bytes back into its data file (through a handle
// of its own: the locks of this process's other handles stay). A record the
// change appended is put back only where the file holds what the change
// wrote; where the change never wrote it, nothing is written. 0 or the
// error.
static int restoreDataPiece(const char* keyPath, const Piece& piece, const DataFiles& dataFiles)
{
    int data = openDataPiece(keyPath, piece, dataFiles, true);
    if (data < 0)
        return -data;
    int error = 0;
    if (piece.written) {
        std::vector<uint8_t> now(static_cast<size_t>(piece.length));
        bool ours = readAt(data, now.data(), piece.length, piece.offset) == piece.length;
        for (size_t i = 0; ours && i < now.size(); i++)
            ours = now[i] == piece.written[i] ||
                   (piece.dataKind == DATA_PIECE_RESTORE_UNCHANGED && now[i] == piece.bytes[i]);
        if (!ours) {
            fileOsClose(data);
            return 0;
        }
    }
    if (writeAt(data, piece.bytes, piece.length, piece.offset) != piece.length)
        error = failure(ERR_WRITE_INCOMPLETE);
    fileOsClose(data);
    return error;
}

// Whether every data piece names a file the journal may write (see
// openDataPiece): 0, or the error with nothing written.
static int dataPiecesAllowed(const char* keyPath, const std::vector<Piece>& pieces, const DataFiles& dataFiles)
{
    for (const Piece& piece : pieces) {
        if (!piece.dataKind || tiesJournals(piece))
            continue;
        int data = openDataPiece(keyPath, piece, dataFiles, false);
        if (data < 0)
            return -data;
        fileOsClose(data);
    }
    return 0;
}

static bool raiseGeneration(fcb* keyFile, KeyJournal* j);

// Puts back what pieces hold onto the key file at keyPath (through a handle
// of its own: the file number's may be read-only) and the data files they
// name, the last piece first, then cuts off what the change appended past
// fileLength. 0 or the error of a write; a piece that names a file the
// journal may not write leaves everything as it is (4128).
static int restorePieces(const char* keyPath, const std::vector<Piece>& pieces, int64_t fileLength,
                         const DataFiles& dataFiles)
{
    if (int error = dataPiecesAllowed(keyPath, pieces, dataFiles))
        return error;
    int key = openKeyFileAt(keyPath, true);
    if (key < 0)
        return -key;
    int error = 0;
    for (size_t i = pieces.size(); i-- > 0 && error == 0;)
        if (tiesJournals(pieces[i]))
            continue;
        else if (pieces[i].dataKind)
            error = restoreDataPiece(keyPath, pieces[i], dataFiles);
        else if (writeAt(key, pieces[i].bytes, pieces[i].length, pieces[i].offset) != pieces[i].length)
            error = failure(ERR_WRITE_INCOMPLETE);
    int64_t now = error ? -1 : fileOsLength(key);
    if (error == 0 && now > fileLength && fileOsSetLength(key, fileLength) != 0)
        error = failure(ERR_WRITE_INCOMPLETE);
    fileOsClose(key);
    return error;
}

// The key file a link or member piece names and its journal's path: a name
// without a folder, beside the key file at keyPath. False for any other
// name (the journal is then not used).
static bool tiedPaths(const char* keyPath, const Piece& piece, char* tiedKeyPath, char* journalPath)
{
    std::string name(reinterpret_cast<const char*>(piece.name), static_cast<size_t>(piece.nameLength));
    std::string path = folderOf(keyPath) + name;
    if (!bareName(name) || path.size() + sizeof KEY_JOURNAL_SUFFIX > FILEOS_MAX_PATH) {
        refuseJournal(journalPathOf(keyPath).c_str(), "it ties the change to a key file that does not lie beside it");
        return false;
    }
    snprintf(tiedKeyPath, FILEOS_MAX_PATH, "%s", path.c_str());
    snprintf(journalPath, FILEOS_MAX_PATH + sizeof KEY_JOURNAL_SUFFIX, "%s%s", tiedKeyPath, KEY_JOURNAL_SUFFIX);
    return true;
}

// Whether a link names the change of the commit journal whose header is h:
// its key file (bytes 8 to 23) and its number (32 to 39).
static bool linkNames(const Piece& link, const uint8_t* h)
{
    return link.dataKind == CHANGE_LINK && memcmp(h + 8, link.bytes, 16) == 0 && memcmp(h + 32, link.bytes + 16, 8) == 0;
}

// What the commit journal a link names says of the linked change.
enum CommitState { COMMIT_STANDS, COMMIT_IN_DOUBT, COMMIT_UNKNOWN };

static CommitState commitState(const char* keyPath, const Piece& link)
{
    char commitKeyPath[FILEOS_MAX_PATH];
    char path[FILEOS_MAX_PATH + sizeof KEY_JOURNAL_SUFFIX];
    if (!tiedPaths(keyPath, link, commitKeyPath, path))
        return COMMIT_UNKNOWN;
    // An empty commit journal is deleted when its key file is closed.
    int handle = openJournalFile(path, false, ownerAt(commitKeyPath));
    if (handle == 0)
        return COMMIT_STANDS;
    if (handle < 0)
        return COMMIT_UNKNOWN;
    uint8_t h[HEADER_BYTES] = {};
    int64_t got = readAt(handle, h, HEADER_BYTES, 0);
    fileOsClose(handle);
    // Shorter than a header (cut after a rollback, or made and never
    // written), cleared, or of zero bytes: the commit journal holds no change.
    if (got < HEADER_BYTES || hasMark(h, MARK_CLEARED) ||
        std::all_of(h, h + HEADER_BYTES, [](uint8_t c) { return c == 0; }))
        return COMMIT_STANDS;
    markFromChecksum(h);
    if (!headerHolds(h))
        return COMMIT_UNKNOWN;
    return linkNames(link, h) ? COMMIT_IN_DOUBT : COMMIT_STANDS;
}

// Whether the journal open as journal holds a change of the key file at
// keyPath (open as key) linked to the change whose commit journal has the
// header commitHeader; its pieces then go to *pieces (into *bytes).
static bool linkedChange(int journal, const char* keyPath, int key, const uint8_t* commitHeader,
                         std::vector<uint8_t>* bytes, int64_t* fileLength, std::vector<Piece>* pieces)
{
    int64_t size = fileOsLength(journal);
    if (size < HEADER_BYTES)
        return false;
    bytes->assign(static_cast<size_t>(size), 0);
    if (readAt(journal, bytes->data(), size, 0) != size)
        return false;
    pieces->clear();
    if (parseJournal(*bytes, keyPath, key, fileLength, pieces) != JOURNAL_CHANGE || pieces->empty())
        return false;
    return linkNames(pieces->front(), commitHeader);
}

// Before a commit journal (keyPath, header commitHeader) is rolled back:
// the journal of the key file a member piece names, when it holds a change
// linked to this one, is rolled back under that key file's update marker.
// A journal found without that change is left as it is (its own change is
// its own user's). check only: nothing is written, and a linked change
// found answers 4128. 0, 61 when the marker cannot be had, or the error.
static int rollBackMember(const char* keyPath, const Piece& member, const uint8_t* commitHeader, bool check,
                          const DataFiles& dataFiles)
{
    char memberKeyPath[FILEOS_MAX_PATH];
    char path[FILEOS_MAX_PATH + sizeof KEY_JOURNAL_SUFFIX];
    if (!tiedPaths(keyPath, member, memberKeyPath, path))
        return ERR_KEY_JOURNAL;
    uint32_t owner = ownerAt(memberKeyPath);
    // A first look without the marker: a journal that holds another
    // process's live change is never waited for, and none holding this
    // change can be in use (whoever opens that key file rolls it back first).
    int journal = openJournalFile(path, false, owner);
    if (journal <= 0)
        return journal < 0 ? ERR_KEY_JOURNAL : 0;
    struct stat st;
    if (fileOsLength(journal) < HEADER_BYTES || lstat(memberKeyPath, &st) != 0) {
        fileOsClose(journal);
        return 0;
    }
    int key = openKeyFileAt(memberKeyPath, !check);
    if (key < 0) {
        fileOsClose(journal);
        return -key;
    }
    std::vector<uint8_t> bytes;
    std::vector<Piece> pieces;
    int64_t fileLength = 0;
    bool linked = linkedChange(journal, memberKeyPath, key, commitHeader, &bytes, &fileLength, &pieces);
    fileOsClose(journal);
    int error = 0;
    if (linked && check) {
        error = ERR_KEY_JOURNAL;
    } else if (linked) {
        if (qkLock(key) != 0) {
            fileOsClose(key);
            return ERR_RECORD_LOCKED;
        }
        journal = openJournalFile(path, true, owner);
        if (journal < 0)
            error = ERR_KEY_JOURNAL;
        if (journal > 0 && linkedChange(journal, memberKeyPath, key, commitHeader, &bytes, &fileLength, &pieces)) {
            error = restorePieces(memberKeyPath, pieces, fileLength, dataFiles);
            if (error == 0 && writeAt(journal, MARK_CLEARED, MARK_BYTES, 0) != MARK_BYTES)
                error = failure(ERR_WRITE_INCOMPLETE);
            if (error == 0)
                keyJournalCounts.rollbacks++;
        }
        if (journal > 0)
            fileOsClose(journal);
        qkUnlock(key);
    }
    fileOsClose(key);
    return error;
}

// Reads the journal through handle and rolls back what it holds onto the key
// file; then the journal is cut to nothing, or, where the key file's journal
// generation cannot be raised, cleared by its mark. A dead process's change
// (not live) that is tied to others is first settled with them: a linked
// journal whose commit journal no longer holds the change is cleared
// without a rollback; a commit journal rolls back its members first (a
// live one's too, where a member's own rollback failed). 0,
// 4128 when the journal cannot be read or is unusable (it is left as it
// is), 61 when a member's marker cannot be had, or the error of the writes.
static int rollBack(fcb* keyFile, KeyJournal* j, int handle, bool* rolledBack, bool markSet = false,
                    bool live = false)
{
    // The journal is emptied at the end: no mapping may outlive its bytes.
    unmapJournal(j);
    int64_t size = fileOsLength(handle);
    if (size < 0)
        return ERR_KEY_JOURNAL;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (size > 0 && readAt(handle, bytes.data(), size, 0) != size)
        return ERR_KEY_JOURNAL;
    // Beside a key file whose mark shows a change under way the journal
    // begins with a mark of ours (startJournal): empty, or zero bytes only,
    // it has lost the change.
    if (markSet && std::all_of(bytes.begin(), bytes.end(), [](uint8_t c) { return c == 0; }))
        return ERR_KEY_JOURNAL;
    int64_t fileLength = 0;
    std::vector<Piece> pieces;
    uint8_t header[HEADER_BYTES] = {};
    JournalHolds holds = parseJournal(bytes, j->keyPath, keyFile->handle, &fileLength, &pieces, header);
    if (holds == JOURNAL_UNUSABLE)
        return ERR_KEY_JOURNAL;
    DataFiles dataFiles;
    if (holds != JOURNAL_CLEARED)
        dataFiles = dataFilesOf(keyFile);
    // A lost mark leaves the change in doubt, unless a rollback would change
    // nothing here and no member's journal holds a change linked to it.
    if (holds == JOURNAL_MARK_LOST) {
        if (keyFileChanged(j->keyPath, fileLength, pieces, dataFiles))
            return ERR_KEY_JOURNAL;
        for (const Piece& piece : pieces)
            if (piece.dataKind == CHANGE_MEMBER)
                if (int error = rollBackMember(j->keyPath, piece, header, true, dataFiles))
                    return error;
        holds = JOURNAL_CLEARED;
    }
    if (holds == JOURNAL_CHANGE && !live && !pieces.empty() && pieces.front().dataKind == CHANGE_LINK) {
        CommitState state = commitState(j->keyPath, pieces.front());
        if (state == COMMIT_UNKNOWN)
            return ERR_KEY_JOURNAL;
        if (state == COMMIT_STANDS)
            holds = JOURNAL_CLEARED;
    }
    if (holds == JOURNAL_CHANGE) {
        // A live change's other journals are rolled back before this one;
        // one whose rollback failed is rolled back here, by its name.
        for (const Piece& piece : pieces)
            if (piece.dataKind == CHANGE_MEMBER)
                if (int error = rollBackMember(j->keyPath, piece, header, false, dataFiles))
                    return error;
        if (int error = restorePieces(j->keyPath, pieces, fileLength, dataFiles))
            return error;
        *rolledBack = true;
        keyJournalCounts.rollbacks++;
    }
    if (size == 0)
        return 0;
    // Cleared by its mark first, then cut to that mark: a journal beside a
    // key file whose mark is still set never lies empty.
    bool startsCleared = size >= MARK_BYTES && hasMark(bytes.data(), MARK_CLEARED);
    if (!startsCleared && writeAt(handle, MARK_CLEARED, MARK_BYTES, 0) != MARK_BYTES)
        return failure(ERR_WRITE_INCOMPLETE);
    if (size > MARK_BYTES && raiseGeneration(keyFile, j) && fileOsSetLength(handle, MARK_BYTES) != 0)
        return failure(ERR_WRITE_INCOMPLETE);
    if (handle == j->handle)
        j->startsMarked = true;
    return 0;
}

static bool isVersion2(const fcb* keyFile)
{
    return keyFile->kind == FCB_KIND_BTREE && keyFile->btreeVersion == 2 && keyFile->handle > 0;
}

// Whether a shared change of this key file sets its journal mark.
static bool marksKeyFile(const fcb* keyFile, const KeyJournal* j) { return j->shared && isVersion2(keyFile); }

#define MARK_VIEW_BYTES 512

// Whether the key file's first bytes are mapped for storing (made on first
// need); not where the file cannot be mapped for writing.
static bool markViewReady(const fcb* keyFile, KeyJournal* j)
{
    return headerViewReady(&j->markView, keyFile->handle, MARK_VIEW_BYTES, HEADERVIEW_IN_PLACE);
}

int64_t keyJournalWriteKeyFile(fcb* keyFile, const void* bytes, int64_t count, int64_t offset)
{
    keyFile->filePos = -1;
    int64_t put = qkshareWriteAt(keyFile->handle, bytes, count, offset);
    const KeyJournal* j = journalOf(keyFile);
    if (put == count || !j || fileOsGetError() != ERR_ACCESS_DENIED)
        return put;
    int handle = fileOsOpen(j->keyPath, OS_ACCESS_READ_WRITE, OFW_EXISTING);
    if (handle < 0) {
        fileOsSetError(ERR_ACCESS_DENIED);
        return -1;
    }
    put = writeAt(handle, bytes, count, offset);
    int error = put == count ? 0 : failure(ERR_WRITE_INCOMPLETE);
    fileOsClose(handle);
    fileOsSetError(error);
    return put;
}

// Stores the key file's journal mark: 0 or the error of the write. It goes
// into a mapping of the key file's first bytes, without a system call (four
// aligned bytes are never half stored, and a store stays in the file when
// the process dies), or, where the file cannot be mapped for writing, is
// written through its handle. A stored mark is seen before any later store
// or write of the change.
static int storeMark(fcb* keyFile, bool set)
{
    static const uint8_t on[BTREE_JOURNAL_MARK_BYTES] = {1, 0, 0, 0};
    static const uint8_t off[BTREE_JOURNAL_MARK_BYTES] = {};
    KeyJournal* j = journalOf(keyFile);
    if (j && markViewReady(keyFile, j) &&
        headerViewStore(&j->markView, BTREE_JOURNAL_MARK_OFFSET, set ? on : off, BTREE_JOURNAL_MARK_BYTES)) {
        std::atomic_thread_fence(std::memory_order_acq_rel);
        return 0;
    }
    if (keyJournalWriteKeyFile(keyFile, set ? on : off, BTREE_JOURNAL_MARK_BYTES, BTREE_JOURNAL_MARK_OFFSET) !=
        BTREE_JOURNAL_MARK_BYTES)
        return failure(ERR_WRITE_INCOMPLETE);
    return 0;
}

// Whether the journal generation of a version-2 key file shows through its
// mapping as every process stores it.
static bool generationShown(const fcb* keyFile, KeyJournal* j)
{
    return isVersion2(keyFile) && markViewReady(keyFile, j) && headerViewSeenByAll(&j->markView);
}

// The journal generation of a key file this process shares, read through
// its mapping: true, or false where it does not show (the journal's handle
// is then checked with the system before each change). The caller holds the
// update marker.
static bool generationSeen(const fcb* keyFile, KeyJournal* j, uint32_t* generation)
{
    return j->shared && generationShown(keyFile, j) &&
           headerViewRead(&j->markView, BTREE_JOURNAL_GENERATION_OFFSET, generation, sizeof *generation);
}

// Whether the key file's header names the key file this journal belongs
// to, as it did when the journal was attached: a file replaced since has
// another identity, and its journal generation starts again.
static bool sameIdentity(KeyJournal* j)
{
    uint64_t identity = 0;
    return !j->identityRead ||
           (headerViewRead(&j->markView, BTREE_IDENTITY_OFFSET, &identity, sizeof identity) && identity == j->identity);
}

// The journal's handle was found linked: the generation seen now goes with it.
static void noteHandleChecked(const fcb* keyFile, KeyJournal* j)
{
    uint32_t generation = 0;
    j->handleChecked = generationSeen(keyFile, j, &generation);
    j->generation = generation;
}

// Whether the journal's handle, kept from the change before, still serves a
// shared change (the caller holds the update marker): the generation has
// not moved since the handle was last checked, or the file still has its
// name. A mapping of a journal another process has cut shorter is dropped.
static bool keptHandleServes(fcb* keyFile, KeyJournal* j)
{
    uint32_t generation = 0;
    if (j->handleChecked && generationSeen(keyFile, j, &generation) && sameIdentity(j) && generation == j->generation)
        return true;
    if (fileOsIsLinked(j->handle) != 1)
        return false;
    int saved = fileOsGetError();
    if (j->view && fileOsLength(j->handle) < j->viewBytes)
        unmapJournal(j);
    fileOsSetError(saved);
    noteHandleChecked(keyFile, j);
    return true;
}

// Raises the journal generation of a version-2 key file before its journal
// is cut shorter or deleted (under the update marker, or with the file held
// NOSHR): true once raised, or for a key file that keeps none; false when
// the header can be neither read nor written (a key file this process may
// not write), and then the journal must keep its length and its name.
static bool raiseGeneration(fcb* keyFile, KeyJournal* j)
{
    if (keyFile->kind != FCB_KIND_BTREE || keyFile->handle <= 0)
        return true;
    j->handleChecked = false;
    int saved = fileOsGetError();
    // A file shorter than its headers (emptied, or not yet made) keeps no
    // generation, and its mapping must not be read there.
    int64_t length = fileOsLength(keyFile->handle);
    if (length < MARK_VIEW_BYTES) {
        fileOsSetError(saved);
        return length >= 0;
    }
    uint8_t header[MARK_VIEW_BYTES];
    bool mapped = markViewReady(keyFile, j) && headerViewRead(&j->markView, 0, header, MARK_VIEW_BYTES);
    keyFile->filePos = -1;
    bool raised = mapped || qkshareReadAt(keyFile->handle, header, MARK_VIEW_BYTES, 0) == MARK_VIEW_BYTES;
    if (raised && header[BTREE_VERSION_OFFSET] == 2) {
        uint32_t generation = 0;
        memcpy(&generation, header + BTREE_JOURNAL_GENERATION_OFFSET, sizeof generation);
        generation++;
        if (!mapped || !headerViewStore(&j->markView, BTREE_JOURNAL_GENERATION_OFFSET, &generation, sizeof generation))
            raised = keyJournalWriteKeyFile(keyFile, &generation, sizeof generation, BTREE_JOURNAL_GENERATION_OFFSET) ==
                     sizeof generation;
        std::atomic_thread_fence(std::memory_order_seq_cst);
    }
    fileOsSetError(saved);
    return raised;
}

// Before the open change's journal is first written: the mark is set.
static int markChange(fcb* keyFile, KeyJournal* j)
{
    if (j->marked || !marksKeyFile(keyFile, j))
        return 0;
    if (int error = storeMark(keyFile, true))
        return error;
    j->marked = true;
    return 0;
}

// The journal is empty again: the mark this process set goes.
static void unmarkChange(fcb* keyFile, KeyJournal* j)
{
    if (!j->marked)
        return;
    int saved = fileOsGetError();
    storeMark(keyFile, false);
    fileOsSetError(saved);
    j->marked = false;
}

// The journals of the key file's other names beside it, rolled back as its
// own (a journal left under a name before the key file was given another).
// 0, or the error of the first that cannot be used.
static int recoverOtherNames(fcb* keyFile, KeyJournal* j, bool* rolledBack)
{
    std::string folder = folderOf(j->keyPath);
    for (const std::string& name : j->otherNames) {
        std::string path = journalPathOf((folder + name).c_str());
        int handle = openJournalFile(path.c_str(), true, j->keyOwner);
        if (handle < 0)
            return ERR_KEY_JOURNAL;
        if (handle == 0)
            continue;
        bool rolled = false;
        int error = fileOsLength(handle) > 0 ? rollBack(keyFile, j, handle, &rolled) : 0;
        fileOsClose(handle);
        *rolledBack = *rolledBack || rolled;
        if (error)
            return error;
    }
    return 0;
}

// Whether the journal open on the handle this process keeps begins with
// the cleared mark: it then holds no change, and neither its other bytes
// nor its length need a look. Read through its mapping where it has one.
static bool keptJournalCleared(KeyJournal* j)
{
    uint8_t first[MARK_BYTES] = {};
    if (j->view && MARK_BYTES <= j->viewBytes) {
        if (fileOsOnMapping(j->view, MARK_BYTES, [&] { memcpy(first, j->view, MARK_BYTES); }))
            return hasMark(first, MARK_CLEARED);
        unmapJournal(j);
    }
    int saved = fileOsGetError();
    bool cleared = readAt(j->handle, first, MARK_BYTES, 0) == MARK_BYTES && hasMark(first, MARK_CLEARED);
    fileOsSetError(saved);
    return cleared;
}

// Rolls back the journal of a key file whose journal mark is set (markSet)
// or not known to be set; see keyJournalRecover.
static int recoverJournal(fcb* keyFile, bool markSet, bool* rolledBack)
{
    *rolledBack = false;
    KeyJournal* j = journalOf(keyFile);
    if (!j || j->depth > 0)
        return 0;
    int saved = fileOsGetError();
    int error = 0;
    // The handle a shared user keeps between its changes serves while the
    // journal still has its name.
    if (j->handle > 0 && j->shared && fileOsIsLinked(j->handle) != 1)
        closeJournal(j);
    if (j->handle > 0 && keptJournalCleared(j)) {
        // Cleared by the change before: its blocks, its length and its
        // mapping stay for the next change.
        j->startsMarked = true;
    } else if (j->handle > 0) {
        error = rollBack(keyFile, j, j->handle, rolledBack, markSet);
    } else {
        int handle = openJournalFile(j->path, true, j->keyOwner);
        if (handle < 0)
            return ERR_KEY_JOURNAL;
        int64_t size = handle > 0 ? fileOsLength(handle) : 0;
        if (handle > 0 && (size != 0 || markSet)) {
            j->used = true;
            error = size == 0 ? ERR_KEY_JOURNAL : rollBack(keyFile, j, handle, rolledBack, markSet);
        }
        if (handle > 0)
            fileOsClose(handle);
    }
    if (error == 0)
        error = recoverOtherNames(keyFile, j, rolledBack);
    if (error == 0)
        j->unsettled = false;
    if (error == 0 && markSet && keyFile->handle > 0) {
        // Under the marker (or held NOSHR) no live process is in the middle
        // of a change: the mark is a dead process's, and its journal is
        // empty now.
        storeMark(keyFile, false);
        j->marked = false;
    }
    if (error == 0)
        fileOsSetError(saved);
    return error;
}

int keyJournalRecoverMarked(fcb* keyFile, const uint8_t* mark, bool* rolledBack)
{
    if (!mark)
        return keyJournalRecover(keyFile, rolledBack);
    *rolledBack = false;
    static const uint8_t clear[BTREE_JOURNAL_MARK_BYTES] = {};
    if (memcmp(mark, clear, sizeof clear) == 0)
        return 0;
    return recoverJournal(keyFile, true, rolledBack);
}

// Whether a version-2 key file's journal mark is set: read through the
// mapping of its first bytes where every process's store shows there, else
// from the file.
static bool markSetInFile(const fcb* keyFile)
{
    if (keyFile->kind != FCB_KIND_BTREE || keyFile->handle <= 0 || keyFile->btreeVersion == 1)
        return false;
    KeyJournal* j = journalOf(keyFile);
    uint8_t mapped[BTREE_JOURNAL_MARK_BYTES] = {};
    if (j && generationShown(keyFile, j) &&
        headerViewRead(&j->markView, BTREE_JOURNAL_MARK_OFFSET, mapped, sizeof mapped))
        return memcmp(mapped, "\0\0\0\0", sizeof mapped) != 0;
    int saved = fileOsGetError();
    uint8_t version = static_cast<uint8_t>(keyFile->btreeVersion);
    uint8_t mark[BTREE_JOURNAL_MARK_BYTES] = {};
    bool set = (version == 2 || qkshareReadAt(keyFile->handle, &version, 1, BTREE_VERSION_OFFSET) == 1) &&
               version == 2 && qkshareReadAt(keyFile->handle, mark, sizeof mark, BTREE_JOURNAL_MARK_OFFSET) == sizeof mark &&
               memcmp(mark, "\0\0\0\0", sizeof mark) != 0;
    const_cast<fcb*>(keyFile)->filePos = -1;
    fileOsSetError(saved);
    return set;
}

int keyJournalRecover(fcb* keyFile, bool* rolledBack)
{
    *rolledBack = false;
    KeyJournal* j = journalOf(keyFile);
    if (!j || j->depth > 0)
        return 0;
    return recoverJournal(keyFile, markSetInFile(keyFile), rolledBack);
}

void keyJournalDetach(fcb* keyFile)
{
    KeyJournal* j = journalOf(keyFile);
    if (!j)
        return;
    int saved = fileOsGetError();
    // Under the marker no other process is in the middle of a change, so an
    // empty journal can go; a change left open is taken back first. A
    // process that never opened the journal leaves it to those that did.
    j->depth = 0;
    if (j->used && keyFile->handle > 0 && keyMarkerTake(keyFile) == 0) {
        bool rolledBack = false;
        if (keyJournalRecover(keyFile, &rolledBack) == 0) {
            // A journal kept open from change to change keeps its length
            // once cleared: its mark, not its size, says it holds nothing.
            bool cleared = j->handle > 0 && keptJournalCleared(j);
            closeJournal(j);
            struct stat st;
            // Recovered, a journal that short holds its cleared mark at most.
            if (stat(j->path, &st) == 0 && (cleared || st.st_size <= MARK_BYTES) && raiseGeneration(keyFile, j))
                fileOsDelete(j->path);
        }
        keyMarkerGive(keyFile);
    }
    closeJournal(j);
    headerViewDrop(&j->markView);
    ZV_DELETE(j);
    keyFile->journal = nullptr;
    fileOsSetError(saved);
}

void keyJournalDiscard(fcb* keyFile)
{
    KeyJournal* j = journalOf(keyFile);
    if (!j) {
        keyJournalDiscardNamed(keyFile->fileName);
        return;
    }
    int saved = fileOsGetError();
    closeJournal(j);
    j->depth = 0;
    j->marked = false;
    j->lengthKept = false;
    raiseGeneration(keyFile, j);
    j->identityRead = false;
    fileOsDelete(j->path);
    fileOsSetError(saved);
}

void keyJournalDiscardNamed(const char* fileName)
{
    int saved = fileOsGetError();
    char path[FILEOS_MAX_PATH];
    char resolved[PATH_MAX];
    struct stat st;
    if (qkIsPlainName(fileName) == 1 && qkNameToOsName(fileName, path, sizeof path) == 0) {
        // Where the journal of the key file of that name lies (bindJournal);
        // a key file deleted already is found by its folder.
        std::string folder, name;
        bool exists = realpath(path, resolved) && stat(resolved, &st) == 0;
        if (exists) {
            folder = folderOf(resolved);
            name = resolved + folder.size();
        } else {
            std::string given = folderOf(path);
            name = path + given.size();
            if (!realpath(given.empty() ? "." : given.c_str(), resolved)) {
                fileOsSetError(saved);
                return;
            }
            folder = std::string(resolved) + "/";
        }
        std::vector<std::string> names{name};
        if (exists && st.st_nlink > 1) {
            std::vector<std::string> all = namesInFolder(folder, st);
            if (!all.empty())
                names = all;
        }
        for (const std::string& name : names) {
            std::string journal = journalPathOf((folder + name).c_str());
            if (lstat(journal.c_str(), &st) == 0)
                fileOsDelete(journal.c_str());
        }
    }
    fileOsSetError(saved);
}

bool keyJournalCrossesPage(int64_t offset, int64_t length)
{
    return length > 0 && offset / KEY_JOURNAL_PAGE != (offset + length - 1) / KEY_JOURNAL_PAGE;
}

bool keyJournalActive(const fcb* keyFile)
{
    const KeyJournal* j = journalOf(keyFile);
    return j && j->depth > 0;
}

void keyChangeCheck(const fcb* keyFile, KeyChange state)
{
    const KeyJournal* j = journalOf(keyFile);
    if (!j || !j->held) {
        ZV_INVARIANT(qkMarkerHeld(keyFile->handle) == (state != KEY_CHANGE_IDLE));
        ZV_INVARIANT(keyJournalActive(keyFile) == (state == KEY_CHANGE_JOURNALED));
        return;
    }
    // Inside a keyed change of a data record its own take and change do
    // not count: the states are those of the engine's operation within it.
    ZV_INVARIANT(qkMarkerHeld(keyFile->handle) == (j->markerTakes > 0));
    ZV_INVARIANT((j->markerTakes > j->outerTakes) == (state != KEY_CHANGE_IDLE));
    ZV_INVARIANT((j->depth > 1) == (state == KEY_CHANGE_JOURNALED));
}

int keyMarkerTake(fcb* keyFile)
{
    keyChangeCheck(keyFile, KEY_CHANGE_IDLE);
    KeyJournal* j = journalOf(keyFile);
    // Held already by this process's keyed change: the take nests.
    if (j && j->markerTakes > 0) {
        j->markerTakes++;
        keyChangeCheck(keyFile, KEY_CHANGE_HELD);
        return 0;
    }
    if (qkLock(keyFile->handle) != 0)
        return ERR_RECORD_LOCKED;
    if (j)
        j->markerTakes = 1;
    keyChangeCheck(keyFile, KEY_CHANGE_HELD);
    return 0;
}

void keyMarkerGive(fcb* keyFile)
{
    keyChangeCheck(keyFile, KEY_CHANGE_HELD);
    KeyJournal* j = journalOf(keyFile);
    if (j && j->markerTakes > 1) {
        j->markerTakes--;
        keyChangeCheck(keyFile, KEY_CHANGE_IDLE);
        return;
    }
    qkUnlock(keyFile->handle);
    if (j)
        j->markerTakes = 0;
    keyChangeCheck(keyFile, KEY_CHANGE_IDLE);
}

bool keyJournalInMemory(fcb* keyFile, bool shared)
{
    KeyJournal* j = journalOf(keyFile);
    return j && !j->viewRefused && (!shared || generationShown(keyFile, j));
}

int keyJournalBegin(fcb* keyFile, int64_t fileLength, bool shared)
{
    KeyJournal* j = journalOf(keyFile);
    if (!j || j->depth++ > 0)
        return 0;
    // A shared change keeps the journal's handle from the change before
    // while the file still has its name; another process may have deleted
    // it since (an empty journal goes when its key file is closed), and a
    // journal written through a handle on a deleted file is found by none.
    if (j->handle > 0 && (shared != j->shared || (shared && !keptHandleServes(keyFile, j))))
        closeJournal(j);
    learnIdentity(j, keyFile);
    // A change made held NOSHR raises no change counter: a length kept
    // before it says nothing afterwards.
    if (!shared)
        j->lengthKept = false;
    j->shared = shared;
    j->written = false;
    j->grows = false;
    j->fileLength = fileLength;
    j->end = HEADER_BYTES;
    j->saved.clear();
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    j->number = (static_cast<uint64_t>(now.tv_sec) << 30) ^ static_cast<uint64_t>(now.tv_nsec) ^ (j->number + 1);
    return 0;
}

// Stores a mark over the first bytes of h (8-aligned) in one store, so that
// a process that dies leaves the old bytes or the mark, never a mixture.
static void storeMarkAt(uint8_t* h, const char* mark)
{
    uint64_t word;
    memcpy(&word, mark, MARK_BYTES);
    __atomic_store_n(reinterpret_cast<uint64_t*>(h), word, __ATOMIC_RELAXED);
}

// Bytes 8 to 23 of the journal's header for the open change: the key file
// it names.
static void headerKeyFile(const KeyJournal* j, uint8_t* to)
{
    memset(to, 0, 16);
    if (j->identity) {
        memcpy(to, &j->identity, sizeof j->identity);
    } else {
        put64(to, j->device);
        put64(to + 8, j->inode);
    }
}

// The journal's header for the open change, stored at h (possibly the
// mapped journal, whose mark the caller has made the cleared one before it
// stored anything of the change there) with its mark last.
static void buildHeader(const KeyJournal* j, uint8_t* h)
{
    const char* mark = j->identity ? MARK_IDENTITY : MARK_INODE;
    uint8_t b[HEADER_BYTES] = {};
    memcpy(b, mark, MARK_BYTES);
    headerKeyFile(j, b + 8);
    put64(b + 24, static_cast<uint64_t>(j->fileLength));
    put64(b + 32, j->number);
    put32(b + 40, checksum(CHECKSUM_SEED, b, 40));
    memcpy(h + MARK_BYTES, b + MARK_BYTES, HEADER_BYTES - MARK_BYTES);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    memcpy(h, mark, MARK_BYTES);
}

// The journal file, opened (or made) for the change; a file held NOSHR, or
// shared where its journal generation shows, has its first need bytes
// mapped when the system allows it. 0 or the error.
static int openJournal(fcb* keyFile, KeyJournal* j, int64_t need)
{
    if (j->handle <= 0) {
        if (int error = bindingHolds(keyFile, j))
            return error;
        int handle = makeJournalFile(j->path, j->keyOwner, j->keyMode);
        if (handle < 0)
            return -handle;
        j->handle = handle;
        j->startsMarked = false;
        j->used = true;
        // Opened by its name under the marker: no one has deleted it.
        noteHandleChecked(keyFile, j);
    }
    if ((!j->shared || j->handleChecked) && !j->viewRefused && need > j->viewBytes) {
        int64_t bytes = std::max((need + VIEW_STEP - 1) / VIEW_STEP * VIEW_STEP, 2 * j->viewBytes);
        int saved = fileOsGetError();
        unmapJournal(j);
        j->view = fileOsMap(j->handle, bytes);
        if (j->view) {
            j->viewBytes = bytes;
        } else {
            // A file system without mappings, or a full disk: the journal is
            // written through its handle instead, which reports a full disk.
            j->viewRefused = true;
            fileOsSetError(saved);
        }
    }
    return 0;
}

// The journal, opened for the change (as openJournal), begins with a mark of
// ours before the key file's journal mark is set: a journal found empty or
// of zero bytes only beside a set mark has then lost a change. 0 or the
// error.
static int startJournal(fcb* keyFile, KeyJournal* j, int64_t need)
{
    if (int error = openJournal(keyFile, j, need))
        return error;
    if (j->written || j->marked || !marksKeyFile(keyFile, j))
        return 0;
    if (j->view && MARK_BYTES <= j->viewBytes) {
        auto clear = [&] {
            if (!hasMark(j->view, MARK_CLEARED) && !hasMark(j->view, MARK_IDENTITY) && !hasMark(j->view, MARK_INODE))
                storeMarkAt(j->view, MARK_CLEARED);
        };
        if (!fileOsOnMapping(j->view, MARK_BYTES, clear)) {
            unmapJournal(j);
            return failure(ERR_WRITE_INCOMPLETE);
        }
        std::atomic_signal_fence(std::memory_order_seq_cst);
        return 0;
    }
    if (!j->startsMarked) {
        if (writeAt(j->handle, MARK_CLEARED, MARK_BYTES, 0) != MARK_BYTES)
            return failure(ERR_WRITE_INCOMPLETE);
        j->startsMarked = true;
    }
    return 0;
}

// Puts bytes into the journal at offset: stored into the mapping, or written.
// Stores are complete before the caller's next system call writes the key
// file. false when the write failed, or when another program cut the journal
// short under its mapping (the mapping is then given up).
static bool putJournal(KeyJournal* j, const uint8_t* bytes, int64_t count, int64_t offset)
{
    if (j->view && offset + count <= j->viewBytes) {
        if (!fileOsStore(j->handle, j->view, offset, bytes, count)) {
            unmapJournal(j);
            return false;
        }
        return true;
    }
    return writeAt(j->handle, bytes, count, offset) == count;
}

// A change with nothing saved yet still writes its header, so that a
// rollback cuts off what it appends.
static int saveHeaderOnly(fcb* keyFile, KeyJournal* j)
{
    if (int error = startJournal(keyFile, j, HEADER_BYTES))
        return error;
    if (int error = markChange(keyFile, j))
        return error;
    // Built in place when the journal is mapped, so that its mark is stored last.
    if (j->view && HEADER_BYTES <= j->viewBytes) {
        auto build = [&] {
            storeMarkAt(j->view, MARK_CLEARED);
            std::atomic_signal_fence(std::memory_order_seq_cst);
            buildHeader(j, j->view);
        };
        if (!fileOsOnMapping(j->view, HEADER_BYTES, build)) {
            unmapJournal(j);
            return failure(ERR_WRITE_INCOMPLETE);
        }
        std::atomic_signal_fence(std::memory_order_seq_cst);
    } else {
        alignas(8) uint8_t h[HEADER_BYTES];
        buildHeader(j, h);
        if (writeAt(j->handle, h, HEADER_BYTES, 0) != HEADER_BYTES)
            return failure(ERR_WRITE_INCOMPLETE);
        j->startsMarked = true;
    }
    keyJournalCounts.changes++;
    j->written = true;
    j->end = HEADER_BYTES;
    return 0;
}

// The journal's room for the one piece being saved, and its first change.
static std::vector<uint8_t> pieceRoom;

// The key file's length at the change's start, learnt at its first save
// when the change began without it. 0 or the error.
static int learnFileLength(KeyJournal* j)
{
    if (j->fileLength >= 0)
        return 0;
    struct stat st;
    if (stat(j->keyPath, &st) != 0)
        return failure(ERR_INDEX_DAMAGED);
    j->fileLength = static_cast<int64_t>(st.st_size);
    return 0;
}

static int savePiece(fcb* keyFile, KeyJournal* j, uint64_t field, int64_t length, const uint8_t* old);

int keyJournalSave(fcb* keyFile, int64_t offset, int64_t length, const uint8_t* old)
{
    KeyJournal* j = journalOf(keyFile);
    if (!j || j->depth == 0 || length <= 0)
        return 0;
    if (int error = learnFileLength(j))
        return error;
    // Bytes appended have no old bytes; the header alone lets a rollback cut them off.
    if (offset >= j->fileLength) {
        j->grows = true;
        return j->written ? 0 : saveHeaderOnly(keyFile, j);
    }
    if (offset + length > j->fileLength) {
        length = j->fileLength - offset;
        j->grows = true;
    }
    for (auto& [from, count] : j->saved)
        if (offset >= from && offset + length <= from + count)
            return 0;
    if (int error = savePiece(keyFile, j, static_cast<uint64_t>(offset), length, old))
        return error;
    j->saved.emplace_back(offset, length);
    return 0;
}

// The head of a piece of this kind naming the file at otherPath (a resolved
// path), for the journal of the key file at keyPath: beside the key file the
// name goes without its folder, so that the journal serves a copy of the
// folder; elsewhere, unless besideOnly, the whole path. False for a name
// that does not fit, or one not beside the key file where besideOnly.
static bool namedPieceHead(const char* keyPath, const char* otherPath, uint8_t kind, std::vector<uint8_t>* bytes,
                           bool besideOnly = false)
{
    const char* name = otherPath;
    std::string folder = folderOf(keyPath);
    if (!folder.empty() && folderOf(otherPath) == folder)
        name = otherPath + folder.size();
    else if (besideOnly)
        return false;
    size_t nameLength = strlen(name);
    if (nameLength < 1 || nameLength >= FILEOS_MAX_PATH)
        return false;
    bytes->assign(DATA_PIECE_HEAD, 0);
    (*bytes)[0] = kind;
    (*bytes)[1] = static_cast<uint8_t>(nameLength);
    (*bytes)[2] = static_cast<uint8_t>(nameLength >> 8);
    bytes->insert(bytes->end(), name, name + nameLength);
    return true;
}

// The data file's path with every link on the way resolved, as its pieces
// name it (learnt once for each data file), or none for a data file that is
// no disk file of this machine.
static const char* resolvedDataPath(KeyJournal* j, const fcb* dataFile)
{
    if (j->dataFile == dataFile && j->dataFileName == dataFile->fileName)
        return j->dataPath.empty() ? nullptr : j->dataPath.c_str();
    char osPath[FILEOS_MAX_PATH];
    char resolved[PATH_MAX];
    int saved = fileOsGetError();
    bool reachable = dataFile->handle > 0 && dataFile->fileName[0] && fileOsIsDiskFile(dataFile->handle) == 1 &&
                     qkNameToOsName(dataFile->fileName, osPath, sizeof osPath) == 0 && realpath(osPath, resolved) &&
                     strlen(resolved) < FILEOS_MAX_PATH;
    fileOsSetError(saved);
    j->dataFile = dataFile;
    j->dataFileName = dataFile->fileName;
    j->dataPath = reachable ? resolved : "";
    return reachable ? j->dataPath.c_str() : nullptr;
}

int keyJournalSaveRecord(fcb* keyFile, const fcb* dataFile, int64_t offset, int64_t length, const uint8_t* old,
                         const uint8_t* written, bool appended)
{
    KeyJournal* j = journalOf(keyFile);
    if (!j || j->depth == 0 || length <= 0 || offset < 0)
        return 0;
    if (int error = learnFileLength(j))
        return error;
    // A data file that is no disk file of this machine (or has no name
    // there) cannot be reached by a rollback: its record is not journaled,
    // as a key file of that kind has no journal.
    const char* dataPath = resolvedDataPath(j, dataFile);
    if (!dataPath)
        return 0;
    std::vector<uint8_t> bytes;
    if (!namedPieceHead(j->keyPath, dataPath, written ? (appended ? DATA_PIECE_RESTORE_WRITTEN : DATA_PIECE_RESTORE_UNCHANGED)
                                                      : DATA_PIECE_RESTORE,
                        &bytes))
        return ERR_KEY_JOURNAL;
    size_t nameEnd = bytes.size();
    bytes.resize(nameEnd + static_cast<size_t>(length) * (written ? 2 : 1));
    memcpy(bytes.data() + nameEnd, old, static_cast<size_t>(length));
    if (written)
        memcpy(bytes.data() + nameEnd + length, written, static_cast<size_t>(length));
    return savePiece(keyFile, j, static_cast<uint64_t>(offset) | DATA_PIECE_BIT, static_cast<int64_t>(bytes.size()),
                     bytes.data());
}

int keyJournalTie(fcb* commitKeyFile, fcb* const* others, size_t count)
{
    KeyJournal* c = journalOf(commitKeyFile);
    if (!c || c->depth == 0 || count == 0)
        return 0;
    if (int error = learnFileLength(c))
        return error;
    for (size_t i = 0; i < count; i++) {
        KeyJournal* m = journalOf(others[i]);
        if (!m || m->depth == 0)
            continue;
        std::vector<uint8_t> bytes;
        if (!namedPieceHead(c->keyPath, m->keyPath, CHANGE_MEMBER, &bytes, true))
            return refuseJournal(c->path, "the key files a change ties together must lie in one folder");
        if (int error = savePiece(commitKeyFile, c, DATA_PIECE_BIT, static_cast<int64_t>(bytes.size()), bytes.data()))
            return error;
    }
    uint8_t tie[LINK_BYTES];
    headerKeyFile(c, tie);
    put64(tie + 16, c->number);
    for (size_t i = 0; i < count; i++) {
        KeyJournal* m = journalOf(others[i]);
        if (!m || m->depth == 0)
            continue;
        if (int error = learnFileLength(m))
            return error;
        std::vector<uint8_t> bytes;
        if (!namedPieceHead(m->keyPath, c->keyPath, CHANGE_LINK, &bytes, true))
            return refuseJournal(m->path, "the key files a change ties together must lie in one folder");
        bytes.insert(bytes.end(), tie, tie + LINK_BYTES);
        if (int error = savePiece(others[i], m, DATA_PIECE_BIT, static_cast<int64_t>(bytes.size()), bytes.data()))
            return error;
    }
    return 0;
}

// Saves one piece of the open change: length bytes (old, or read from the
// key file at the offset field) under the offset field. 0 or the error.
static int savePiece(fcb* keyFile, KeyJournal* j, uint64_t field, int64_t length, const uint8_t* old)
{
    int64_t offset = static_cast<int64_t>(field & ~DATA_PIECE_BIT);
    int64_t at = j->written ? j->end : 0;
    int64_t bytes = (j->written ? 0 : HEADER_BYTES) + PIECE_HEAD_BYTES + length;
    if (int error = startJournal(keyFile, j, at + bytes))
        return error;
    if (int error = j->written ? 0 : markChange(keyFile, j))
        return error;
    // Built in place when the journal is mapped: the stores are the journal.
    bool inPlace = j->view && at + bytes <= j->viewBytes;
    if (!inPlace && pieceRoom.size() < static_cast<size_t>(bytes))
        pieceRoom.resize(static_cast<size_t>(bytes));
    uint8_t* out = inPlace ? j->view + at : pieceRoom.data();
    uint8_t* piece = out + (j->written ? 0 : HEADER_BYTES);
    bool readFailed = false;
    // In place, the piece is built on the journal's pages, which another
    // program may have cut from under the mapping.
    auto build = [&] {
        // A journal just made is all zero bytes: its mark is made the
        // cleared one before anything else is stored (see the top).
        if (!j->written) {
            storeMarkAt(out, MARK_CLEARED);
            std::atomic_signal_fence(std::memory_order_seq_cst);
        }
        put64(piece, field);
        put32(piece + 8, static_cast<uint32_t>(length));
        if (old) {
            memcpy(piece + PIECE_HEAD_BYTES, old, static_cast<size_t>(length));
        } else {
            keyFile->filePos = -1;
            readFailed = qkshareReadAt(keyFile->handle, piece + PIECE_HEAD_BYTES, length, offset) != length;
        }
        if (readFailed)
            return;
        put32(piece + 12, pieceChecksum(j->number, piece, piece + PIECE_HEAD_BYTES, length));
        if (!j->written)
            buildHeader(j, out);
    };
    bool built = true;
    if (inPlace)
        built = fileOsOnMapping(out, bytes, build);
    else
        build();
    if (built && readFailed)
        return failure(ERR_INDEX_DAMAGED);
    if (!built)
        unmapJournal(j);
    if (inPlace && built) {
        std::atomic_signal_fence(std::memory_order_seq_cst);
    } else if (!built || writeAt(j->handle, out, bytes, at) != bytes) {
        // A journal that may hold part of a header is no guard: the change
        // writes nothing, and the mark goes. Pieces saved before stay with a
        // torn last one after them, and still put back what they guard.
        if (!j->written)
            putJournal(j, reinterpret_cast<const uint8_t*>(MARK_CLEARED), MARK_BYTES, 0);
        return failure(ERR_WRITE_INCOMPLETE);
    }
    if (!j->written)
        keyJournalCounts.changes++;
    j->written = true;
    j->end = at + bytes;
    return 0;
}

static int endChange(fcb* keyFile, bool complete, bool* rolledBack);

int keyJournalEnd(fcb* keyFile, bool complete)
{
    bool rolledBack = false;
    return endChange(keyFile, complete, &rolledBack);
}

// A change of this process that failed and could not be rolled back is
// rolled back before the key file, held NOSHR, takes another: 0, or the
// error that keeps it in the journal (the next change is refused with it).
static int settleFailedChange(fcb* keyFile, bool* rolledBack)
{
    KeyJournal* j = journalOf(keyFile);
    if (!j || !j->unsettled)
        return 0;
    return recoverJournal(keyFile, markSetInFile(keyFile), rolledBack);
}

// The recovery of a key file whose update marker the caller has just taken
// for a shared keyed change: a version-2 key file shows by its journal mark
// whether a journal holds a change (every sharing process sets it first),
// so with the mark clear its journal needs no look.
static int recoverHeld(fcb* keyFile, bool* rolledBack)
{
    *rolledBack = false;
    KeyJournal* j = journalOf(keyFile);
    if (!j || j->depth > 0)
        return 0;
    bool markSet = markSetInFile(keyFile);
    if (!markSet && !j->unsettled && isVersion2(keyFile))
        return 0;
    j->lengthKept = false;
    return recoverJournal(keyFile, markSet, rolledBack);
}

// The change counter of a shared version-2 key file, read through the
// mapping of its first bytes where every process's store shows there (the
// caller holds the update marker): true, or false where it does not show.
static bool counterSeen(fcb* keyFile, KeyJournal* j, uint32_t* counter)
{
    return generationShown(keyFile, j) &&
           headerViewRead(&j->markView, BTREE_CHANGE_COUNTER_OFFSET, counter, BTREE_CHANGE_COUNTER_BYTES);
}

// The key file's length before a shared change about to be opened under the
// update marker, without a system call where the change counter shows that
// no process has changed the file since this process's last change; else
// from the system. -1 when neither answers.
static int64_t lengthOnDisk(const fcb* keyFile)
{
    int saved = fileOsGetError();
    int64_t length = keyFile->handle > 0 ? fileOsLength(keyFile->handle) : -1;
    fileOsSetError(saved);
    return length;
}

static int64_t lengthBeforeChange(fcb* keyFile, KeyJournal* j, bool shared)
{
    uint32_t counter = 0;
    if (shared && j->lengthKept && isVersion2(keyFile) && counterSeen(keyFile, j, &counter) && counter == j->counterKept) {
        ZV_INVARIANT(j->keptLength == lengthOnDisk(keyFile));
        return j->keptLength;
    }
    j->lengthKept = false;
    return lengthOnDisk(keyFile);
}

// After a shared change closed complete under the update marker: a change
// that appended nothing leaves the key file the length it began with, kept
// with the counter the change left for the next change.
static void keepLength(fcb* keyFile, KeyJournal* j, bool shared, int64_t lengthBefore, bool grew)
{
    uint32_t counter = 0;
    j->lengthKept = shared && !grew && !j->unsettled && lengthBefore >= 0 && isVersion2(keyFile) &&
                    counterSeen(keyFile, j, &counter) && (counter & 1) == 0;
    j->counterKept = counter;
    j->keptLength = lengthBefore;
}

int keyJournalHold(fcb* keyFile, bool shared, bool* rolledBack)
{
    *rolledBack = false;
    KeyJournal* j = journalOf(keyFile);
    if (!j || j->held)
        return 0;
    if (shared) {
        if (int error = keyMarkerTake(keyFile))
            return error;
        if (int error = recoverHeld(keyFile, rolledBack)) {
            keyMarkerGive(keyFile);
            return error;
        }
    } else if (int error = settleFailedChange(keyFile, rolledBack)) {
        return error;
    }
    // The length before the change, taken now: an engine may append to the
    // key file before it saves any old bytes.
    int64_t length = lengthBeforeChange(keyFile, j, shared);
    keyJournalBegin(keyFile, length >= 0 ? length : -1, shared);
    j->held = true;
    j->outerTakes = shared ? 1 : 0;
    return 0;
}

int keyJournalLetGo(fcb* keyFile, bool complete, bool* rolledBack)
{
    *rolledBack = false;
    KeyJournal* j = journalOf(keyFile);
    if (!j || !j->held)
        return 0;
    ZV_INVARIANT(j->depth == 1 && j->markerTakes == j->outerTakes);
    int64_t lengthBefore = j->fileLength;
    bool grew = j->grows;
    int error = endChange(keyFile, complete, rolledBack);
    if (j->outerTakes)
        keepLength(keyFile, j, complete && error == 0, lengthBefore, grew);
    j->held = false;
    if (j->outerTakes)
        keyMarkerGive(keyFile);
    j->outerTakes = 0;
    return error;
}

bool keyJournalPlace(const fcb* keyFile, uint64_t* device, uint64_t* inode)
{
    const KeyJournal* j = journalOf(keyFile);
    if (!j)
        return false;
    *device = j->device;
    *inode = j->inode;
    return true;
}

bool keyJournalHeld(const fcb* keyFile)
{
    const KeyJournal* j = journalOf(keyFile);
    return j && j->held;
}

static int endChange(fcb* keyFile, bool complete, bool* rolledBack)
{
    KeyJournal* j = journalOf(keyFile);
    if (!j || j->depth == 0 || --j->depth > 0)
        return 0;
    if (!j->written) {
        // A mark set for a journal whose first write failed: the change
        // wrote nothing.
        unmarkChange(keyFile, j);
        return 0;
    }
    j->written = false;
    int error = 0;
    if (!complete) {
        error = rollBack(keyFile, j, j->handle, rolledBack, false, true);
    } else {
        // Cleared by its mark, not cut to nothing: the next change writes
        // over blocks the file has already, and the system need not take
        // them back and give them again.
        if (!putJournal(j, reinterpret_cast<const uint8_t*>(MARK_CLEARED), MARK_BYTES, 0))
            error = failure(ERR_WRITE_INCOMPLETE);
    }
    // A journal that may still hold the change keeps the mark, and the
    // change is settled before the next one.
    if (error == 0)
        unmarkChange(keyFile, j);
    else
        j->unsettled = true;
    return error;
}

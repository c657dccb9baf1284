// keyjournal.cpp - the journal of a key file: its file, its name and its
// key file's journal mark. The journal's layout and the states it goes
// through are in keyjournalint.h and keyjournal.h; the journal is read and
// judged in keyjournalread.cpp, written in keyjournalwrite.cpp, and the
// update marker and the hold of a keyed change are in keyjournalhold.cpp.
//
//   what                                 routines
//   the format's checksum                checksum, pieceChecksum
//   the files a journal names, opened    openRegular, openJournalFile, makeJournalFile, refuseJournal
//   safely (never a FIFO, a link where
//   none belongs, another user's file)
//   the journal bound to its key file    bindJournal, bindingHolds, keyJournalAttach, keyJournalDetach,
//   (its name from the resolved path)    keyJournalDiscard, keyJournalDiscardNamed
//   the key file's identity              newKeyFileIdentity, identityAt, learnIdentity
//   the key file's journal mark and      storeMark, markChange, unmarkChange, raiseGeneration,
//   journal generation (version 2)       generationShown, keptHandleServes
#include "files/keyjournalint.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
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

using namespace keyjournal;

KeyJournalCounts keyJournalCounts;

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
uint32_t keyjournal::checksum(uint32_t seed, const uint8_t* bytes, size_t count)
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

uint32_t keyjournal::pieceChecksum(uint64_t number, const uint8_t* head, const uint8_t* bytes, int64_t length)
{
    uint8_t n[8 + 12];
    put64(n, number);
    memcpy(n + 8, head, 12);
    return checksum(checksum(CHECKSUM_SEED, n, sizeof n), bytes, static_cast<size_t>(length));
}

int keyjournal::failure(int fallback)
{
    int error = fileOsGetError();
    return error == 0 || error == ERR_END_OF_FILE ? fallback : error;
}

int64_t keyjournal::writeAt(int handle, const void* bytes, int64_t count, int64_t offset)
{
    if (fileOsSeek(handle, offset, 0) != offset)
        return -1;
    return fileOsWrite(handle, bytes, count);
}

int64_t keyjournal::readAt(int handle, void* bytes, int64_t count, int64_t offset)
{
    if (fileOsSeek(handle, offset, 0) != offset)
        return -1;
    return fileOsRead(handle, bytes, count);
}

void keyjournal::unmapJournal(KeyJournal* j)
{
    fileOsUnmap(j->view, j->viewBytes);
    j->view = nullptr;
    j->viewBytes = 0;
}

void keyjournal::closeJournal(KeyJournal* j)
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
int keyjournal::openRegular(const char* path, int flags, bool followLink, mode_t mode, struct stat* st)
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
int keyjournal::refuseJournal(const char* path, const char* why)
{
    logMessage(0, "The key file journal %s is not used: %s.", path, why);
    fileOsSetError(ERR_KEY_JOURNAL);
    return ERR_KEY_JOURNAL;
}

// Opens the journal at path (read only, or for reading and writing) when it
// exists and may be trusted: its handle, 0 when there is no file of that
// name, or -4128 (logged) for one that may not be used; -the open's error.
int keyjournal::openJournalFile(const char* path, bool write, uint32_t keyOwner)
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
int keyjournal::makeJournalFile(const char* path, uint32_t keyOwner, uint32_t keyMode)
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
std::string keyjournal::folderOf(const char* path)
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
int keyjournal::bindingHolds(const fcb* keyFile, KeyJournal* j)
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
uint64_t keyjournal::identityAt(int handle)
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
void keyjournal::learnIdentity(KeyJournal* j, const fcb* keyFile)
{
    if (j->identityRead || keyFile->handle <= 0)
        return;
    int saved = fileOsGetError();
    j->identity = keyFileIdentity(keyFile, keyFile->handle);
    j->identityRead = true;
    fileOsSetError(saved);
}

std::string keyjournal::journalPathOf(const char* keyPath)
{
    return std::string(keyPath) + KEY_JOURNAL_SUFFIX;
}

bool keyjournal::isVersion2(const fcb* keyFile)
{
    return keyFile->kind == FCB_KIND_BTREE && keyFile->btreeVersion == 2 && keyFile->handle > 0;
}

// Whether a shared change of this key file sets its journal mark.
bool keyjournal::marksKeyFile(const fcb* keyFile, const KeyJournal* j) { return j->shared && isVersion2(keyFile); }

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
int keyjournal::storeMark(fcb* keyFile, bool set)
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
bool keyjournal::generationShown(const fcb* keyFile, KeyJournal* j)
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
void keyjournal::noteHandleChecked(const fcb* keyFile, KeyJournal* j)
{
    uint32_t generation = 0;
    j->handleChecked = generationSeen(keyFile, j, &generation);
    j->generation = generation;
}

// Whether the journal's handle, kept from the change before, still serves a
// shared change (the caller holds the update marker): the generation has
// not moved since the handle was last checked, or the file still has its
// name. A mapping of a journal another process has cut shorter is dropped.
bool keyjournal::keptHandleServes(fcb* keyFile, KeyJournal* j)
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
bool keyjournal::raiseGeneration(fcb* keyFile, KeyJournal* j)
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
int keyjournal::markChange(fcb* keyFile, KeyJournal* j)
{
    if (j->marked || !marksKeyFile(keyFile, j))
        return 0;
    if (int error = storeMark(keyFile, true))
        return error;
    j->marked = true;
    return 0;
}

// The journal is empty again: the mark this process set goes.
void keyjournal::unmarkChange(fcb* keyFile, KeyJournal* j)
{
    if (!j->marked)
        return;
    int saved = fileOsGetError();
    storeMark(keyFile, false);
    fileOsSetError(saved);
    j->marked = false;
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

int64_t keyJournalLength(const fcb* keyFile)
{
    const KeyJournal* j = journalOf(keyFile);
    if (!j || j->depth == 0 || j->grows || j->fileLength < 0 || j->fileLength == KEY_JOURNAL_NO_APPEND)
        return -1;
    return j->fileLength;
}

bool keyJournalInMemory(fcb* keyFile, bool shared)
{
    KeyJournal* j = journalOf(keyFile);
    return j && !j->viewRefused && (!shared || generationShown(keyFile, j));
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

// keyjournalwrite.cpp - writing a change into a key file's journal: the
// writer of the layout in keyjournalint.h, storing each mark as its table
// orders.
//
//   routine               does
//   keyJournalBegin       a change opened (changes nest)
//   openJournal           the journal file opened or made, mapped where it may be
//   startJournal          a journal beside a key file about to be marked begins with a mark of ours
//   buildHeader           the header, its mark stored last
//   keyJournalSave        a region of the key file saved before it is written over
//   keyJournalSaveRecord  a record's old bytes saved (a data piece)
//   keyJournalTie         the journals of one keyed change tied: members and links
//   savePiece             one piece stored or written, the header with the first
//   endChange             a change closed: cleared, or rolled back (keyJournalEnd)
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
static bool namedPieceHead(const char* keyPath, const char* otherPath, PieceKind kind, std::vector<uint8_t>* bytes,
                           bool besideOnly = false)
{
    const char* name = otherPath;
    // The folder of each is its path up to its last slash.
    const char* keySlash = strrchr(keyPath, '/');
    const char* otherSlash = strrchr(otherPath, '/');
    size_t folder = keySlash ? static_cast<size_t>(keySlash - keyPath + 1) : 0;
    if (folder > 0 && otherSlash && static_cast<size_t>(otherSlash - otherPath + 1) == folder &&
        memcmp(keyPath, otherPath, folder) == 0)
        name = otherPath + folder;
    else if (besideOnly)
        return false;
    size_t nameLength = strlen(name);
    if (nameLength < 1 || nameLength >= FILEOS_MAX_PATH)
        return false;
    bytes->assign(DATA_PIECE_HEAD, 0);
    (*bytes)[0] = static_cast<uint8_t>(kind);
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
    // One piece is built at a time: its room stays from one to the next.
    static std::vector<uint8_t> bytes;
    PieceKind kind = !written ? PieceKind::RECORD : appended ? PieceKind::RECORD_APPENDED : PieceKind::RECORD_WRITTEN_OVER;
    if (!namedPieceHead(j->keyPath, dataPath, kind, &bytes))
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
        if (!namedPieceHead(c->keyPath, m->keyPath, PieceKind::MEMBER, &bytes, true))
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
        if (!namedPieceHead(m->keyPath, c->keyPath, PieceKind::LINK, &bytes, true))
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

int keyJournalEnd(fcb* keyFile, bool complete)
{
    bool rolledBack = false;
    return endChange(keyFile, complete, &rolledBack);
}

int keyjournal::endChange(fcb* keyFile, bool complete, bool* rolledBack)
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

// keyjournalread.cpp - reading and judging a key file's journal, and
// rolling it back: the reader of the layout in keyjournalint.h. Nothing a
// journal holds is trusted before it is checked: its header's checksum and
// key file, each piece's length, checksum and kind, each file it names.
//
//   routine            answers or does
//   parseJournal       what a journal's bytes hold (JournalHolds), with its pieces
//   pieceAt            what starts at a piece's place: whole, torn, or of a kind not in the layout
//   dataPieceParts     a data piece's kind, name and bytes, checked against its length
//   openDataPiece      the file a data piece names, where the journal may name it
//   keyFileChanged     whether the key file shows a change under way (a journal whose mark is lost)
//   restorePieces      the old bytes put back, the last piece first; what was appended cut off
//   commitState        what a link's commit journal says of the change: stands, in doubt
//   rollBackMember     a member's journal, linked to a commit journal, rolled back first
//   rollBack           a journal read, judged, rolled back and cleared
//   recoverJournal     the journals of a key file rolled back before the index is used
//                      (keyJournalRecover, keyJournalRecoverMarked)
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

static bool identity(const char* path, uint64_t* device, uint64_t* inode)
{
    struct stat st;
    if (stat(path, &st) != 0)
        return false;
    *device = static_cast<uint64_t>(st.st_dev);
    *inode = static_cast<uint64_t>(st.st_ino);
    return true;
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
    PieceKind kind;
    const uint8_t* name;
    int nameLength;
    const uint8_t* written;    // RECORD_APPENDED, RECORD_WRITTEN_OVER: the bytes the change wrote
};

// The kind a data piece's first byte stores: false for a byte that names
// none of the kinds a data piece has.
static bool storedKind(uint8_t byte, PieceKind* kind)
{
    switch (static_cast<PieceKind>(byte)) {
    case PieceKind::KEY_FILE:
        return false;
    case PieceKind::RECORD:
    case PieceKind::RECORD_APPENDED:
    case PieceKind::RECORD_WRITTEN_OVER:
    case PieceKind::LINK:
    case PieceKind::MEMBER:
        *kind = static_cast<PieceKind>(byte);
        return true;
    }
    return false;
}

// The parts of a data piece's bytes (length of them), checked: false when
// they do not make a data piece of a known kind.
static bool dataPieceParts(const uint8_t* bytes, int64_t length, Piece* piece)
{
    PieceKind kind = PieceKind::KEY_FILE;
    if (length < DATA_PIECE_HEAD + 1 || !storedKind(bytes[0], &kind))
        return false;
    int nameLength = bytes[1] | bytes[2] << 8;
    int64_t rest = length - DATA_PIECE_HEAD - nameLength;
    // twice: the old bytes, then as many the change wrote.
    bool fits = false, twice = false;
    switch (kind) {
    case PieceKind::KEY_FILE:
        return false;
    case PieceKind::RECORD:
        fits = rest >= 1;
        break;
    case PieceKind::RECORD_APPENDED:
    case PieceKind::RECORD_WRITTEN_OVER:
        twice = true;
        fits = rest >= 2 && rest % 2 == 0;
        break;
    case PieceKind::LINK:
        fits = rest == LINK_BYTES;
        break;
    case PieceKind::MEMBER:
        fits = rest == 0;
        break;
    }
    if (!fits || nameLength < 1 || nameLength >= FILEOS_MAX_PATH)
        return false;
    piece->kind = kind;
    piece->name = bytes + DATA_PIECE_HEAD;
    piece->nameLength = nameLength;
    piece->length = twice ? rest / 2 : rest;
    piece->bytes = piece->name + nameLength;
    piece->written = twice ? piece->bytes + piece->length : nullptr;
    return true;
}

// What lies at a piece's place in a journal: a whole piece of a known kind;
// one cut short or damaged (its offset and length do not fit the journal or
// its checksum fails); or a whole piece, its checksum holding, that is no
// piece of a kind this layout has (written by another layout, or forged).
enum class PieceFound { WHOLE, TORN, UNKNOWN };

// What starts at offset at of the journal b for the change numbered number;
// a whole piece goes to *piece.
static PieceFound pieceAt(const std::vector<uint8_t>& b, size_t at, uint64_t number, Piece* piece)
{
    const uint8_t* head = b.data() + at;
    uint64_t field = get64(head);
    int64_t offset = static_cast<int64_t>(field & ~DATA_PIECE_BIT);
    int64_t length = get32(head + 8);
    if (offset < 0 || length <= 0 || static_cast<uint64_t>(length) > b.size() - at - PIECE_HEAD_BYTES ||
        get32(head + 12) != pieceChecksum(number, head, head + PIECE_HEAD_BYTES, length))
        return PieceFound::TORN;
    *piece = Piece{offset, length, head + PIECE_HEAD_BYTES, PieceKind::KEY_FILE, nullptr, 0, nullptr};
    if ((field & DATA_PIECE_BIT) && !dataPieceParts(head + PIECE_HEAD_BYTES, length, piece))
        return PieceFound::UNKNOWN;
    return PieceFound::WHOLE;
}

// A piece of a record's old bytes, of one kind or another.
static bool holdsRecord(const Piece& piece)
{
    switch (piece.kind) {
    case PieceKind::RECORD:
    case PieceKind::RECORD_APPENDED:
    case PieceKind::RECORD_WRITTEN_OVER:
        return true;
    case PieceKind::KEY_FILE:
    case PieceKind::LINK:
    case PieceKind::MEMBER:
        return false;
    }
    return false;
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
        Piece piece{};
        switch (pieceAt(b, at, number, &piece)) {
        case PieceFound::WHOLE:
            pieces->push_back(piece);
            at += PIECE_HEAD_BYTES + get32(b.data() + at + 8);
            continue;
        case PieceFound::UNKNOWN:
            // Whole, last or not: a change this runtime cannot roll back.
            // Logged as every refusal is; the caller answers the refusal.
            logMessage(0, "The key file journal %s is not used: it holds a whole piece of a kind this runtime does "
                          "not know.",
                       journalPathOf(keyPath).c_str());
            return JOURNAL_UNUSABLE;
        case PieceFound::TORN:
            // The torn last piece, where its writer died: no piece of the
            // change follows it. A piece of the change after it makes this
            // one damage, and the journal is not used.
            for (size_t later = at + 1; later + PIECE_HEAD_BYTES <= b.size(); later++)
                if (pieceAt(b, later, number, &piece) != PieceFound::TORN)
                    return JOURNAL_UNUSABLE;
            break;
        }
        break;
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
static bool fileHolds(int handle, const Piece& piece, const uint8_t* bytes)
{
    std::vector<uint8_t> now(static_cast<size_t>(piece.length));
    return readAt(handle, now.data(), piece.length, piece.offset) == piece.length &&
           memcmp(now.data(), bytes, now.size()) == 0;
}

static bool pieceStands(const char* keyPath, int key, const Piece& piece, const DataFiles& dataFiles)
{
    bool appended = false;
    switch (piece.kind) {
    case PieceKind::LINK:
    case PieceKind::MEMBER:
        return true;
    case PieceKind::KEY_FILE:
        return fileHolds(key, piece, piece.bytes);
    case PieceKind::RECORD:
    case PieceKind::RECORD_WRITTEN_OVER:
        break;
    case PieceKind::RECORD_APPENDED:
        appended = true;
        break;
    }
    int data = openDataPiece(keyPath, piece, dataFiles, false);
    if (data < 0)
        return false;
    bool stands = appended ? !fileHolds(data, piece, piece.written) : fileHolds(data, piece, piece.bytes);
    fileOsClose(data);
    return stands;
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
    // Which bytes the file must hold for the old ones to go back: any
    // (checked false), the change's, or each the change's or the old one.
    bool checked = false, oldToo = false;
    switch (piece.kind) {
    case PieceKind::KEY_FILE:
    case PieceKind::LINK:
    case PieceKind::MEMBER:
        return 0;
    case PieceKind::RECORD:
        break;
    case PieceKind::RECORD_APPENDED:
        checked = true;
        break;
    case PieceKind::RECORD_WRITTEN_OVER:
        checked = oldToo = true;
        break;
    }
    int data = openDataPiece(keyPath, piece, dataFiles, true);
    if (data < 0)
        return -data;
    int error = 0;
    if (checked) {
        std::vector<uint8_t> now(static_cast<size_t>(piece.length));
        bool ours = readAt(data, now.data(), piece.length, piece.offset) == piece.length;
        for (size_t i = 0; ours && i < now.size(); i++)
            ours = now[i] == piece.written[i] || (oldToo && now[i] == piece.bytes[i]);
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
        if (!holdsRecord(piece))
            continue;
        int data = openDataPiece(keyPath, piece, dataFiles, false);
        if (data < 0)
            return -data;
        fileOsClose(data);
    }
    return 0;
}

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
    for (size_t i = pieces.size(); i-- > 0 && error == 0;) {
        const Piece& piece = pieces[i];
        switch (piece.kind) {
        case PieceKind::LINK:
        case PieceKind::MEMBER:
            break;
        case PieceKind::RECORD:
        case PieceKind::RECORD_APPENDED:
        case PieceKind::RECORD_WRITTEN_OVER:
            error = restoreDataPiece(keyPath, piece, dataFiles);
            break;
        case PieceKind::KEY_FILE:
            if (writeAt(key, piece.bytes, piece.length, piece.offset) != piece.length)
                error = failure(ERR_WRITE_INCOMPLETE);
            break;
        }
    }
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
    return link.kind == PieceKind::LINK && memcmp(h + 8, link.bytes, 16) == 0 && memcmp(h + 32, link.bytes + 16, 8) == 0;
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
        if (updateMarkerTake(key, MarkerOf::KEY_FILE) != 0) {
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
        updateMarkerGive(key, MarkerOf::KEY_FILE);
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
int keyjournal::rollBack(fcb* keyFile, KeyJournal* j, int handle, bool* rolledBack, bool markSet, bool live)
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
            if (piece.kind == PieceKind::MEMBER)
                if (int error = rollBackMember(j->keyPath, piece, header, true, dataFiles))
                    return error;
        holds = JOURNAL_CLEARED;
    }
    if (holds == JOURNAL_CHANGE && !live && !pieces.empty() && pieces.front().kind == PieceKind::LINK) {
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
            if (piece.kind == PieceKind::MEMBER)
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
bool keyjournal::keptJournalCleared(KeyJournal* j)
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
int keyjournal::recoverJournal(fcb* keyFile, bool markSet, bool* rolledBack)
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
bool keyjournal::markSetInFile(const fcb* keyFile)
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

// keyjournalint.h - what the parts of the key file journal share: the
// journal file's layout, the journal of an open key file, and the routines
// one part calls in another. Only files/keyjournal*.cpp include it (and the
// journal's unit tests, which forge pieces).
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
// The mark changes at these steps only, each one store of its eight bytes
// (the marks differ in their last byte only: one stored over another is
// never left half made), in this order against the other writes:
//   from            to         when
//   none, zeros     cleared    a journal made: before anything else of it is stored, or
//                              before the key file's journal mark is set (startJournal)
//   cleared         a change   a change's first save: after its header's other bytes
//                              (the mark stored last) and before the key file is written
//   a change        cleared    the change complete: before the key file's journal mark is
//                              cleared; or rolled back: after every piece is put back and
//                              before the journal is cut to its mark
//   a change        cleared    its first write failed (the key file is not written then)
//   damaged         cleared    a recovery that finds the key file as before the change
// A mark never goes from one change to another: a new change's header is
// built only over the cleared mark, so the death of a process while it
// stores a header leaves the mark cleared. Any other first bytes (eight zero bytes among them: an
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
// checksum with a whole piece of the change after it is damage (4128). A
// whole piece (its checksum holds) of a kind not in this layout, last or
// not, is a change this runtime cannot roll back: the journal is not used
// (4128). The identity lets a journal follow its key file when the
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
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "files/fileos.h"
#include "files/keyjournal.h"
#include "files/ufcb.h"

#define HEADER_BYTES 48
#define PIECE_HEAD_BYTES 16
// A piece's offset with this bit set: old bytes of the data file.
#define DATA_PIECE_BIT (uint64_t{1} << 63)
// The kinds of piece, as the layout above gives them: old bytes of the key
// file (no top bit), or, the top bit set, the kind the piece's first byte
// stores. Every decision on a kind is a switch over all of them, so that a
// kind added here is decided everywhere or the build fails.
enum class PieceKind : uint8_t {
    KEY_FILE = 0,            // old bytes of the key file (never stored in a first byte)
    RECORD = 1,              // a record's old bytes, put back
    RECORD_APPENDED = 2,     // put back only where the change's bytes are
    RECORD_WRITTEN_OVER = 3, // put back where each byte is the old or the change's
    LINK = 4,                // the first piece of a journal tied to a commit journal
    MEMBER = 5,              // in a commit journal: another journal of the change
};
#define DATA_PIECE_HEAD 3
// A link's bytes after the name: the commit journal's key file (16) and change number (8).
#define LINK_BYTES 24
// A mapped journal is reserved in steps of this many bytes.
#define VIEW_STEP 65536
inline constexpr char MARK_IDENTITY[8] = {'Z', 'V', 'K', 'E', 'Y', 'J', 'N', '3'};
inline constexpr char MARK_INODE[8] = {'Z', 'V', 'K', 'E', 'Y', 'J', 'N', '2'};
inline constexpr char MARK_CLEARED[8] = {'Z', 'V', 'K', 'E', 'Y', 'J', 'N', '0'};
#define MARK_BYTES 8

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

inline KeyJournal* journalOf(const fcb* keyFile) { return keyFile ? static_cast<KeyJournal*>(keyFile->journal) : nullptr; }

inline void put64(uint8_t* p, uint64_t v)
{
    for (int i = 0; i < 8; i++)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline uint64_t get64(const uint8_t* p)
{
    uint64_t v = 0;
    for (int i = 7; i >= 0; i--)
        v = v << 8 | p[i];
    return v;
}
inline void put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline uint32_t get32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
inline constexpr uint32_t CHECKSUM_SEED = 2166136261u;

inline bool hasMark(const uint8_t* bytes, const char* mark)
{
    return memcmp(bytes, mark, MARK_BYTES) == 0;
}
// The key file's first bytes mapped for its journal mark and generation.
#define MARK_VIEW_BYTES 512

// What a journal's bytes hold: no change (cleared), a change of the key
// file, a change of the key file whose mark is lost (the rest of its header
// holds), or bytes no journal is left with (damaged, a piece of a kind this
// layout has not, or a change of another key file), which must not be
// cleared.
enum JournalHolds { JOURNAL_CLEARED, JOURNAL_CHANGE, JOURNAL_MARK_LOST, JOURNAL_UNUSABLE };

// The routines one part of the journal calls in another; each is described
// where it is defined.
namespace keyjournal {

// keyjournal.cpp: the format's checksums, the journal's files and names, the key file's journal mark.
uint32_t checksum(uint32_t seed, const uint8_t* bytes, size_t count);
uint32_t pieceChecksum(uint64_t number, const uint8_t* head, const uint8_t* bytes, int64_t length);
int failure(int fallback);
int64_t writeAt(int handle, const void* bytes, int64_t count, int64_t offset);
int64_t readAt(int handle, void* bytes, int64_t count, int64_t offset);
void unmapJournal(KeyJournal* j);
void closeJournal(KeyJournal* j);
int openRegular(const char* path, int flags, bool followLink, mode_t mode, struct stat* st);
int refuseJournal(const char* path, const char* why);
int openJournalFile(const char* path, bool write, uint32_t keyOwner);
int makeJournalFile(const char* path, uint32_t keyOwner, uint32_t keyMode);
std::string folderOf(const char* path);
std::string journalPathOf(const char* keyPath);
int bindingHolds(const fcb* keyFile, KeyJournal* j);
uint64_t identityAt(int handle);
void learnIdentity(KeyJournal* j, const fcb* keyFile);
bool isVersion2(const fcb* keyFile);
bool marksKeyFile(const fcb* keyFile, const KeyJournal* j);
int storeMark(fcb* keyFile, bool set);
bool generationShown(const fcb* keyFile, KeyJournal* j);
void noteHandleChecked(const fcb* keyFile, KeyJournal* j);
bool keptHandleServes(fcb* keyFile, KeyJournal* j);
bool raiseGeneration(fcb* keyFile, KeyJournal* j);
int markChange(fcb* keyFile, KeyJournal* j);
void unmarkChange(fcb* keyFile, KeyJournal* j);

// keyjournalread.cpp: reading and judging a journal, and rolling it back.
int rollBack(fcb* keyFile, KeyJournal* j, int handle, bool* rolledBack, bool markSet = false, bool live = false);
int recoverJournal(fcb* keyFile, bool markSet, bool* rolledBack);
bool markSetInFile(const fcb* keyFile);
bool keptJournalCleared(KeyJournal* j);

// keyjournalwrite.cpp: writing a change into the journal.
int endChange(fcb* keyFile, bool complete, bool* rolledBack);

}  // namespace keyjournal

// keyjournal.h - the rollback journal of a key file. Before a change of an
// index writes over bytes of its key file, their old bytes go to a journal
// file beside it (the key file's own name, links resolved, with "-journal"
// after it: the same for every name a program opens the key file by), each
// piece with a checksum; when the change is complete the journal is cleared. A
// journal found with a change in it belongs to a process that died in the
// middle of that change: it is rolled back before the index is used (the old
// bytes are put back and what the change appended is cut off).
//
// The journal guards against the death of the process, not the loss of
// power: nothing is flushed to the disk. A write that stays within one page
// (4096 bytes) of the file is never left half done by the death of its
// process (the system copies a page at a time and stops only between pages),
// so a change made of one such write needs no journal; a lone write across a
// page boundary is journaled as a change of its own. A store into a mapping
// of the key file can be cut anywhere: every change made that way is
// journaled.
//
// Sharing: every step runs while no other process can change the index:
// under the key file's update marker (qkLock), or with the file held NOSHR.
//
// A shared keyed change goes through these states, each store below made
// before the next one, so that any other process sees them in this order
// (the journal mark and the change counter are a version-2 key file's, in
// its B-tree header, keyformat.h; version 1 and ISAM key files keep neither and
// go held -> journaled -> complete -> idle):
//
//   state      marker  counter  mark   journal         entered by
//   idle       free    even     clear  empty
//   held       held    even     clear  empty           qkLock
//   opened     held    odd      clear  empty           the counter raised by 1
//   journaled  held    odd      set    old bytes       a mark of the journal's own (cleared),
//                                                      the mark, then each piece of old
//                                                      bytes before they are written over
//   complete   held    odd      clear  cleared         the journal cleared, then the mark
//   closed     held    even     clear  empty           the counter raised by 1
//   idle       free                                    qkUnlock
//
// A read under the marker goes held -> idle. A live process clears its
// journal before it lets the marker go, so a journal (or mark, or odd
// counter) found under the marker is a dead process's: the holder makes the
// counter odd, rolls the journal back, clears the mark, and its release
// makes the counter even.
//
// The reader without the marker (a search of a shared version-2 key file):
// it loads the counter and the mark from the file's mapping and takes the
// marker at once when the counter is odd or the mark set; otherwise it
// searches through the mapping, reading no node past the file length learnt
// under the marker (a rollback may cut the file back under it), and loads
// the counter again after an acquire fence. The same even number means that
// no change began meanwhile, and its answer (found, not found, at the end)
// stands; anything else is searched again under the marker. The test build
// checks the states this process can see of its own changes (keyChangeCheck
// below, and for version 2's counter btree2.cpp's checkSharedChange).
//
// A keyed change of a data record (WRITE, REWRITE, DELETE of a data file
// with key files) runs in the one order keyedchange.h gives: it holds each
// key file (keyJournalHold: the marker, then a change opened) across the
// engines' operations, which nest inside; the record's old bytes go into
// the same journal (keyJournalSaveRecord) before the record is written, so
// that one rollback puts back the record with the keys.
//
// Shared users write the journal through a handle they keep between changes
// while the journal file keeps its name, and empty it after each; a user
// holding the file NOSHR keeps it open and mapped into memory, stores each
// change there and clears it by storing over its first bytes: no system
// call beyond the key file's own writes. The journal file is deleted, under
// the marker, when the key file is closed.
#pragma once

#include <cstddef>
#include <cstdint>

struct fcb;

#define KEY_JOURNAL_PAGE 4096
// The journal's name: the key file's with this after it.
#define KEY_JOURNAL_SUFFIX "-journal"

// Gives a key file opened on handle its journal (none for a file that is
// not a disk file of this machine). 0, 9000, or 4128 when the key file's
// name no longer leads to the file open on handle.
int keyJournalAttach(fcb* keyFile, int handle);
// The journal is closed; its file is deleted when no change is in it. The
// caller holds the update marker or the file NOSHR.
void keyJournalDetach(fcb* keyFile);
// Deletes the journal of a key file that is made empty, replaced or deleted
// (by its name when the file has no journal attached).
void keyJournalDiscard(fcb* keyFile);
// The same for the file of this name (expanded, as an fcb holds it), which
// is not open here.
void keyJournalDiscardNamed(const char* fileName);

// Rolls back a journal that holds a change; *rolledBack says whether one
// was rolled back (the caller then forgets what it keeps of the index). The
// caller holds the update marker or the file NOSHR. 0, or the error that
// kept the journal from being rolled back (the index must not be used):
// 4128 for a journal that cannot be read, is damaged (its header, or a
// piece that is not the last one torn by its writer's death) or holds a
// change of another key file, and for one that is empty or of zero bytes
// only beside a version-2 key file whose journal mark is set; it is left as
// it is. A journal whose first bytes are
// damaged while the rest names this key file is cleared instead when the
// key file shows no change under way (a rollback would change nothing).
int keyJournalRecover(fcb* keyFile, bool* rolledBack);
// The same for a version-2 key file whose journal mark the caller sees
// through a mapping of the key file (mark, BTREE_JOURNAL_MARK_BYTES bytes):
// every process that shares the file sets the mark before its journal takes
// a change and clears it after, so with the mark clear no journal needs a
// look; a mark left by a process that died is cleared once its journal is
// rolled back.
int keyJournalRecoverMarked(fcb* keyFile, const uint8_t* mark, bool* rolledBack);

// Writes count bytes at offset of the key file (the caller holds its update
// marker or the file NOSHR): through the file number's handle, or, where
// that handle reads only (a file opened INPUT), through a handle of its
// own, so that a reader can settle the change a dead writer left. count,
// or -1 with the error.
int64_t keyJournalWriteKeyFile(fcb* keyFile, const void* bytes, int64_t count, int64_t offset);

// The update marker of a key file: the one way the engines of every kind
// (version 1, version 2, ISAM), the open of a key file and the journal's
// own close take it and give it back, each checking the state of the
// shared change above that this process sees of its own (the test build
// checks them). keyMarkerTake goes idle -> held: 0, or 61 when the marker
// cannot be had in 15 seconds; a change a dead process left is then the
// caller's to roll back (keyJournalRecover, keyJournalRecoverMarked).
// keyMarkerGive goes held -> idle; the journal is closed by then. Inside a
// keyed change's hold (keyJournalHold) a take nests within the hold's own
// and a give releases nothing; the states are then those of the engine's
// operation within the hold.
int keyMarkerTake(fcb* keyFile);
void keyMarkerGive(fcb* keyFile);

// The one way to a file's update marker (qkLock) by its handle, for the
// taker above and for the few that take it with no file block of a key file
// (a key file being opened, a data file's header lock, a journal tied to
// another): whose says whose marker it is. The process counts the markers
// it holds of each kind, and takes a key file's marker only while it holds
// no data file's header lock: key markers before the header lock, the order
// every process follows, so that no two wait for each other (the test
// build checks it at every take and give). The one take outside that order
// is keyMarkerTake's of a key file without a journal (not a disk file of
// this machine): no keyed change holds it beforehand, and a keyed WRITE's
// engines take it inside the data file's header lock, as every process
// does for that file. updateMarkerTake: 0, or 61 when the marker cannot be
// had in 15 seconds.
enum class MarkerOf : uint8_t { KEY_FILE, DATA_FILE };
int updateMarkerTake(int handle, MarkerOf whose);
void updateMarkerGive(int handle, MarkerOf whose);
// The states of the table above that this process sees of its own change:
// idle (the marker not held through this handle, no journal open), held
// (the marker held, no journal open: a read, or a change not yet journaled
// or already complete) and journaled (held, the journal open). Version 2
// adds the change counter's states (btree2.cpp).
enum KeyChange { KEY_CHANGE_IDLE, KEY_CHANGE_HELD, KEY_CHANGE_JOURNALED };
void keyChangeCheck(const fcb* keyFile, KeyChange state);

// A new key file's identity, for its header: a random number, never 0.
uint64_t newKeyFileIdentity();

// Whether a write of length bytes at offset crosses a page boundary.
bool keyJournalCrossesPage(int64_t offset, int64_t length);
// Whether a change is open on the key file.
bool keyJournalActive(const fcb* keyFile);
// The key file's length as its open change knows it without asking the
// system: the length the change began with, while the change has appended
// nothing; -1 when no change is open, or it began without that length or
// has appended.
int64_t keyJournalLength(const fcb* keyFile);
// Whether the key file's journal is kept in memory when the file is held
// NOSHR, or shared (a version-2 key file of this machine), as the change
// says: it has not been refused a mapping. A change then costs no system
// call, and the index may store its nodes into a mapping of the key file as
// well, each such store inside a journaled change.
bool keyJournalInMemory(fcb* keyFile, bool shared);
// The length to open a change with that appends nothing.
#define KEY_JOURNAL_NO_APPEND INT64_MAX

// Opens a change: fileLength is the key file's length before it (what a
// rollback cuts back to), -1 to have it taken at the first save, or
// KEY_JOURNAL_NO_APPEND. shared: the caller holds the update marker
// rather than the file NOSHR. Changes nest: an inner one is part of the
// outer. 0 always; the journal is written by the first save.
int keyJournalBegin(fcb* keyFile, int64_t fileLength, bool shared);
// Before length bytes at offset are written over: their old bytes (old, or
// read from the key file when none) go to the journal, unless the region
// lies past the length the change began with or was saved already. 0 or
// the error of the journal's write (then the region must not be written).
int keyJournalSave(fcb* keyFile, int64_t offset, int64_t length, const uint8_t* old);
// Closes a change: complete, the journal is cleared; otherwise the change is
// rolled back at once from the journal. 0 or the error of the clearing.
int keyJournalEnd(fcb* keyFile, bool complete);

// Inside an open change: before length bytes at offset of the data file
// are written over, their old bytes (old) go to the journal, so that a
// rollback puts the record back with the keys. written, when given: the
// bytes the change will write there; the rollback then puts old back only
// where the file holds them (appended: a record appended) or, written over,
// where each byte the file holds is the old one or the written one (a
// later change of the record by another file number stays). 0 or the error
// of the journal's write (then the record must not be written).
int keyJournalSaveRecord(fcb* keyFile, const fcb* dataFile, int64_t offset, int64_t length, const uint8_t* old,
                         const uint8_t* written, bool appended);

// Ties the open changes of the key files of one keyed change, before
// anything of it is written: commitKeyFile's journal, the change's commit
// journal, names each of the others, and each other's journal links to the
// commit journal's change. Complete, the commit journal is cleared first:
// from then on the change stands, and a linked journal still holding it is
// cleared without a rollback; until then a linked journal is rolled back,
// and the commit journal's rollback rolls back the linked ones first. 0 or
// the error of a journal's write.
int keyJournalTie(fcb* commitKeyFile, fcb* const* others, size_t count);
// The device and inode of a key file with a journal, the same for every
// name and process that reaches it; false for one without.
bool keyJournalPlace(const fcb* keyFile, uint64_t* device, uint64_t* inode);

// The hold of a keyed change of a data record (keyedchange.h) on one of
// its key files, across every engine operation of the change: shared, the
// update marker taken (a change a dead process left is rolled back first,
// *rolledBack then set), then a change opened; the engines' own takes of
// the marker and their changes nest inside (keyMarkerTake counts them), so
// that the journal is cleared, or rolled back, only when the hold is let
// go. keyJournalHold: 0, or 61 / the recovery's error with nothing held.
// keyJournalLetGo closes the change (complete: cleared; else rolled back,
// *rolledBack set when bytes were put back) and gives the marker back; 0
// or the error of the clearing. Nothing is done for a key file without a
// journal.
int keyJournalHold(fcb* keyFile, bool shared, bool* rolledBack);
int keyJournalLetGo(fcb* keyFile, bool complete, bool* rolledBack);
bool keyJournalHeld(const fcb* keyFile);

// What the journal layer did, for the benchmarks and the crash trials.
struct KeyJournalCounts {
    int64_t changes;      // changes that wrote a journal
    int64_t rollbacks;    // journals rolled back
};
extern KeyJournalCounts keyJournalCounts;

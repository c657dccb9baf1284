// btree.h - B-tree index files: the entry points the dispatcher and INDEX
// use, which dispatch by the file's version, and version 1 itself.
#pragma once

#include <cstdint>

#include "files/btree2.h"
#include "files/fileio.h"

struct fcb;
struct ufcb;

// Reads the index header of an open key file and opens it as its version asks.
int openBtreeIndex(fcb* keyFile, int handle);
// The version a new key file gets: the one its block asks for, or when it
// asks for none the configured default (2 while OPTION 22 is on, else 1).
int newBtreeVersion(const fcb* keyFile);
// Makes an empty index in a new key file of the version newBtreeVersion
// names. 0 or -1.
int createBtreeIndex(fcb* keyFile, int handle);
// A keyed read of mode 104, 105 or 107 to 110 through the key file's file
// number; keyRead says what it leaves in the record buffer.
int readByKey(ufcb* keyUnit, int mode, KeyRead keyRead = KEYREAD_RECORD);
// WRITE of a new record through a keyed file number, with its keys.
int writeKeyedRecord(ufcb* unit);
// DELETE: the record's keys out of every key file of the data file.
int deleteKeys(ufcb* unit);
// REWRITE of one changed key: oldKey is the old key record (a lead byte, the
// key, the record number), newKey the new one in the same form after its
// int16 length.
int rewriteKey(int changed, const uint8_t* oldKey, const uint8_t* newKey, int keyLength, ufcb* keyUnit,
               ufcb* dataUnit);
// INDEX's bulk build: one entry (key, then record number) at a time in
// ascending order, then none to finish.
int appendSortedKey(ufcb* keyUnit, const uint8_t* entry);
// RESTORE of a keyed file: the position is forgotten.
void resetKeyPosition(ufcb* unit);
// One B-tree key file's entry of record `record` whose data bytes are
// `data`, through the key file's own file number (its preparation and update
// marker), either version: add it, remove it, or look for it. 0, 4272 when
// it is missing, or the error.
int addRecordKey(ufcb* keyUnit, const uint8_t* data, int32_t record);
int removeRecordKey(ufcb* keyUnit, const uint8_t* data, int32_t record);
int findRecordKey(ufcb* keyUnit, const uint8_t* data, int32_t record);

// The identity a B-tree key file of either version keeps in its B-tree
// header (8 bytes, stored as is), given when the file is made: a copy of the
// file keeps it. btreeFileIdentity reads it through handle: 0 when the file
// has none (made before identities were kept) or it cannot be read.
#define BTREE_IDENTITY_OFFSET 260
#define BTREE_IDENTITY_BYTES 8
uint64_t btreeFileIdentity(int handle);
// The journal mark of a version-2 key file, beside its identity (4 bytes,
// zero when clear): set by a process sharing the file before its journal
// takes a change, cleared once the journal is empty again.
#define BTREE_JOURNAL_MARK_OFFSET 268
#define BTREE_JOURNAL_MARK_BYTES 4
// The change counter of a version-2 key file, after the journal mark (4
// bytes, machine order, zero in a file made before it was kept): a process
// sharing the file raises it to an odd number, under the update marker,
// before it changes the index and to the next even number once the change is
// complete, so that a reader that finds the same even number before and
// after its search knows that nothing changed under it.
#define BTREE_CHANGE_COUNTER_OFFSET 272
#define BTREE_CHANGE_COUNTER_BYTES 4
// The journal generation of a version-2 key file, after the change counter
// (4 bytes, machine order, zero in a file made before it was kept): raised
// under the update marker by every process that cuts the file's journal
// shorter or deletes it, so that a sharing process that finds the number it
// saw when it last checked its handle on the journal keeps using the handle
// and its mapping without asking the system.
#define BTREE_JOURNAL_GENERATION_OFFSET 276
#define BTREE_JOURNAL_GENERATION_BYTES 4
// The version byte of a B-tree key file: 1 or 2.
#define BTREE_VERSION_OFFSET 508

// The error of a node write that failed or fell short: the mapped last error
// (4239 for a full disk), else 50.
int btreeWriteFailure();

// ---- version 1 ----------------------------------------------------------------
// The engine works on a key file's block (open handle, key-part table, byte
// order, collating choice) and keeps its header copy and node cache in the
// block's index work area, so that nothing of one key file outlives its
// block. shared: the caller's file number is not NOSHR, so the operation
// takes the update marker, reads the header again under it and bypasses the
// node cache. Results are 0 or a runtime error number.

// A file number's place in a version-1 index (ufkw): per level from the root
// the node, at inner levels the index of the key left of the child taken
// (-1 for child 0), at the leaf the entry's index, and each node's change
// counter when it was read.
struct Btree1Position {
    int32_t blevel = -1;        // the leaf's level; -1 no position
    int32_t brec[BTREE_MAX_LEVELS] = {};
    int32_t bknbr[BTREE_MAX_LEVELS] = {};
    int32_t bupdate[BTREE_MAX_LEVELS] = {};
    int32_t bulkAppending = 0;  // the bulk build holds the rightmost leaf in memory
};

// A file number's ufkw: its place in the index, kept by the engine of the key
// file's version; the other member stays without a position. So at most one
// member has a blevel other than -1, and it is below BTREE_MAX_LEVELS
// (checkUnitPosition asserts both with the file number's position state).
struct KeyPosition {
    Btree1Position v1;
    BtreePosition v2 = {{}, -1, {}, {}};
};
// A new KeyPosition without a position in either version, or none when
// memory is short; freed with ZV_FREE.
KeyPosition* newKeyPosition();
// The file number's last-key buffer (at least bytes long, its capacity in its
// first word) and its KeyPosition, made when missing. 0 or 9000.
int prepareKeyUnit(ufcb* unit, int bytes);

// The node size a new version-1 key file gets for its key length.
int btree1NodeSize(int keyLength);
// Entries per node for a key length and node size: (size - 8) / (key + 4).
int btree1MaxKeys(int keyLength, int nodeSize);

// Adds (key, record); ERR_INDEX_SEPARATOR when that entry is already there.
int btree1Insert(fcb* keyFile, int shared, const uint8_t* key, int32_t record);
// Removes (key, record); a missing entry is ERR_KEY_NOT_FOUND with
// missingIsError, else 0 with nothing changed.
int btree1Remove(fcb* keyFile, int shared, const uint8_t* key, int32_t record, int missingIsError);
// Whether (key, record) is in the index: 0, ERR_KEY_NOT_FOUND or an error.
int btree1Contains(fcb* keyFile, int shared, const uint8_t* key, int32_t record);
// Finds the entry a keyed read of this mode takes (104 to 110 but 106):
// key/keyLength is the search key of 107 and 108 (already converted), or
// the current entry's key (keySize bytes) with its record number for 104,
// 105 and 110. On success the position moves to the entry and foundKey
// (keySize bytes, or none) and foundRecord receive it; on failure the
// position is left as it was.
int btree1Find(fcb* keyFile, int shared, Btree1Position* position, int mode, const uint8_t* key, int keyLength,
               int32_t record, uint8_t* foundKey, int32_t* foundRecord);
// The bulk build: entries (key, then record number in machine order) in
// ascending order into a freshly created index, then none to finish.
int btree1AppendSorted(fcb* keyFile, int shared, Btree1Position* position, const uint8_t* entry);
// Walks the whole tree and checks the shape of every node, the order of all
// entries and that all leaves lie at one depth: 0 or ERR_INDEX_DAMAGED. entries
// and depth (levels from the root to the leaves) receive what was found.
int btree1Check(fcb* keyFile, int64_t* entries, int* depth);

// btree.h - B-tree index files: the entry points the dispatcher and INDEX
// use, which dispatch by the file's version, and version 1 itself. The
// file's layout is keyformat.h's; what the engines of both versions share
// (a file number's position) is keyengine.h's.
#pragma once

#include <cstdint>

#include "files/fileactions.h"
#include "files/keyengine.h"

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
// number; keyRead says what it leaves in the record buffer, readRecord reads
// the record an entry names (for KEYREAD_RECORD).
int readByKey(ufcb* keyUnit, int mode, KeyRead keyRead, IndexedRecordReader readRecord);
// The keys of a keyed WRITE's record, written already as record ufcurrent
// from the line buffer: its entry in every key file of the data file of the
// writing file number's version. A failure takes the entries already added
// out again; the record is the caller's to take back. 0, 4274 (version 2:
// an index failed its check after the update, which stands) or the error.
int addKeysOfRecord(ufcb* unit);
// DELETE: the record's keys out of every key file of the data file. found,
// when given, is the record's data as stored, read inside the statement's
// change, whose entries every key file was found to hold: the record is
// then neither read nor looked up again.
int deleteKeys(ufcb* unit, const uint8_t* found = nullptr);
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
// Forgets what the process keeps of a B-tree index of either version
// (header copy, cached nodes) after its key file was rolled back.
void forgetBtreeCopies(fcb* keyFile);
int addRecordKey(ufcb* keyUnit, const uint8_t* data, int32_t record);
int removeRecordKey(ufcb* keyUnit, const uint8_t* data, int32_t record);
int findRecordKey(ufcb* keyUnit, const uint8_t* data, int32_t record);

// ---- version 1 ----------------------------------------------------------------
// The engine works on a key file's block (open handle, key-part table, byte
// order, collating choice) and keeps its header copy and node cache in the
// block's index work area, so that nothing of one key file outlives its
// block. shared: the caller's file number is not NOSHR, so the operation
// takes the update marker, reads the header again under it and bypasses the
// node cache. Results are 0 or a runtime error number.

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

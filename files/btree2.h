// btree2.h - B-tree index files of version 2, reached through the entry
// points of btree.h, the engine beneath them on a key-file block, and the
// BTREE_VERIFY list.
#pragma once

#include <cstdint>

#include "files/fileactions.h"
#include "files/keyengine.h"
#include "files/keyformat.h"

struct fcb;
struct ufcb;

#define BTREE_VERIFY_SLOTS 100

int createBtree2(fcb* keyFile, int handle);
int openBtree2(fcb* keyFile, int handle);
int readByKey2(ufcb* keyUnit, int mode, KeyRead keyRead, IndexedRecordReader readRecord);
int addKeysOfRecord2(ufcb* unit);
int deleteKeys2(ufcb* unit, const uint8_t* found = nullptr);
int rewriteKey2(int changed, const uint8_t* oldKey, const uint8_t* newKey, int keyLength, ufcb* keyUnit, ufcb* dataUnit);
int appendSortedKey2(ufcb* keyUnit, const uint8_t* entry, int32_t recordNumber);
// The check of a key file: its structure, then (with a data file's file
// number, opened INPUT on its own) every entry against the record it names,
// as a keyed READ reads it (through readRecord). 0, 4123, or the error of a
// record's read.
int verifyBtree2File(fcb* keyFile, ufcb* dataUnit = nullptr, IndexedRecordReader readRecord = nullptr);
void resetPosition2(ufcb* unit);
// One key file's entry of a record (its data bytes), through the key
// file's own file number: 0, 4272 when missing, or the error.
int addRecordKey2(ufcb* keyUnit, const uint8_t* data, int32_t record);
int removeRecordKey2(ufcb* keyUnit, const uint8_t* data, int32_t record);
int findRecordKey2(ufcb* keyUnit, const uint8_t* data, int32_t record);

// The BTREE_VERIFY list: key files checked after every update. Add and
// remove answer 0, or 1 when nothing changed.
int addBtreeVerifyFile(const char* name);
int removeBtreeVerifyFile(const char* name);
void refreshBtreeVerifyNames();
int isBtreeVerifyFile(const char* name);
void markBtreeVerifyOnOpen(ufcb* unit);
// The name in a slot of the list, or none.
const char* btreeVerifyName(int slot);

// ---- the engine on a key-file block whose index is open ------------------
// The block's handle is the key file's; key bytes are keySize - 4 long.

// Whether nodes are kept in memory between operations: only for a key file
// no other workstation can change (NOSHR). Off forgets every kept node.
void btree2KeepNodes(fcb* keyFile, int on);
// Adds (key, record number): 0, 53 when the pair is there, or the error.
int btree2Insert(fcb* keyFile, const uint8_t* key, int32_t recordNumber);
// Removes (key, record number): 0, 4272 when it is not there, 717, or the error.
int btree2Delete(fcb* keyFile, const uint8_t* key, int32_t recordNumber);
// Whether (key, record number) is in the index: 0 yes, 4272 no, or the error.
int btree2Contains(fcb* keyFile, const uint8_t* key, int32_t recordNumber);
// Finds an entry for a read mode 104 to 110. search/searchLength is the
// converted search key of 107 and 108; lastKey and lastRecord the entry of
// the current record (for 104 and the steps). On success the position
// names the entry, its key bytes go to foundKey and its record number to
// *foundRecord.
int btree2Find(fcb* keyFile, BtreePosition* position, int mode, const uint8_t* search, int searchLength,
               const uint8_t* lastKey, int32_t lastRecord, uint8_t* foundKey, int32_t* foundRecord);
// The bulk build of a fresh index: one entry (key bytes, then the record
// number) at a time in ascending order, then none to finish.
int btree2Append(fcb* keyFile, const uint8_t* key, int32_t recordNumber);
// The structural check: 0 or 4123.
int btree2Check(fcb* keyFile);
// Frees the work area of a key file.
void closeBtree2(fcb* keyFile);
// Forgets what the process keeps of a version-2 index (kept nodes, the
// readable length, the root copy) after its key file was rolled back.
void btree2Forget(fcb* keyFile);

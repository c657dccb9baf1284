// btree.h - B-tree index files: the entry points the dispatcher and INDEX
// use, which dispatch by the file's version, version 1 itself, and the
// one-byte update marker that keeps workstations' index changes apart.
#pragma once

#include <cstdint>

struct fcb;
struct ufcb;

// Reads the index header of an open key file and opens it as its version asks.
int openBtreeIndex(fcb* keyFile, int handle);
// Makes an empty index in a new key file: version 2 when the block asks for
// it (or OPTION 22 is on and it asks for nothing), else version 1. 0 or -1.
int createBtreeIndex(fcb* keyFile, int handle);
// A keyed read of mode 104, 105 or 107 to 110 through the key file's file number.
int readByKey(ufcb* keyUnit, int mode);
// WRITE of a new record through a keyed file number, with its keys.
int writeKeyedRecord(ufcb* unit);
// DELETE: the record's keys out of every key file of the data file.
int deleteKeys(ufcb* unit);
// REWRITE of one changed key; the new key record is in workString.
int rewriteKey(int changed, const uint8_t* oldKey, int keyLength, ufcb* keyUnit, ufcb* dataUnit);
// INDEX's bulk build: one entry (key, then record number) at a time in
// ascending order, then none to finish.
int appendSortedKey(ufcb* keyUnit, const uint8_t* entry);
// RESTORE of a keyed file: the position is forgotten.
void resetKeyPosition(ufcb* unit);

// The update marker of a file: 0, or 61 when it cannot be had in 15 seconds.
int qkLock(int handle, int callerId);
int qkUnlock(int handle);
// Stores a 32-bit number in machine order at any address.
void putInt32(void* address, int32_t value);

// btree2.h - B-tree index files of version 2, reached through the entry
// points of btree.h, and the BTREE_VERIFY list.
#pragma once

#include <cstdint>

struct fcb;
struct ufcb;

int createBtree2(fcb* keyFile, int handle);
int openBtree2(fcb* keyFile, int handle);
int readByKey2(ufcb* keyUnit, int mode);
int writeKeyedRecord2(ufcb* unit);
int deleteKeys2(ufcb* unit);
int rewriteKey2(int changed, const uint8_t* oldKey, int keyLength, ufcb* keyUnit, ufcb* dataUnit);
int appendSortedKey2(ufcb* keyUnit, const uint8_t* entry, int32_t recordNumber);
// The structural check of a key file: 0 or 4123.
int verifyBtree2File(fcb* keyFile);
void resetPosition2(ufcb* unit);

// The BTREE_VERIFY list: key files checked after every update.
void addBtreeVerifyFile(const char* name);
void removeBtreeVerifyFile(const char* name);
void refreshBtreeVerifyNames();
int isBtreeVerifyFile(const char* name);
void markBtreeVerifyOnOpen(ufcb* unit);

// isam.h - ISAM index files: a sorted area of key records and an unsorted
// overflow behind it.
#pragma once

#include <cstdint>

struct fcb;
struct ufcb;

int openIsamIndex(fcb* keyFile, int handle);
int readByKeyIsam(ufcb* keyUnit, int mode);
int writeIsamKeys(ufcb* unit);
int deleteIsamKeys(ufcb* unit);
// REWRITE of one changed key: the old key record is marked deleted and the
// new one, in workString, appended.
int rewriteIsamKey(int32_t keyRecord, const uint8_t* oldKeyRecord, int keyLength, fcb* keyFile, ufcb* unit);
void resetIsamPosition(ufcb* unit);

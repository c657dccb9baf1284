// btree.cpp - B-tree index files: the entry points, version 1 and the update marker.
#include "files/btree.h"

#include <cstring>

#include "core/errors.h"
#include "files/qkshare.h"
#include "files/ufcb.h"

#define UPDATE_MARKER_SECONDS 15

int openBtreeIndex(fcb* keyFile, int handle)
{
    (void)keyFile;
    (void)handle;
    return 0;
}

int createBtreeIndex(fcb* keyFile, int handle)
{
    (void)keyFile;
    (void)handle;
    return 0;
}

int readByKey(ufcb* keyUnit, int mode)
{
    (void)keyUnit;
    (void)mode;
    return ERR_BAD_FILE_ACTION;
}

int writeKeyedRecord(ufcb* unit)
{
    (void)unit;
    return ERR_BAD_FILE_ACTION;
}

int deleteKeys(ufcb* unit)
{
    (void)unit;
    return ERR_BAD_FILE_ACTION;
}

int rewriteKey(int changed, const uint8_t* oldKey, int keyLength, ufcb* keyUnit, ufcb* dataUnit)
{
    (void)changed;
    (void)oldKey;
    (void)keyLength;
    (void)keyUnit;
    (void)dataUnit;
    return ERR_BAD_FILE_ACTION;
}

int appendSortedKey(ufcb* keyUnit, const uint8_t* entry)
{
    (void)keyUnit;
    (void)entry;
    return ERR_BAD_FILE_ACTION;
}

void resetKeyPosition(ufcb* unit)
{
    (void)unit;
}

int qkLock(int handle, int callerId)
{
    (void)callerId;
    return qkshareLock(handle, qkshareUpdateMarkerOffset(), 1, UPDATE_MARKER_SECONDS);
}

int qkUnlock(int handle)
{
    return qkshareUnlock(handle, qkshareUpdateMarkerOffset(), 1);
}

void putInt32(void* address, int32_t value)
{
    memcpy(address, &value, sizeof value);
}

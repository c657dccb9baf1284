// btree2.cpp - B-tree index files of version 2.
#include "files/btree2.h"

#include "core/errors.h"
#include "files/ufcb.h"

int createBtree2(fcb* keyFile, int handle)
{
    (void)keyFile;
    (void)handle;
    return -1;
}

int openBtree2(fcb* keyFile, int handle)
{
    (void)keyFile;
    (void)handle;
    return 0;
}

int readByKey2(ufcb* keyUnit, int mode)
{
    (void)keyUnit;
    (void)mode;
    return ERR_BAD_FILE_ACTION;
}

int writeKeyedRecord2(ufcb* unit)
{
    (void)unit;
    return ERR_BAD_FILE_ACTION;
}

int deleteKeys2(ufcb* unit)
{
    (void)unit;
    return ERR_BAD_FILE_ACTION;
}

int rewriteKey2(int changed, const uint8_t* oldKey, int keyLength, ufcb* keyUnit, ufcb* dataUnit)
{
    (void)changed;
    (void)oldKey;
    (void)keyLength;
    (void)keyUnit;
    (void)dataUnit;
    return ERR_BAD_FILE_ACTION;
}

int appendSortedKey2(ufcb* keyUnit, const uint8_t* entry, int32_t recordNumber)
{
    (void)keyUnit;
    (void)entry;
    (void)recordNumber;
    return ERR_BAD_FILE_ACTION;
}

int verifyBtree2File(fcb* keyFile)
{
    (void)keyFile;
    return 0;
}

void resetPosition2(ufcb* unit)
{
    (void)unit;
}

void addBtreeVerifyFile(const char* name)
{
    (void)name;
}

void removeBtreeVerifyFile(const char* name)
{
    (void)name;
}

void refreshBtreeVerifyNames() {}

int isBtreeVerifyFile(const char* name)
{
    (void)name;
    return 0;
}

void markBtreeVerifyOnOpen(ufcb* unit)
{
    (void)unit;
}

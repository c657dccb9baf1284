// isam.cpp - ISAM index files.
#include "files/isam.h"

#include "core/errors.h"
#include "files/ufcb.h"

int openIsamIndex(fcb* keyFile, int handle)
{
    (void)keyFile;
    (void)handle;
    return 0;
}

int readByKeyIsam(ufcb* keyUnit, int mode)
{
    (void)keyUnit;
    (void)mode;
    return ERR_BAD_FILE_ACTION;
}

int writeIsamKeys(ufcb* unit)
{
    (void)unit;
    return ERR_BAD_FILE_ACTION;
}

int deleteIsamKeys(ufcb* unit)
{
    (void)unit;
    return ERR_BAD_FILE_ACTION;
}

int rewriteIsamKey(int32_t keyRecord, const uint8_t* oldKeyRecord, int keyLength, fcb* keyFile, ufcb* unit)
{
    (void)keyRecord;
    (void)oldKeyRecord;
    (void)keyLength;
    (void)keyFile;
    (void)unit;
    return ERR_BAD_FILE_ACTION;
}

void resetIsamPosition(ufcb* unit)
{
    (void)unit;
}

// recordio.cpp - the dispatcher's actions on the records of one file number
// and the record-lock bookkeeping of a file number.
#include "files/recordio.h"

#include "core/errors.h"
#include "files/fileio.h"
#include "files/ufcb.h"

int recordFileAction(ufcb* unit, int action, int argument)
{
    (void)unit;
    (void)action;
    (void)argument;
    return ERR_BAD_FILE_ACTION;
}

int lockRecord(ufcb* unit, int32_t record, int callerId)
{
    (void)unit;
    (void)record;
    (void)callerId;
    return 0;
}

void unlockRecord(ufcb* unit, int32_t record)
{
    (void)unit;
    (void)record;
}

void releaseRecordLocks(ufcb* unit)
{
    (void)unit;
}

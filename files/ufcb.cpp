// ufcb.cpp - the chain of open file numbers.
#include "files/ufcb.h"

#include "core/basic.h"
#include "core/utils.h"
#include "files/fileos.h"

fcb* fcbList = nullptr;

ufcb::ufcb() = default;
ufcb::~ufcb() = default;

ufcb consoleUfcb;

ufcb* findUfcb(int32_t fileNumber)
{
    for (ufcb* unit = t.tufcb; unit; unit = unit->ufnext)
        if (unit->ufnbr == fileNumber)
            return unit;
    return nullptr;
}

const char* getOpenFileName(int32_t fileNumber)
{
    if (isInternalUnitNumber(fileNumber))
        return nullptr;
    const ufcb* unit = findUfcb(fileNumber);
    if (!unit)
        return nullptr;
    return unit->uffcb && unit->uffcb->fcbName ? unit->uffcb->fcbName : "";
}

static char lastErrorName[FILEOS_MAX_PATH];

void setLastErrorFileName(const char* name)
{
    copyTextBounded(lastErrorName, name ? name : "", sizeof lastErrorName);
}

const char* lastErrorFileName()
{
    return lastErrorName;
}

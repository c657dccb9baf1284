// ufcb.cpp - the chain of open file numbers.
#include "files/ufcb.h"

#include <cstdio>
#include <cstring>

#include "core/basic.h"
#include "core/countedtext.h"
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

RowCol& unitWindowEnd(RowCol& result, const ufcb* unit)
{
    RowCol sum;
    unit->ufwinorg.add(unit->ufwinsize, sum).subtract(RowCol(1, 1), result);
    return result;
}

int flushPrintLine(ufcb* unit, int mode)
{
    (void)mode;
    if (!unit || !unit->uflinebuf)
        return 0;
    int16_t length = countedLength(unit->uflinebuf);
    int n = length;
    while (n > 0 && unit->uflinebuf[2 + n - 1] == ' ')
        n--;
    fwrite(unit->uflinebuf + 2, 1, static_cast<size_t>(maxOf(n, 0)), stdout);
    fputc('\n', stdout);
    fflush(stdout);
    if (length > 0)
        memset(unit->uflinebuf + 2, ' ', static_cast<size_t>(length));
    setCountedLength(unit->uflinebuf, 0);
    return 0;
}

// ufcb.cpp - the chain of open file numbers.
#include "files/ufcb.h"

#include "core/basic.h"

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

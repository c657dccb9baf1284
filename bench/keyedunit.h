// keyedunit.h - the file number the keyed-change benchmarks write through:
// a data file and one key file opened OUTIN keyed, shared with record
// locking or alone, its line buffer and search key sized for the record.
#pragma once

#include <cstdint>

#include "core/zvalloc.h"
#include "files/ufcb.h"

inline ufcb* keyedBenchUnit(fcb* data, fcb* keyFile, bool shared, int recordBytes)
{
    ufcb* unit = ZV_NEW ufcb();
    unit->uffcb = data;
    unit->ufkbfcb = keyFile;
    unit->uftype = UFTYPE_INTERNAL;
    unit->ufaccess = ACCESS_KEYED;
    unit->ufmode = OPEN_OUTIN;
    unit->ufshare = shared ? SHARE_SHR_OUTPUT : SHARE_NOSHR;
    unit->uflocking = unit->uflockrequested = shared ? 1 : 0;
    unit->ufreclen = recordBytes;
    unit->ufrecbytes = recordBytes + 1;
    unit->ufwait = 15;
    unit->uflinebuf = static_cast<uint8_t*>(ZV_CALLOC(1, recordBytes + 2));
    unit->ufsearchkey = static_cast<uint8_t*>(ZV_CALLOC(1, recordBytes + 2));
    data->firstIndexUser = unit;
    return unit;
}

// keyengine.cpp - a file number's position and last-key buffer in a B-tree
// key file of either version, and the error of a node write.
#include "files/keyengine.h"

#include <cstring>
#include <new>

#include "core/errors.h"
#include "core/zvalloc.h"
#include "files/fileos.h"
#include "files/ufcb.h"

int btreeWriteFailure()
{
    int error = fileOsGetError();
    return error == 0 || error == ERR_END_OF_FILE ? ERR_WRITE_INCOMPLETE : error;
}

KeyPosition* newKeyPosition()
{
    void* block = ZV_MALLOC(sizeof(KeyPosition));
    return block ? new (block) KeyPosition() : nullptr;
}

// The capacity word of a last-key buffer, machine order.
static int32_t getCapacity(const uint8_t* p)
{
    int32_t v;
    memcpy(&v, p, 4);
    return v;
}

int prepareKeyUnit(ufcb* unit, int bytes)
{
    if (unit->uflastkey) {
        int32_t capacity = getCapacity(unit->uflastkey);
        if (capacity < bytes) {
            ZV_FREE(unit->uflastkey);
            unit->uflastkey = nullptr;
        }
    }
    if (!unit->uflastkey) {
        unit->uflastkey = static_cast<uint8_t*>(ZV_CALLOC(1, static_cast<size_t>(bytes)));
        if (!unit->uflastkey)
            return ERR_OUT_OF_MEMORY;
        memcpy(unit->uflastkey, &bytes, 4);
    }
    if (!unit->ufkw) {
        unit->ufkw = newKeyPosition();
        if (!unit->ufkw)
            return ERR_OUT_OF_MEMORY;
    }
    return 0;
}

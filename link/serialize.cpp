// serialize.cpp - field serialisers: big-endian on the wire.
#include "link/serialize.h"

#include <cstdio>

#include "core/basic.h"

uint8_t** serializeInt16(uint8_t** cursor, int16_t* value, int flags)
{
    uint8_t* p = *cursor;
    if (flags & SER_WRITE) {
        uint16_t v = static_cast<uint16_t>(*value);
        p[0] = static_cast<uint8_t>(v >> 8);
        p[1] = static_cast<uint8_t>(v);
    }
    if (flags & SER_READ)
        *value = static_cast<int16_t>((p[0] << 8) | p[1]);
    *cursor = p + 2;
    return cursor;
}

void checkSerializedLength(const uint8_t* start, const uint8_t* end, int declared)
{
    int measured = static_cast<int>(end - start);
    if (measured != declared) {
        char text[100];
        snprintf(text, sizeof(text), "lengths don't match spec is %i, measured is %i", declared, measured);
        zvassert(text, "serialize", __LINE__);
    }
}

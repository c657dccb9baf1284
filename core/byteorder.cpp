// byteorder.cpp - swapping and reversing the bytes of stored numbers.
#include "core/byteorder.h"

#include "core/basic.h"

// Reverses the bytes of numbers and stores numbers most significant byte first. The put functions
// work by shifts, so their result does not depend on the machine's byte order, and calls chain
// through the returned cursor.
uint16_t swapBytes16(uint32_t v)
{
    return static_cast<uint16_t>(((v & 0xFF) << 8) | ((v >> 8) & 0xFF));
}

uint32_t swapBytes32(uint32_t v)
{
    return __builtin_bswap32(v);
}

double swappedDouble(double d)
{
    reverseBytes8(&d);
    return d;
}

void reverseBytes(void* data, int n)
{
    int length = n;
    ZV_ASSERT(length <= 16);
    uint8_t* p = static_cast<uint8_t*>(data);
    // Swaps pairs from both ends inward; the middle byte of an odd length stays.
    for (int i = 0; i < n / 2; i++) {
        uint8_t b = p[i];
        p[i] = p[n - 1 - i];
        p[n - 1 - i] = b;
    }
}

uint8_t* putByte(uint8_t* cursor, uint32_t value)
{
    *cursor = static_cast<uint8_t>(value);
    return cursor + 1;
}

uint8_t* putShortBE(uint8_t* cursor, uint32_t value)
{
    // Only the low 16 bits are stored: 0x51234 becomes 12 34.
    cursor[0] = static_cast<uint8_t>(value >> 8);
    cursor[1] = static_cast<uint8_t>(value);
    return cursor + 2;
}

uint8_t* putLongBE(uint8_t* cursor, uint32_t value)
{
    cursor[0] = static_cast<uint8_t>(value >> 24);
    cursor[1] = static_cast<uint8_t>(value >> 16);
    cursor[2] = static_cast<uint8_t>(value >> 8);
    cursor[3] = static_cast<uint8_t>(value);
    return cursor + 4;
}

uint64_t swapInt64(uint64_t value)
{
    uint64_t out = 0;
    for (int i = 0; i < 8; i++) {
        // The lowest byte leaves value first and so ends up highest in out.
        out = (out << 8) | (value & 0xFF);
        value >>= 8;
    }
    return out;
}

uint8_t* putInt64BE(uint8_t* cursor, int64_t value)
{
    // The bytes of the value, in memory order, most significant first.
    uint64_t v = static_cast<uint64_t>(value);
    // Filled backwards, because the shifts yield the lowest byte first.
    for (int i = 7; i >= 0; i--) {
        cursor[i] = static_cast<uint8_t>(v);
        v >>= 8;
    }
    return cursor + 8;
}

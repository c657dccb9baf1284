// byteorder.cpp - swapping and reversing the bytes of stored numbers.
#include "core/byteorder.h"

#include "core/basic.h"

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
    for (int i = 0; i < n / 2; i++) {
        uint8_t b = p[i];
        p[i] = p[n - 1 - i];
        p[n - 1 - i] = b;
    }
}

// byteorder.h - swapping and reversing the bytes of stored numbers.
#pragma once

#include <cstdint>

uint16_t swapBytes16(uint32_t v);
uint32_t swapBytes32(uint32_t v);
double swappedDouble(double d);
void reverseBytes(void* data, int n);
inline void reverseBytes2(void* data) { reverseBytes(data, 2); }
inline void reverseBytes4(void* data) { reverseBytes(data, 4); }
inline void reverseBytes8(void* data) { reverseBytes(data, 8); }

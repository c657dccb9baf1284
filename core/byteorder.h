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

// Unaligned big-endian stores: each writes at the cursor, most significant
// byte first, and answers the cursor just after what it wrote.
uint8_t* putByte(uint8_t* cursor, uint32_t value);
uint8_t* putShortBE(uint8_t* cursor, uint32_t value);
uint8_t* putLongBE(uint8_t* cursor, uint32_t value);
uint8_t* putInt64BE(uint8_t* cursor, int64_t value);
// The eight bytes of a 64-bit value in reverse order.
uint64_t swapInt64(uint64_t value);

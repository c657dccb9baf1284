// qkshare.h - sharing between workstations: byte locks in each file's lock
// space beyond its data, and probes of ranges of that space.
#pragma once

#include <cstdint>

// Locks a range of a file for its handle, trying once a second for the
// given seconds (0: one pass): 0, or 61 when the lock is not obtained.
int qkshareLock(int handle, int64_t offset, int64_t length, int seconds);
// 0, or 61.
int qkshareUnlock(int handle, int64_t offset, int64_t length);
// Probes count units of unitSize bytes from base + first x unitSize: 0 when
// no byte of them is held by anyone, else 1 with lockMarks[unit] set to 1
// for every unit that is held (lockMarks has room for first + count marks).
int qkCheckForLockedRegions(int handle, int64_t base, int32_t first, int32_t count, int32_t unitSize,
                            char* lockMarks);
// The number of held units among count units of unitSize bytes from base;
// marks (count bytes, or none) receive 1 for each held unit.
int qkCountLockedRegions(int handle, int64_t base, int32_t count, int32_t unitSize, char* marks);

// qkshare.cpp - sharing between workstations: byte locks and probes of the
// lock space.
#include "files/qkshare.h"

#include <cstring>

#include "core/errors.h"
#include "core/zvalloc.h"
#include "files/qkname.h"

int qkshareLock(int handle, int64_t offset, int64_t length, int seconds)
{
    return qkLockBytes(handle, offset, length, seconds, 1, 0) == 0 ? 0 : ERR_RECORD_LOCKED;
}

int qkshareUnlock(int handle, int64_t offset, int64_t length)
{
    return qkUnlockBytes(handle, offset, length) == 0 ? 0 : ERR_RECORD_LOCKED;
}

int qkCheckForLockedRegions(int handle, int64_t base, int32_t first, int32_t count, int32_t unitSize,
                            char* lockMarks)
{
    if (count <= 0)
        return 0;
    int64_t offset = base + static_cast<int64_t>(first) * unitSize;
    int64_t length = static_cast<int64_t>(count) * unitSize;
    if (qkshareLock(handle, offset, length, 0) == 0) {
        qkshareUnlock(handle, offset, length);
        return 0;
    }
    if (count == 1) {
        lockMarks[first] = 1;
        return 1;
    }
    // Halve the range until each held unit stands alone.
    int32_t half = count / 2;
    qkCheckForLockedRegions(handle, base, first, half, unitSize, lockMarks);
    qkCheckForLockedRegions(handle, base, first + half, count - half, unitSize, lockMarks);
    return 1;
}

int qkCountLockedRegions(int handle, int64_t base, int32_t count, int32_t unitSize, char* marks)
{
    char* own = nullptr;
    if (!marks) {
        own = static_cast<char*>(ZV_MALLOC(count > 0 ? count : 1));
        if (!own)
            return 0;
        marks = own;
    }
    memset(marks, 0, count > 0 ? count : 0);
    qkCheckForLockedRegions(handle, base, 0, count, unitSize, marks);
    int held = 0;
    for (int32_t i = 0; i < count; i++)
        held += marks[i] != 0;
    ZV_FREE(own);
    return held;
}

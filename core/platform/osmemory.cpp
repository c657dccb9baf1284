// osmemory.cpp - the memory status of the system.
#include <sys/sysinfo.h>

#include "core/platform/platform.h"

int64_t osAvailableMemory()
{
    struct sysinfo info;
    if (sysinfo(&info) != 0)
        return 0;
    return (static_cast<int64_t>(info.freeram) + static_cast<int64_t>(info.freeswap)) * info.mem_unit;
}

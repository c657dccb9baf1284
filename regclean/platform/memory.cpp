// memory.cpp - the process's heap: glibc's settings for it and the large
// pages of its fresh part (see memory.h).
#include "regclean/platform/memory.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr size_t MEGABYTE = size_t{1} << 20;
// The system's large page; the heap's part advised for them begins at one.
constexpr uintptr_t LARGE_PAGE = 2 * MEGABYTE;
// Blocks up to this size come from the heap (glibc's largest setting),
// and so stay in it when freed.
constexpr int HEAP_BLOCKS_UP_TO = 32 * MEGABYTE;
// The heap's top is handed back only beyond this much free.
constexpr int TRIM_BEYOND = 256 * MEGABYTE;
// Each growth of the heap reserves this much address space beyond the
// request: room for the rows of tens of thousands of data sources in the
// part advised for large pages. Only pages touched take memory.
constexpr int RESERVE = 64 * MEGABYTE;

}   // namespace

void prepareHeap()
{
    static bool prepared = false;
    if (prepared)
        return;
    prepared = true;
    mallopt(M_MMAP_THRESHOLD, HEAP_BLOCKS_UP_TO);
    mallopt(M_TRIM_THRESHOLD, TRIM_BEYOND);
    mallopt(M_TOP_PAD, RESERVE);
    // The heap's free top, where the next blocks come from, and a block it
    // cannot hold, which makes the heap grow by the reserve; the block's
    // memory stays in the top when freed.
    auto* before = static_cast<char*>(sbrk(0));
    size_t top = mallinfo2().keepcost;
    void* volatile block = malloc(top + LARGE_PAGE);
    free(block);
    auto* after = static_cast<char*>(sbrk(0));
    auto start = (reinterpret_cast<uintptr_t>(before) - top + LARGE_PAGE - 1) & ~(LARGE_PAGE - 1);
    auto end = reinterpret_cast<uintptr_t>(after);
    // Without large pages (or under an allocator of its own, which leaves
    // the break alone) the pages come one by one.
    if (before != reinterpret_cast<char*>(-1) && after > before && end > start + LARGE_PAGE)
        madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

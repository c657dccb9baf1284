// zvalloc.cpp - tracking allocator over malloc.
//
// Block layout (each allocation):
//   offset 0   BlockHeader (48 bytes: magic, line, size, file, prev, next)
//   offset 48  the caller's bytes (size)
//   then       GUARD_SIZE guard bytes of GUARD_BYTE
// A release checks that the block is live (so a pointer freed twice, or one
// never given out, is caught without reading memory that is not ours) and
// the guard bytes (written past its end) before it gives the block back.
#include "core/zvalloc.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <mutex>
#include <unordered_set>

#include "core/logger.h"
#include "core/platform/platform.h"

namespace {

constexpr uint32_t LIVE_MAGIC = 0x5A56414C;   // "ZVAL"
constexpr size_t GUARD_SIZE = 16;
constexpr uint8_t GUARD_BYTE = 0xFD;

// The fields take 40 bytes; alignas(16) pads the structure to 48, so the caller's bytes right
// after it start on a 16-byte boundary whenever malloc's block does.
struct alignas(16) BlockHeader {
    uint32_t magic;
    int32_t line;
    size_t size;
    const char* file;
    BlockHeader* prev;
    BlockHeader* next;
};

std::mutex& allocatorMutex()
{
    static std::mutex* m = new std::mutex;   // never destroyed: used by exit handlers
    return *m;
}

// The list, the set and liveCount describe the same blocks and change together under
// allocatorMutex. The set answers whether an address is live; the list is what the leak report
// walks.
BlockHeader* liveBlocks = nullptr;
std::unordered_set<const BlockHeader*>& liveSet()
{
    static auto* set = new std::unordered_set<const BlockHeader*>;   // never destroyed: used by exit handlers
    return *set;
}
size_t liveCount = 0;
ZvAllocatorErrorCallback errorCallback = nullptr;
bool leakReportAtExit = false;
std::atomic<const char*> failingSource{nullptr};
thread_local const char* recordedFile = nullptr;
thread_local int recordedLine = 0;

// Callers must not hold allocatorMutex here: it is not recursive, and the callback may use the
// allocator. If the callback returns, abort still ends the process.
[[noreturn]] void allocatorError(const char* what, const char* file, int line)
{
    logMessage(0, "Electric Fence: %s (%s line %d)", what, file ? file : "?", line);
    if (errorCallback)
        errorCallback();
    abort();
}

void link(BlockHeader* h)
{
    std::lock_guard<std::mutex> lock(allocatorMutex());
    h->prev = nullptr;
    h->next = liveBlocks;
    if (liveBlocks)
        liveBlocks->prev = h;
    liveBlocks = h;
    liveSet().insert(h);
    liveCount++;
}

// Needs a header that is in the list, since its neighbours are patched through its own prev and
// next; a null prev means it is the head.
void unlink(BlockHeader* h)
{
    std::lock_guard<std::mutex> lock(allocatorMutex());
    if (h->prev)
        h->prev->next = h->next;
    else
        liveBlocks = h->next;
    if (h->next)
        h->next->prev = h->prev;
    liveSet().erase(h);
    liveCount--;
}

// Turns a caller's pointer into its header, or does not return. The header address is only
// computed and looked up at first; it is read once the set has confirmed it.
BlockHeader* checkedHeader(void* block, const char* file, int line)
{
    BlockHeader* h = reinterpret_cast<BlockHeader*>(static_cast<char*>(block) - sizeof(BlockHeader));
    bool live;
    {
        std::lock_guard<std::mutex> lock(allocatorMutex());
        live = liveSet().count(h) != 0;
    }
    if (!live)
        allocatorError("release of a block that is not allocated (released twice, or never given out)", file, line);
    if (h->magic != LIVE_MAGIC)
        allocatorError("block header overwritten", file, line);
    // The guard's place comes from the stored size, so the magic is checked first. For size 10 the
    // guard is bytes 10 to 25, unaligned, so even a write to byte 10 is noticed. The error names
    // where the block was allocated, not where it is released.
    const uint8_t* guard = static_cast<uint8_t*>(block) + h->size;
    for (size_t i = 0; i < GUARD_SIZE; i++)
        if (guard[i] != GUARD_BYTE)
            allocatorError("block written past its end", h->file, h->line);
    return h;
}

// Fills in the header and guard before link, because once linked the block can be read by a leak
// report on another thread. The file pointer is kept, not copied, so it must outlive the block, as
// __FILE__ does.
void* track(BlockHeader* h, size_t size, const char* file, int line)
{
    h->magic = LIVE_MAGIC;
    h->line = line;
    h->size = size;
    h->file = file;
    char* user = reinterpret_cast<char*>(h + 1);
    memset(user + size, GUARD_BYTE, GUARD_SIZE);
    link(h);
    return user;
}

}  // namespace

// Only the pointer is stored, so the text must stay valid until another call replaces it.
void zvFailAllocationsFrom(const char* sourceFileSuffix)
{
    failingSource = sourceFileSuffix;
}

static bool allocationFails(const char* file)
{
    const char* suffix = failingSource;
    if (!suffix || !file)
        return false;
    size_t n = strlen(file), m = strlen(suffix);
    // The length test keeps the start of the comparison inside the name: for "src/core/a.cpp" (14)
    // and "a.cpp" (5) it compares from offset 9.
    return n >= m && strcmp(file + n - m, suffix) == 0;
}

void* zvAllocate(size_t size, const char* file, int line)
{
    if (allocationFails(file))
        return nullptr;
    auto* h = static_cast<BlockHeader*>(malloc(sizeof(BlockHeader) + size + GUARD_SIZE));
    if (!h)
        return nullptr;
    return track(h, size, file, line);
}

void* zvAllocateZero(size_t count, size_t size, const char* file, int line)
{
    // Keeps count * size plus header and guard from wrapping round to a small allocation; the test
    // for size 0 avoids dividing by zero.
    if (size != 0 && count > (SIZE_MAX - sizeof(BlockHeader) - GUARD_SIZE) / size)
        return nullptr;
    void* block = zvAllocate(count * size, file, line);
    if (block)
        memset(block, 0, count * size);
    return block;
}

void* zvReallocate(void* block, size_t size, const char* file, int line)
{
    if (!block)
        return zvAllocate(size, file, line);
    BlockHeader* old = checkedHeader(block, file, line);
    // Taken out before realloc, which may move the block and would leave the neighbours and the
    // set holding a stale address. The block is unlisted until track or the failure path links it
    // again.
    unlink(old);
    old->magic = 0;
    auto* h = static_cast<BlockHeader*>(realloc(old, sizeof(BlockHeader) + size + GUARD_SIZE));
    if (!h) {
        // The old block stays valid and owned by the caller.
        old->magic = LIVE_MAGIC;
        link(old);
        return nullptr;
    }
    return track(h, size, file, line);
}

char* zvDuplicateString(const char* text, const char* file, int line)
{
    size_t n = strlen(text) + 1;
    char* copy = static_cast<char*>(zvAllocate(n, file, line));
    if (copy)
        memcpy(copy, text, n);
    return copy;
}

void zvFree(void* block, const char* file, int line)
{
    if (!block)
        return;
    BlockHeader* h = checkedHeader(block, file, line);
    // Must come before free: once freed, the address may be handed to another thread, and a late
    // unlink would erase that new block's entry.
    unlink(h);
    h->magic = 0;
    free(h);
}

void zvRecordLocation(const char* file, int line)
{
    recordedFile = file;
    recordedLine = line;
}

size_t zvAllocatedBlockCount()
{
    std::lock_guard<std::mutex> lock(allocatorMutex());
    return liveCount;
}

void setAllocatorErrorCallback(ZvAllocatorErrorCallback callback)
{
    errorCallback = callback;
}

void writeLeakReport()
{
    int fd = osOpenFile("zv-electric-fence-leaks.txt", OS_ACCESS_WRITE, OFW_REPLACE);
    FILE* f = fd < 0 ? nullptr : fdopen(fd, "w");
    if (!f) {
        // fdopen failed, so the descriptor is still ours to close; on success fclose closes it.
        if (fd >= 0)
            osCloseFile(fd);
        return;
    }
    std::lock_guard<std::mutex> lock(allocatorMutex());
    fprintf(f, "%zu blocks never freed\n", liveCount);
    for (BlockHeader* h = liveBlocks; h; h = h->next)
        fprintf(f, "%s line %d: %zu bytes\n", h->file, h->line, h->size);
    fclose(f);
}

static void leakReportAtExitHandler()
{
    // The flag is read at exit, so enabling the report works at any time before then.
    if (leakReportAtExit)
        writeLeakReport();
}

// Registered before any static object is built, so it runs after the last
// static destructor and sees only what was really never freed.
__attribute__((constructor(101))) static void registerLeakReport()
{
    atexit(leakReportAtExitHandler);
}

void enableLeakReportAtExit()
{
    leakReportAtExit = true;
}

// Turns zvAllocate's null into std::bad_alloc, as callers of a throwing new expect.
void* operator new(size_t size, ZvSourcePosition where)
{
    void* block = zvAllocate(size, where.file, where.line);
    if (!block)
        throw std::bad_alloc();
    return block;
}

void* operator new[](size_t size, ZvSourcePosition where)
{
    return operator new(size, where);
}

// The language calls this form by itself only when a constructor throws inside the matching new
// expression; ordinary deletion goes through zvDeleteObject.
void operator delete(void* block, ZvSourcePosition where)
{
    zvFree(block, where.file, where.line);
}

void operator delete[](void* block, ZvSourcePosition where)
{
    zvFree(block, where.file, where.line);
}

// threads.h - worker-thread slots and the interpreter mutex.
#pragma once

#include <cstdint>
#include <mutex>

#include "core/platform/platform.h"

#define THREAD_SLOTS 10

struct ThreadSlot {
    uint32_t threadId;          // 0 marks a free slot
    OsSemaphore* semaphore;     // created on the slot's first use, kept for the process's life
};

extern ThreadSlot threadTable[THREAD_SLOTS];

// Starts a worker in a free slot; its id, or -1 with error 9000. At most
// ten workers hold slots at once. Only the main thread writes the table.
int64_t startThread(OsThreadFunction function, void* parameter);
// Gives a slot back to the table, with its semaphore, for the next worker:
// called by the main thread once the worker that held it has ended, so a
// slot that another worker took meanwhile is never given back.
void releaseThreadSlot(uint32_t threadId);
int findThreadSlot(uint32_t threadId);
int waitForThreadSignal();
int signalThread(uint32_t threadId);
[[noreturn]] void exitThread();

// The interpreter's one lock; re-entrant for its owner.
class zvMutex {
public:
    zvMutex() = default;
    virtual ~zvMutex() = default;
    void lock() { section.lock(); }
    void unlock() { section.unlock(); }

private:
    std::recursive_mutex section;
};

extern zvMutex interpreterMutex;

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

// Starts a worker in a free slot; its id, or -1 with error 9000. A slot is
// never given back, not even when its worker ends: only the main thread
// writes the table, and a process starts at most ten workers in its life.
int64_t startThread(OsThreadFunction function, void* parameter);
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

// threads.cpp - worker-thread slots and the interpreter mutex.
#include "core/threads.h"

#include "core/errors.h"
#include "core/platform/platform.h"

ThreadSlot threadTable[THREAD_SLOTS];
zvMutex interpreterMutex;

int findThreadSlot(uint32_t threadId)
{
    for (int i = 0; i < THREAD_SLOTS; i++)
        if (threadTable[i].threadId == threadId)
            return i;
    setRuntimeError(ERR_OUT_OF_MEMORY);
    return -1;
}

// The slot is taken and filled before the thread runs, so a worker that
// waits at once finds its semaphore, and no thread is started without one.
int64_t startThread(OsThreadFunction function, void* parameter)
{
    int slot = findThreadSlot(0);
    if (slot < 0)
        return -1;
    ThreadSlot& entry = threadTable[slot];
    if (!entry.semaphore) {
        entry.semaphore = osCreateSemaphore();
        if (!entry.semaphore) {
            setRuntimeError(ERR_OUT_OF_MEMORY);
            return -1;
        }
    }
    uint32_t id = osReserveThreadId();
    entry.threadId = id;
    if (!osCreateThread(id, function, parameter)) {
        entry.threadId = 0;
        setRuntimeError(ERR_OUT_OF_MEMORY);
        return -1;
    }
    return id;
}

void releaseThreadSlot(uint32_t threadId)
{
    if (threadId == 0)
        return;
    for (ThreadSlot& entry : threadTable)
        if (entry.threadId == threadId)
            entry.threadId = 0;
}

int waitForThreadSignal()
{
    uint32_t self = osCurrentThreadId();
    for (ThreadSlot& entry : threadTable)
        if (entry.threadId == self)
            return osWaitSemaphore(entry.semaphore) ? 0 : -1;
    return -1;
}

int signalThread(uint32_t threadId)
{
    if (threadId == 0)
        return -1;
    for (ThreadSlot& entry : threadTable)
        if (entry.threadId == threadId)
            return osReleaseSemaphore(entry.semaphore) ? 0 : -1;
    return -1;
}

void exitThread()
{
    osExitThread();
}

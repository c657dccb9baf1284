// osthread.cpp - threads, semaphores and sleeps on Linux.
#include <atomic>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <pthread.h>

#include "core/platform/platform.h"

// The mutex guards count, which stays 0 or 1 because osReleaseSemaphore refuses to raise it
// further.
class OsSemaphore {
public:
    std::mutex mutex;
    std::condition_variable signalled;
    int count = 0;
};

namespace {

std::atomic<uint32_t> nextThreadId{2};   // 1 is the thread that started the process
// Zero means this thread has no id yet.
thread_local uint32_t currentThreadId = 0;

struct ThreadStart {
    uint32_t id;
    OsThreadFunction function;
    void* parameter;
};

// The start record is copied and freed before the function runs, because the function may leave
// through osExitThread and never return here. The id is set first as well, so osCurrentThreadId
// gives the reserved one.
void* threadTrampoline(void* arg)
{
    ThreadStart start = *static_cast<ThreadStart*>(arg);
    delete static_cast<ThreadStart*>(arg);
    currentThreadId = start.id;
    start.function(start.parameter);
    return nullptr;
}

}  // namespace

uint32_t osCurrentThreadId()
{
    // A thread not started through osCreateThread draws its id the first time it asks.
    if (currentThreadId == 0)
        currentThreadId = nextThreadId.fetch_add(1);
    return currentThreadId;
}

// The main thread asks first (static initialisation), so it keeps id 1.
__attribute__((constructor)) static void claimMainThreadId()
{
    if (currentThreadId == 0)
        currentThreadId = 1;
}

uint32_t osReserveThreadId()
{
    return nextThreadId.fetch_add(1);
}

bool osCreateThread(uint32_t id, OsThreadFunction function, void* parameter)
{
    auto* start = new ThreadStart{id, function, parameter};
    pthread_t thread;
    if (pthread_create(&thread, nullptr, threadTrampoline, start) != 0) {
        // The trampoline never ran, so the record is still owned here.
        delete start;
        return false;
    }
    // Nobody joins these threads; detached, they release their resources when they end.
    pthread_detach(thread);
    return true;
}

void osExitThread()
{
    pthread_exit(nullptr);
}

OsSemaphore* osCreateSemaphore()
{
    return new OsSemaphore;
}

bool osWaitSemaphore(OsSemaphore* semaphore)
{
    std::unique_lock<std::mutex> lock(semaphore->mutex);
    // The condition lets a release made before the wait pass at once, and sends a spurious wake-up
    // back to waiting.
    semaphore->signalled.wait(lock, [semaphore] { return semaphore->count > 0; });
    semaphore->count--;
    return true;
}

bool osReleaseSemaphore(OsSemaphore* semaphore)
{
    std::lock_guard<std::mutex> lock(semaphore->mutex);
    if (semaphore->count >= 1)
        return false;
    semaphore->count++;
    semaphore->signalled.notify_one();
    return true;
}

void osSleepMilliseconds(int32_t milliseconds)
{
    if (milliseconds <= 0)
        return;
    // 1500 becomes 1 second and 500000000 nanoseconds. An interrupted nanosleep writes the time
    // left back into delay, so the loop sleeps only the remainder.
    struct timespec delay = {milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    // Not alertable: a signal does not cut the sleep short.
    while (nanosleep(&delay, &delay) != 0) {
    }
}

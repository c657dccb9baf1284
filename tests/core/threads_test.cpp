// Worker-thread slots, their semaphores, and the interpreter mutex.
//
// Slots are never freed in a process's life, so every test that starts
// threads runs in a child process of its own.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <unistd.h>

#include "core/errors.h"
#include "core/threads.h"
#include "files/fileos.h"

namespace {

std::atomic<int> handled{0};
std::atomic<bool> pending{false};

void worker(void*)
{
    for (;;) {
        if (waitForThreadSignal() != 0)
            return;
        handled++;
        pending = false;
    }
}

void idleWorker(void*) {}

#define CHILD_CHECK(cond) \
    do {                  \
        if (!(cond))      \
            _exit(__LINE__ % 250 + 1); \
    } while (0)

}  // namespace

TEST(ThreadSlots, TenStartsThenRefused)
{
    EXPECT_EXIT(
        {
            for (int i = 0; i < THREAD_SLOTS; i++)
                CHILD_CHECK(startThread(idleWorker, nullptr) > 0);
            usleep(20000);   // all ten have ended: their slots still count
            CHILD_CHECK(startThread(idleWorker, nullptr) == -1);
            CHILD_CHECK(fileOsGetError() == ERR_OUT_OF_MEMORY);
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ThreadSlots, SignalHandsOverOneCallAtATime)
{
    EXPECT_EXIT(
        {
            int64_t id = startThread(worker, nullptr);
            CHILD_CHECK(id > 0);
            int slot = findThreadSlot(static_cast<uint32_t>(id));
            CHILD_CHECK(slot >= 0);
            OsSemaphore* semaphore = threadTable[slot].semaphore;
            CHILD_CHECK(semaphore);
            for (int round = 1; round <= 3; round++) {
                pending = true;
                CHILD_CHECK(signalThread(static_cast<uint32_t>(id)) == 0);
                while (pending)
                    usleep(1000);
                CHILD_CHECK(handled == round);
            }
            CHILD_CHECK(threadTable[slot].semaphore == semaphore);   // created once, kept
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ThreadSlots, SecondSignalBeforeTheWaitIsLost)
{
    EXPECT_EXIT(
        {
            // A worker that never waits: its semaphore fills at the first signal.
            int64_t id = startThread([](void*) { pause(); }, nullptr);
            CHILD_CHECK(id > 0);
            CHILD_CHECK(signalThread(static_cast<uint32_t>(id)) == 0);
            CHILD_CHECK(signalThread(static_cast<uint32_t>(id)) == -1);
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ThreadSlots, UnknownThreadsAndTheMainThread)
{
    EXPECT_EQ(signalThread(123456), -1);
    EXPECT_EQ(signalThread(0), -1);
    EXPECT_EQ(waitForThreadSignal(), -1);   // the main thread has no slot: returns at once
    EXPECT_EQ(findThreadSlot(123456), -1);
}

TEST(InterpreterMutex, ReentrantForItsOwnerExclusiveForOthers)
{
    interpreterMutex.lock();
    interpreterMutex.lock();
    std::atomic<bool> entered{false};
    std::thread other([&] {
        interpreterMutex.lock();
        entered = true;
        interpreterMutex.unlock();
    });
    usleep(20000);
    EXPECT_FALSE(entered);
    interpreterMutex.unlock();
    usleep(20000);
    EXPECT_FALSE(entered);   // still held once
    interpreterMutex.unlock();
    other.join();
    EXPECT_TRUE(entered);
}

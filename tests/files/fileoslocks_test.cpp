// Byte-range locks of the operating-system file layer: between two handles
// of one process, between two processes, overlaps through one handle,
// unlocks, and the locks a close gives up.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/errors.h"
#include "core/process.h"
#include "files/fileos.h"
#include "support/testsupport.h"

namespace {

const uint64_t HIGH = 0xFE000000ULL;

class FileOsLocks : public ::testing::Test {
protected:
    void SetUp() override
    {
        name = dir.file("data");
        writeFile(name, std::string(64, 'd'));
        a = fileOsOpen(name.c_str(), 2, OFW_EXISTING);
        b = fileOsOpen(name.c_str(), 2, OFW_EXISTING);
        ASSERT_GE(a, FILEOS_FIRST_HANDLE);
        ASSERT_GE(b, FILEOS_FIRST_HANDLE);
    }
    void TearDown() override
    {
        fileOsClose(a);
        fileOsClose(b);
    }
    // Locks once, without waiting; answers 0 or the error number.
    int tryLock(int handle, uint64_t offset, uint64_t length)
    {
        return fileOsLock(handle, offset, length, 0, 1) == 0 ? 0 : fileOsGetError();
    }

    TempDir dir;
    std::string name;
    int a = -1, b = -1;
};

TEST_F(FileOsLocks, TwoHandlesOfOneProcessConflict)
{
    ASSERT_EQ(tryLock(a, 100, 10), 0);
    setLastOsError(0);
    int64_t passes = fileOsLockPasses;
    EXPECT_EQ(tryLock(b, 105, 1), 4320);
    EXPECT_EQ(getLastOsError(), 33);
    EXPECT_EQ(fileOsLockPasses - passes, 1);   // seconds 0: one pass
    // Ranges are half-open: the bytes on either side are free.
    EXPECT_EQ(tryLock(b, 110, 10), 0);
    EXPECT_EQ(tryLock(b, 90, 10), 0);
    EXPECT_EQ(fileOsUnlock(a, 100, 10), 0);
    EXPECT_EQ(tryLock(b, 100, 10), 0);
    EXPECT_EQ(tryLock(a, 100, 1), 4320);
}

TEST_F(FileOsLocks, AnOverlapThroughTheSameHandleFailsAtOnce)
{
    ASSERT_EQ(tryLock(a, HIGH, 16), 0);
    int64_t passes = fileOsLockPasses;
    const struct { uint64_t offset, length; int result; } cases[] = {
        {HIGH, 1, 4205}, {HIGH + 15, 100, 4205}, {HIGH - 1, 2, 4205}, {0, UINT64_MAX, 4205},
        {HIGH + 16, 1, 0}, {HIGH - 1, 1, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fileOsLock(a, c.offset, c.length, 5, 100) == 0 ? 0 : fileOsGetError(), c.result) << c.offset;
    EXPECT_EQ(fileOsLockPasses - passes, 2);   // only the two that locked made a pass
    // Locks far beyond the data, and beyond 4 GB, exclude the other handle.
    EXPECT_EQ(tryLock(b, HIGH + 8, 1), 4320);
    EXPECT_EQ(tryLock(a, 1ULL << 40, 1), 0);
    EXPECT_EQ(tryLock(b, 1ULL << 40, 1), 4320);
}

TEST_F(FileOsLocks, UnlockOnlyWhatThisLayerLocked)
{
    EXPECT_EQ(fileOsUnlock(a, 0, 1), -1);
    EXPECT_EQ(fileOsGetError(), 4276);
    ASSERT_EQ(tryLock(a, 10, 5), 0);
    EXPECT_EQ(fileOsUnlock(b, 10, 5), -1);   // b's list is its own
    EXPECT_EQ(fileOsGetError(), 4276);
    EXPECT_EQ(fileOsUnlock(a, 10, 5), 0);
    EXPECT_EQ(fileOsUnlock(a, 10, 5), -1);
    EXPECT_EQ(fileOsGetError(), 4276);
}

TEST_F(FileOsLocks, CloseGivesUpEveryLockOfItsHandle)
{
    ASSERT_EQ(tryLock(a, 0, 1), 0);
    ASSERT_EQ(tryLock(a, 5, 1), 0);
    ASSERT_EQ(tryLock(a, HIGH, 1), 0);
    ASSERT_EQ(fileOsClose(a), 0);
    a = -1;
    EXPECT_EQ(tryLock(b, 0, 1), 0);
    EXPECT_EQ(tryLock(b, 5, 1), 0);
    EXPECT_EQ(tryLock(b, HIGH, 1), 0);
}

TEST_F(FileOsLocks, AReadOnlyHandleLocksAgainstTheOthers)
{
    int reader = fileOsOpen(name.c_str(), 0, OFW_EXISTING);
    ASSERT_GE(reader, FILEOS_FIRST_HANDLE);
    EXPECT_EQ(tryLock(reader, 0, 4), 0);
    EXPECT_EQ(tryLock(a, 2, 1), 4320);
    EXPECT_EQ(fileOsClose(reader), 0);
    EXPECT_EQ(tryLock(a, 2, 1), 0);
}

// A child process that locks a range of the file and holds it until it is
// told to go (a byte on its pipe) or, with holdMicroseconds, for that long.
struct LockHolder {
    pid_t pid = -1;
    int toChild[2], fromChild[2];

    bool start(const std::string& name, uint64_t offset, uint64_t length, int holdMicroseconds = 0)
    {
        if (pipe(toChild) != 0 || pipe(fromChild) != 0)
            return false;
        pid = fork();
        if (pid == 0) {
            int handle = fileOsOpen(name.c_str(), 2, OFW_EXISTING);
            char ready = handle >= 0 && fileOsLock(handle, offset, length, 0, 1) == 0 ? 'L' : 'F';
            if (write(fromChild[1], &ready, 1) != 1)
                _exit(3);
            if (holdMicroseconds) {
                usleep(static_cast<useconds_t>(holdMicroseconds));
            } else {
                char go;
                if (read(toChild[0], &go, 1) != 1)
                    _exit(4);
            }
            _exit(fileOsClose(handle) == 0 ? 0 : 5);
        }
        char ready = 0;
        return pid > 0 && read(fromChild[0], &ready, 1) == 1 && ready == 'L';
    }
    int finish()
    {
        char go = 'g';
        if (write(toChild[1], &go, 1) != 1)
            return -1;
        int status = 0;
        waitpid(pid, &status, 0);
        for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]})
            close(fd);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST_F(FileOsLocks, ARangeAnotherProcessHoldsFailsAfterAllPasses)
{
    LockHolder child;
    ASSERT_TRUE(child.start(name, HIGH, 4));
    setLastOsError(0);
    int64_t passes = fileOsLockPasses;
    EXPECT_EQ(fileOsLock(a, HIGH + 2, 1, 2, 10), -1);
    EXPECT_EQ(fileOsLockPasses - passes, 21);
    EXPECT_EQ(fileOsGetError(), 4320);
    EXPECT_EQ(getLastOsError(), 33);
    EXPECT_EQ(tryLock(a, HIGH + 4, 1), 0);   // the byte after the child's range
    EXPECT_EQ(child.finish(), 0);
    // The child is gone, and its locks with it.
    EXPECT_EQ(tryLock(a, HIGH, 2), 0);
}

TEST_F(FileOsLocks, ARangeGivenUpDuringTheWaitIsTaken)
{
    LockHolder child;
    ASSERT_TRUE(child.start(name, 0, 8, 300000));
    int64_t passes = fileOsLockPasses;
    EXPECT_EQ(fileOsLock(a, 0, 8, 30, 1), 0);
    EXPECT_LT(fileOsLockPasses - passes, 31);
    EXPECT_EQ(child.finish(), 0);
}

// The waits of a lock end by the system's wake-up of the thread: once the
// lock has failed, nothing of that wake-up is left to cut short the
// thread's later system calls.
TEST_F(FileOsLocks, AWaitThatRanOutLeavesNoWakeUpBehind)
{
    LockHolder child;
    ASSERT_TRUE(child.start(name, HIGH, 4));
    EXPECT_EQ(fileOsLock(a, HIGH, 1, 1, 20), -1);
    EXPECT_EQ(fileOsGetError(), 4320);
    timespec pause{0, 50000000};
    EXPECT_EQ(nanosleep(&pause, nullptr), 0);
    EXPECT_EQ(child.finish(), 0);
    EXPECT_EQ(tryLock(a, HIGH, 1), 0);
}

// A wait that ends by the hand-over leaves no wake-up behind either, though
// its time had not run out: the sleep after it is not cut short when that
// time comes.
TEST_F(FileOsLocks, AWaitEndedByTheHandOverLeavesNoWakeUpBehind)
{
    LockHolder child;
    ASSERT_TRUE(child.start(name, HIGH, 4, 20000));
    EXPECT_EQ(fileOsLock(a, HIGH, 1, 5, 1), 0);
    timespec pause{0, 50000000};
    EXPECT_EQ(nanosleep(&pause, nullptr), 0);
    EXPECT_EQ(fileOsUnlock(a, HIGH, 1), 0);
    EXPECT_EQ(child.finish(), 0);
}

// A process forked after its parent has waited for a lock times its own
// waits: the wait runs out instead of lasting as long as the holder.
TEST_F(FileOsLocks, AChildForkedAfterAWaitTimesItsOwnWaits)
{
    LockHolder holder;
    ASSERT_TRUE(holder.start(name, HIGH, 4));
    ASSERT_EQ(fileOsLock(a, HIGH, 1, 0, 10), -1);   // one pass: no wait
    ASSERT_EQ(fileOsLock(a, HIGH, 1, 1, 10), -1);   // waits, and runs out
    pid_t pid = fork();
    if (pid == 0) {
        alarm(20);   // a wait that never ends ends the child here
        int handle = fileOsOpen(name.c_str(), 2, OFW_EXISTING);
        bool ranOut = handle >= 0 && fileOsLock(handle, HIGH, 1, 1, 10) == -1 && fileOsGetError() == 4320;
        _exit(ranOut ? 0 : 1);
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status)) << "the child's wait did not end (signal " << WTERMSIG(status) << ")";
    if (WIFEXITED(status)) {
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    EXPECT_EQ(holder.finish(), 0);
}

// Brief locks (an update marker's) go through a second open of the file;
// they exclude every other open as held locks do, and giving one back
// leaves every other lock of the handle, brief or held, in place.
TEST_F(FileOsLocks, ABriefLockExcludesTheOthersAndGoesAlone)
{
    ASSERT_EQ(tryLock(a, 10, 5), 0);
    ASSERT_EQ(fileOsLockBrief(a, HIGH, 1, 0, 1), 0);
    ASSERT_EQ(fileOsLockBrief(a, HIGH + 5, 1, 0, 1), 0);
    EXPECT_EQ(tryLock(b, HIGH, 1), 4320);
    EXPECT_EQ(fileOsLockBrief(b, HIGH + 5, 1, 0, 1) == 0 ? 0 : fileOsGetError(), 4320);
    EXPECT_EQ(tryLock(b, 12, 1), 4320);
    // An overlap with an own lock of either kind fails at once.
    EXPECT_EQ(tryLock(a, HIGH, 1), 4205);
    EXPECT_EQ(fileOsLockBrief(a, 14, 1, 5, 100) == 0 ? 0 : fileOsGetError(), 4205);

    ASSERT_EQ(fileOsUnlock(a, HIGH, 1), 0);
    EXPECT_EQ(tryLock(b, HIGH, 1), 0);
    EXPECT_EQ(tryLock(b, HIGH + 5, 1), 4320);
    EXPECT_EQ(tryLock(b, 12, 1), 4320);
    // The last brief lock given back: the held one stays.
    ASSERT_EQ(fileOsUnlock(a, HIGH + 5, 1), 0);
    EXPECT_EQ(tryLock(b, HIGH + 5, 1), 0);
    EXPECT_EQ(tryLock(b, 12, 1), 4320);
    EXPECT_EQ(fileOsUnlock(a, HIGH + 5, 1), -1);
    EXPECT_EQ(fileOsGetError(), 4276);
    // Brief again after all of them went.
    EXPECT_EQ(fileOsLockBrief(a, HIGH + 7, 1, 0, 1), 0);
    EXPECT_EQ(tryLock(b, HIGH + 7, 1), 4320);
}

TEST_F(FileOsLocks, ABriefLockWaitsForAnotherProcessAndCloseGivesItUp)
{
    LockHolder holder;
    ASSERT_TRUE(holder.start(name, HIGH, 4));
    EXPECT_EQ(fileOsLockBrief(a, HIGH + 1, 1, 0, 1), -1);
    EXPECT_EQ(fileOsGetError(), 4320);
    EXPECT_EQ(holder.finish(), 0);
    LockHolder brief;
    ASSERT_TRUE(brief.start(name, 0, 8, 300000));
    EXPECT_EQ(fileOsLockBrief(a, 0, 8, 30, 1), 0);   // handed over during the wait
    EXPECT_EQ(brief.finish(), 0);
    EXPECT_EQ(tryLock(b, 4, 1), 4320);
    ASSERT_EQ(fileOsClose(a), 0);
    a = -1;
    EXPECT_EQ(tryLock(b, 4, 1), 0);
}

int openDescriptors()
{
    int n = 0;
    for (int fd = 0; fd < 4096; fd++)
        n += fcntl(fd, F_GETFD) != -1;
    return n;
}

// The second open reaches the file the handle has open, whatever its name
// now leads to, and goes when the handle is closed.
TEST_F(FileOsLocks, TheSecondOpenOfABriefLockIsTheHandlesFile)
{
    int before = openDescriptors();
    int c = fileOsOpen(name.c_str(), 2, OFW_EXISTING);
    ASSERT_GE(c, FILEOS_FIRST_HANDLE);
    ASSERT_EQ(rename(name.c_str(), dir.file("moved").c_str()), 0);
    writeFile(name, std::string(64, 'n'));
    ASSERT_EQ(fileOsLockBrief(c, HIGH, 1, 0, 1), 0);
    EXPECT_EQ(tryLock(a, HIGH, 1), 4320);
    int fresh = fileOsOpen(name.c_str(), 2, OFW_EXISTING);
    ASSERT_GE(fresh, FILEOS_FIRST_HANDLE);
    EXPECT_EQ(tryLock(fresh, HIGH, 1), 0);
    EXPECT_EQ(fileOsClose(fresh), 0);
    EXPECT_EQ(openDescriptors(), before + 2);   // the handle's open and the second one
    EXPECT_EQ(fileOsClose(c), 0);
    EXPECT_EQ(openDescriptors(), before);
    EXPECT_EQ(tryLock(a, HIGH, 1), 0);
}

// A process short of descriptors takes its brief locks through the handle's
// own open, and they work as before.
TEST_F(FileOsLocks, ABriefLockWithoutDescriptorsToSpareGoesThroughTheHandle)
{
    pid_t pid = fork();
    if (pid == 0) {
        int c = fileOsOpen(name.c_str(), 2, OFW_EXISTING);
        int d = fileOsOpen(name.c_str(), 2, OFW_EXISTING);
        struct rlimit limit;
        getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = static_cast<rlim_t>(openDescriptors() + 4);
        bool set = c >= 0 && d >= 0 && setrlimit(RLIMIT_NOFILE, &limit) == 0;
        int before = openDescriptors();
        bool ok = set && fileOsLock(c, 10, 1, 0, 1) == 0 && fileOsLockBrief(c, HIGH, 1, 0, 1) == 0 &&
                  openDescriptors() == before && fileOsLock(d, HIGH, 1, 0, 1) == -1 &&
                  fileOsUnlock(c, HIGH, 1) == 0 && fileOsLock(d, HIGH, 1, 0, 1) == 0 &&
                  fileOsLock(d, 10, 1, 0, 1) == -1;
        _exit(ok ? 0 : 1);
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

int closedDuringWait = -1;

void closeDuringWait()
{
    if (closedDuringWait >= 0 && fileOsClose(closedDuringWait) == 0)
        closedDuringWait = -1;
}

TEST_F(FileOsLocks, AHandleClosedByAnEventHandlerDuringTheWaitFailsTheLock)
{
    ASSERT_EQ(tryLock(a, 0, 1), 0);
    auto saved = coreHooks.processEventsUntilIdle;
    closedDuringWait = b;
    coreHooks.processEventsUntilIdle = closeDuringWait;
    EXPECT_EQ(fileOsLock(b, 0, 1, 10, 10), -1);
    coreHooks.processEventsUntilIdle = saved;
    EXPECT_EQ(closedDuringWait, -1);
    EXPECT_EQ(fileOsGetError(), 4206);
    b = -1;
}

}  // namespace

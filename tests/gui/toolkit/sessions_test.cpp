// The session table: free numbers, live sessions and their workstation
// ids, in a store of the test's own home folder.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "gui/toolkit/sessions.h"
#include "support/testsupport.h"

namespace {

class Sessions : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* home = getenv("HOME");
        savedHome = home ? home : "";
        setenv("HOME", dir.path().c_str(), 1);
    }
    void TearDown() override
    {
        for (pid_t child : children) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
        setenv("HOME", savedHome.c_str(), 1);
    }
    // Another live process of this program, as a second session is.
    pid_t liveProcess()
    {
        pid_t child = fork();
        if (child == 0) {
            for (;;)
                pause();
        }
        children.push_back(child);
        return child;
    }
    std::string ownClass()
    {
        std::string comm = readFile("/proc/self/comm");
        while (!comm.empty() && comm.back() == '\n')
            comm.pop_back();
        return comm;
    }
    TempDir dir;
    std::string savedHome;
    std::vector<pid_t> children;
};

}  // namespace

TEST_F(Sessions, EmptyStoreGivesOneAndNoLiveSession)
{
    int32_t first = 99;
    EXPECT_EQ(countLiveSessions(0, &first), 0);
    EXPECT_EQ(first, -1);
    EXPECT_EQ(firstUnusedSessionId(0), 1);
    EXPECT_EQ(sessionStorePath(), dir.file(".zvsessions"));
}

TEST_F(Sessions, LiveSlotsAreSkippedAndDeadOrForeignOnesAreFree)
{
    SessionTable table;
    pid_t live = liveProcess();
    table.slots[0] = {static_cast<int32_t>(live), 7, ownClass()};
    // A process that ended, and a live process recorded with another class.
    pid_t ended = fork();
    if (ended == 0)
        _exit(0);
    waitpid(ended, nullptr, 0);
    table.slots[1] = {static_cast<int32_t>(ended), 8, ownClass()};
    table.slots[2] = {static_cast<int32_t>(liveProcess()), 9, "otherwindow"};
    saveSessionTable(table);

    int32_t first = -1;
    EXPECT_EQ(countLiveSessions(0, &first), 1);
    EXPECT_EQ(first, 7);
    // The number is taken for this process at once: a second ask gets the same one.
    EXPECT_EQ(firstUnusedSessionId(0), 2);
    EXPECT_EQ(firstUnusedSessionId(0), 2);
    SessionTable after;
    loadSessionTable(after);
    EXPECT_EQ(after.slots[1].handle, static_cast<int32_t>(getpid()));
    EXPECT_TRUE(isSessionLive(after, 1));
    EXPECT_FALSE(isSessionLive(after, 2));
    // This process's own slot is no other session.
    EXPECT_EQ(countLiveSessions(0, &first), 1);
}

TEST_F(Sessions, UniqueAsksNothingOfTheTable)
{
    SessionTable table;
    table.slots[0] = {static_cast<int32_t>(liveProcess()), 4, ownClass()};
    saveSessionTable(table);
    int32_t first = 0;
    EXPECT_EQ(countLiveSessions(1, &first), 0);
    EXPECT_EQ(first, -1);
    EXPECT_EQ(firstUnusedSessionId(1), 1);
}

TEST_F(Sessions, AllNineLiveLeaveNoNumber)
{
    SessionTable table;
    for (auto& slot : table.slots)
        slot = {static_cast<int32_t>(liveProcess()), 3, ownClass()};
    saveSessionTable(table);
    EXPECT_EQ(firstUnusedSessionId(0), 0);
    int32_t first = 0;
    EXPECT_EQ(countLiveSessions(0, &first), 9);
    EXPECT_EQ(first, 3);
}

TEST_F(Sessions, RegisteringTwiceWritesTheStoreOnce)
{
    registerSession(3, 12);
    SessionTable table;
    loadSessionTable(table);
    EXPECT_EQ(table.slots[2].handle, static_cast<int32_t>(getpid()));
    EXPECT_EQ(table.slots[2].wsid, 12);
    struct stat before {}, after {};
    ASSERT_EQ(stat(sessionStorePath().c_str(), &before), 0);
    registerSession(3, 12);
    ASSERT_EQ(stat(sessionStorePath().c_str(), &after), 0);
    // The store is replaced whole when written: the same file means no write.
    EXPECT_EQ(before.st_ino, after.st_ino);
    registerSession(3, 0);
    loadSessionTable(table);
    EXPECT_EQ(table.slots[2].handle, 0);
}

// A mapping whose file another program cuts short: a watched access fails
// and the process goes on; any other bus fault still ends it.
#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "core/platform/platform.h"
#include "support/testsupport.h"

namespace {

const int PAGE = 4096;

// Three pages of a file mapped shared, which the test cuts as another
// program would.
struct CutFile {
    TempDir dir;
    std::string path = dir.file("cut.bin");
    int fd = -1;
    char* view = nullptr;
    CutFile()
    {
        osGuardMappings();
        writeFile(path, std::string(3 * PAGE, 'x'));
        fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
        void* mapped = mmap(nullptr, 3 * PAGE, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        view = mapped == MAP_FAILED ? nullptr : static_cast<char*>(mapped);
    }
    ~CutFile()
    {
        if (view)
            munmap(view, 3 * PAGE);
        close(fd);
    }
    void cutTo(off_t length) { ASSERT_EQ(truncate(path.c_str(), length), 0); }
};

// The byte at `at` loaded under a watch of the length bytes at view: the
// byte, or -1 when the watch saw the file cut short.
int watchedLoad(const char* view, int64_t length, const char* at)
{
    OsMappingWatch watch;
    osWatchMapping(&watch, view, length);
    char seen = *static_cast<const volatile char*>(at);
    return osMappingUnharmed(&watch) ? seen : -1;
}

bool watchedStore(char* at, char value)
{
    OsMappingWatch watch;
    osWatchMapping(&watch, at, 1);
    *static_cast<volatile char*>(at) = value;
    return osMappingUnharmed(&watch);
}

// Loads and stores past the cut fail, one after the other (the fault leaves
// the signal free for the next one); those within the file go on.
TEST(OsFault, AnAccessPastTheCutFailsAndEveryOtherGoesOn)
{
    CutFile f;
    ASSERT_NE(f.view, nullptr);
    f.cutTo(PAGE);
    EXPECT_EQ(watchedLoad(f.view, 3 * PAGE, f.view), 'x');
    EXPECT_EQ(watchedLoad(f.view, 3 * PAGE, f.view + PAGE + 5), -1);
    EXPECT_FALSE(watchedStore(f.view + 2 * PAGE + 5, 'y'));
    EXPECT_TRUE(watchedStore(f.view + 10, 'z'));
    EXPECT_EQ(readFile(f.path), std::string(10, 'x') + "z" + std::string(PAGE - 11, 'x'));
}

// A fault within the outer watch's bytes, met inside an inner watch of
// other bytes, spoils both accesses.
TEST(OsFault, AFaultUnderAnOuterWatchSpoilsTheInnerAccessToo)
{
    CutFile f;
    ASSERT_NE(f.view, nullptr);
    f.cutTo(0);
    OsMappingWatch outer;
    osWatchMapping(&outer, f.view, 3 * PAGE);
    EXPECT_EQ(watchedLoad(f.view + 2 * PAGE, PAGE, f.view + PAGE), -1);
    EXPECT_FALSE(osMappingUnharmed(&outer));
    EXPECT_EQ(osWatchedMapping, nullptr);
}

void reportCrash(OsExceptionPointers*) { fprintf(stderr, "crash handler\n"); }

// The crash handlers, installed after the guard's, mend a watched fault too.
TEST(OsFaultDeathTest, AWatchedFaultUnderTheCrashHandlersFails)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            CutFile f;
            osInstallCrashHandlers(reportCrash);
            f.cutTo(0);
            _exit(watchedLoad(f.view, PAGE, f.view) == -1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(OsFaultDeathTest, AFaultOutsideEveryWatchStillEndsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            CutFile f;
            f.cutTo(0);
            if (watchedLoad(f.view, PAGE, f.view) != -1)
                _exit(0);
            fprintf(stderr, "the watched load failed\n");
            (void)*static_cast<const volatile char*>(f.view + PAGE);
            _exit(0);
        },
        "the watched load failed");
}

}  // namespace

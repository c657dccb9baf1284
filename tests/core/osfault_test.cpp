// A mapping whose file another program cuts short: an access through
// osRunOnMapping fails and the process goes on; any other bus fault still
// ends it.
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

// Two pages of a file mapped shared, which the test cuts as another
// program would.
struct CutFile {
    TempDir dir;
    std::string path = dir.file("cut.bin");
    int fd = -1;
    char* view = nullptr;
    CutFile()
    {
        writeFile(path, std::string(2 * PAGE, 'x'));
        fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
        void* mapped = mmap(nullptr, 2 * PAGE, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        view = mapped == MAP_FAILED ? nullptr : static_cast<char*>(mapped);
    }
    ~CutFile()
    {
        if (view)
            munmap(view, 2 * PAGE);
        close(fd);
    }
    void cutTo(off_t length) { ASSERT_EQ(truncate(path.c_str(), length), 0); }
};

struct Load {
    const char* at;
    char seen = 0;
};
void loadByte(void* context)
{
    auto* load = static_cast<Load*>(context);
    load->seen = *static_cast<const volatile char*>(load->at);
}
struct Store {
    char* at;
    char value;
};
void storeByte(void* context)
{
    auto* store = static_cast<Store*>(context);
    *static_cast<volatile char*>(store->at) = store->value;
}

TEST(OsFault, AnAccessPastTheCutFailsAndEveryOtherGoesOn)
{
    CutFile f;
    ASSERT_NE(f.view, nullptr);
    f.cutTo(PAGE);
    Load first{f.view};
    EXPECT_TRUE(osRunOnMapping(f.view, 2 * PAGE, loadByte, &first));
    EXPECT_EQ(first.seen, 'x');
    // Loads and stores past the cut fail, each time: the fault leaves the
    // signal free for the next one.
    for (int i = 0; i < 3; i++) {
        Load past{f.view + PAGE + i};
        EXPECT_FALSE(osRunOnMapping(f.view, 2 * PAGE, loadByte, &past)) << i;
        Store stored{f.view + PAGE + i, 'y'};
        EXPECT_FALSE(osRunOnMapping(f.view + PAGE + i, 1, storeByte, &stored)) << i;
    }
    Store kept{f.view + 10, 'z'};
    EXPECT_TRUE(osRunOnMapping(f.view + 10, 1, storeByte, &kept));
    EXPECT_EQ(readFile(f.path)[10], 'z');
}

// The fault goes to the innermost guard whose bytes it lies in; guards
// within it are left behind with it.
struct Nested {
    char* view;
    bool innerRan = false;
    bool innerAnswer = true;
};
void innerAccess(void* context)
{
    auto* nested = static_cast<Nested*>(context);
    Load past{nested->view + PAGE};
    // The inner guard covers the first page alone: the fault is the outer's.
    nested->innerAnswer = osRunOnMapping(nested->view, PAGE, loadByte, &past);
    nested->innerRan = true;
}

TEST(OsFault, AFaultOutsideTheInnerGuardEndsTheOuterAccess)
{
    CutFile f;
    ASSERT_NE(f.view, nullptr);
    f.cutTo(0);
    Nested nested{f.view};
    EXPECT_FALSE(osRunOnMapping(f.view, 2 * PAGE, innerAccess, &nested));
    EXPECT_FALSE(nested.innerRan);
    Load after{f.view};
    EXPECT_FALSE(osRunOnMapping(f.view, PAGE, loadByte, &after));
}

void reportCrash(OsExceptionPointers*) { fprintf(stderr, "crash handler\n"); }

// The crash handlers, installed after the guard's, hand a guarded fault back
// to the access that met it.
TEST(OsFaultDeathTest, AGuardedFaultUnderTheCrashHandlersFails)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            CutFile f;
            Load before{f.view};
            bool ran = osRunOnMapping(f.view, PAGE, loadByte, &before);
            osInstallCrashHandlers(reportCrash);
            f.cutTo(0);
            Load past{f.view};
            _exit(ran && !osRunOnMapping(f.view, PAGE, loadByte, &past) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(OsFaultDeathTest, AFaultOutsideEveryGuardStillEndsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            CutFile f;
            f.cutTo(0);
            Load guarded{f.view};
            if (osRunOnMapping(f.view, PAGE, loadByte, &guarded))
                _exit(0);
            fprintf(stderr, "the guarded load failed\n");
            Load unguarded{f.view + PAGE};
            loadByte(&unguarded);
            _exit(0);
        },
        "the guarded load failed");
}

}  // namespace

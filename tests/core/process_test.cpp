// Blocks held by frames across calls that may end the process: released when
// their frame ends, or by exit when it never does.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/process.h"
#include "core/zvalloc.h"

namespace {

std::vector<std::string> released;

struct Marked {
    std::string name;
    explicit Marked(const char* name) : name(name) {}
    ~Marked() { released.push_back(name); }
};

}  // namespace

TEST(HeldBlocks, GoWithTheirFrameWhetherObjectsOrBlocks)
{
    released.clear();
    size_t before = zvAllocatedBlockCount();
    {
        Held<Marked> object(ZV_NEW Marked("object"));
        Held<void> bytes(ZV_MALLOC(16));
        Held<Marked> none;
        EXPECT_EQ(object->name, "object");
        EXPECT_EQ(zvAllocatedBlockCount(), before + 2);
    }
    EXPECT_EQ(released, std::vector<std::string>{"object"});
    EXPECT_EQ(zvAllocatedBlockCount(), before);
}

TEST(HeldBlocks, ResetReleasesTheOldAndReleaseHandsOver)
{
    released.clear();
    size_t before = zvAllocatedBlockCount();
    Marked* kept = nullptr;
    {
        Held<Marked> held(ZV_NEW Marked("first"));
        held.reset(ZV_NEW Marked("second"));
        EXPECT_EQ(released, std::vector<std::string>{"first"});
        kept = held.release();
        EXPECT_EQ(held.get(), nullptr);
    }
    EXPECT_EQ(released, std::vector<std::string>{"first"});
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->name, "second");
    ZV_DELETE(kept);
    EXPECT_EQ(zvAllocatedBlockCount(), before);
}

// Holds blocks in nested frames, releases what is still held as exit does,
// and ends the process with 7 when each went once, the innermost first, and
// a block handed over stayed with its new owner.
[[noreturn]] void releaseWhatFramesHold()
{
    released.clear();
    size_t before = zvAllocatedBlockCount();
    Held<Marked> outer(ZV_NEW Marked("outer"));
    Held<Marked> handed(ZV_NEW Marked("handed"));
    Marked* owned = handed.release();
    {
        Held<Marked> gone(ZV_NEW Marked("gone"));
    }
    Held<Marked> inner(ZV_NEW Marked("inner"));
    releaseHeldBlocks();
    ZV_DELETE(owned);
    releaseHeldBlocks();
    std::vector<std::string> expected = {"gone", "inner", "outer", "handed"};
    bool right = released == expected && zvAllocatedBlockCount() == before && !outer.get() && !inner.get();
    exitNow(right ? 7 : 1);
}

TEST(HeldBlocks, ExitReleasesWhatFramesStillHoldInnermostFirst)
{
    EXPECT_EXIT(releaseWhatFramesHold(), ::testing::ExitedWithCode(7), "");
}

TEST(HeldBlocks, ExitRuntimeReleasesThemAfterExitProcessing)
{
    struct Told {
        ~Told() { fprintf(stderr, "held block released\n"); }
    };
    EXPECT_EXIT(
        {
            coreHooks.exitProcessing = [] { fprintf(stderr, "exit processing\n"); };
            Held<Told> held(ZV_NEW Told());
            exitRuntime(9);
        },
        ::testing::ExitedWithCode(9), "exit processing\nheld block released\n");
}

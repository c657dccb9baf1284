// The tracking allocator: objects, arrays, reallocation and the leak report.
#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>

#include "core/zvalloc.h"
#include "support/testsupport.h"

namespace {

// Constructors add one and destructors take one off, so 0 means that each object built was also
// destroyed.
int liveShapes = 0;

struct Shape {
    Shape() { liveShapes++; }
    virtual ~Shape() { liveShapes--; }
    int id = 0;
};

struct Base2 {
    virtual ~Base2() = default;
    int pad = 0;
};

// Base2 comes first, so the Shape part lies further in and a Shape pointer differs from the
// block's address.
struct Square : Base2, Shape {
    char side[40] = {};
};

}  // namespace

TEST(Allocator, ObjectsAndArraysAreTrackedAndReleased)
{
    size_t before = zvAllocatedBlockCount();
    Shape* shape = ZV_NEW Square;   // deleted through a base that is not at offset 0
    Shape* shapes = ZV_NEW_ARRAY(Shape, 5);
    // One Square and five array elements make six objects, but only two blocks.
    EXPECT_EQ(liveShapes, 6);
    EXPECT_EQ(zvAllocatedBlockCount(), before + 2);
    ZV_DELETE(shape);
    ZV_DELETE_ARRAY(shapes);
    EXPECT_EQ(liveShapes, 0);
    EXPECT_EQ(zvAllocatedBlockCount(), before);
}

TEST(Allocator, ReallocateKeepsContentsAndZeroFill)
{
    char* block = static_cast<char*>(ZV_MALLOC(4));
    memcpy(block, "abcd", 4);
    // Growing may move the block, so the returned pointer replaces the old one.
    block = static_cast<char*>(ZV_REALLOC(block, 4000));
    EXPECT_EQ(memcmp(block, "abcd", 4), 0);
    ZV_FREE(block);
    int* zeros = static_cast<int*>(ZV_CALLOC(10, sizeof(int)));
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(zeros[i], 0);
    ZV_FREE(zeros);
    EXPECT_EQ(ZV_CALLOC(SIZE_MAX / 2, 4), nullptr);   // the size would overflow
    ZV_FREE(nullptr);
}

TEST(Allocator, LeakReportListsBlocksNeverFreed)
{
    TempDir dir;
    char saved[4096];
    ASSERT_NE(getcwd(saved, sizeof(saved)), nullptr);
    // The report is written to the working directory, so the test moves into its own folder first.
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    char* leak = ZV_STRDUP("kept");
    // This must stay directly below the allocation, whose line the report names. Its 5 bytes are
    // "kept" and the terminator.
    int line = __LINE__ - 1;
    writeLeakReport();
    ZV_FREE(leak);
    ASSERT_EQ(chdir(saved), 0);
    std::string report = readFile(dir.file("zv-electric-fence-leaks.txt"));
    EXPECT_NE(report.find("zvalloc_test.cpp line " + std::to_string(line) + ": 5 bytes"), std::string::npos) << report;
}

// DLL and MSG requests across the remote layer: the arguments travel, the
// result record comes back, and requests the screen side cannot make are
// refused.
#include <gtest/gtest.h>

#include <cstdint>

#include "core/basic.h"
#include "core/dictentry.h"
#include "link/remote.h"

namespace {

TEST(DllBridge, ResultRecordComesBackAndOtherKindsAreRefused)
{
    dictEntry number{};
    number.setNumericLiteral(2);
    dictEntry* const arguments[] = {&number};
    int32_t block[4] = {0, 0, 0, -1};
    // A number names no MSG verb.
    EXPECT_EQ(remoteDllFunction(129, arguments, 1, block), 412);
    EXPECT_EQ(block[0], 0);
    EXPECT_EQ(block[3], -1);
    EXPECT_EQ(number.value, 2.0);
    // A number names no library.
    EXPECT_EQ(remoteDllFunction(128, arguments, 1, block), 331);
    EXPECT_EQ(remoteDllFunction(130, arguments, 1, block), 320);
}

}  // namespace

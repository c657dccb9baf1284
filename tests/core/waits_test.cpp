// Waits that pump events: their bounds and how they round.
#include <gtest/gtest.h>

#include "core/common.h"
#include "core/platform/platform.h"

TEST(Waits, SleepRoundsUpToWholeMilliseconds)
{
    // Any started millisecond counts in full, so 1001 microseconds become 2 milliseconds; a
    // negative time becomes 0.
    struct { int32_t micro, milli; } cases[] = {{-1, 0}, {0, 0}, {1, 1}, {1000, 1}, {1001, 2}, {10000, 10}, {100000, 100}};
    for (auto& c : cases)
        EXPECT_EQ(sleepMillisecondsFor(c.micro), c.milli) << c.micro;
}

TEST(Waits, AcceptedRange)
{
    EXPECT_FALSE(waitMicroseconds(100000));
    EXPECT_FALSE(waitMicroseconds(0));
    EXPECT_FALSE(waitLongMicroseconds(0));
    EXPECT_FALSE(waitLongMicroseconds(25000));
    // These values lie just outside either end of the range. The assertion ends the process with
    // code 99, so each call runs in a child.
    for (int32_t bad : {100001, -1}) {
        EXPECT_EXIT(
            {
                osInstallTerminateHandler();
                waitMicroseconds(bad);
            },
            ::testing::ExitedWithCode(99), "zvassertion \\(BETWEEN\\(0, 100000, microSeconds\\)\\) failed in common");
    }
}

#include "platform/Clock.h"

#include <gtest/gtest.h>

using namespace pelorix::platform;
using namespace std::chrono_literals;

TEST(SystemClockTest, ContinuousTimeNeverStepsBack) {
    const auto& clock = SystemClock::shared();
    auto first = clock.now();
    auto second = clock.now();
    EXPECT_LE(first, second);
    EXPECT_GT(first.sinceBoot, 0ns);
}

TEST(VirtualClockTest, AdvancesContinuousAndWallTimeTogether) {
    VirtualClock clock(ContinuousInstant{10s});
    auto wall = clock.wallNow();
    clock.advance(1500ms);
    EXPECT_EQ(clock.now().sinceBoot, 11500ms);
    EXPECT_EQ(clock.monotonicMilliseconds(), 11500u);
    EXPECT_EQ(clock.wallNow() - wall, 1500ms);
}

#include "platform/ClockStepFilter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

using namespace std::chrono_literals;
using pelorix::platform::ClockStepFilter;

namespace {

struct Step {
    std::chrono::nanoseconds offset;  // wall minus monotonic after the clock was set
    bool reported;
};

TEST(ClockStepFilterTest, ReportsOnlyMovesOfASecondOrMoreSinceTheLastReport) {
    const std::vector<Step> steps = {
        {100s + 500us, false},  // a time-sync agent's small step
        {100s + 1ms, false},
        {100s + 999ms, false},  // small steps add up...
        {101s, true},           // ...until together they move the clock by a second
        {101s + 500ms, false},  // measured from the last report, not from the start
        {99s + 800ms, true},    // backwards counts alike
        {99s + 800ms, false},   // set to the same time again
        {3600s, true},          // a user setting the clock, or a resume after a suspend
    };
    ClockStepFilter filter(100s);
    for (const auto& step : steps) {
        EXPECT_EQ(filter.isChange(step.offset), step.reported) << step.offset.count() << " ns";
    }
}

}  // namespace

#pragma once

#include <chrono>

namespace pelorix::platform {

// Tells a real change of the wall clock from the small steps a time-sync agent makes. The kernel
// reports every set of the clock alike; some virtual machines step it by half a millisecond ten
// times a second. What a reader of the wall clock shows can only change once the clock has moved
// by about a second against the monotonic clock, so smaller steps add up until they reach that.
class ClockStepFilter {
public:
    static constexpr std::chrono::nanoseconds threshold = std::chrono::seconds(1);

    // wallMinusMonotonic: CLOCK_REALTIME minus CLOCK_MONOTONIC when the filter starts watching.
    explicit ClockStepFilter(std::chrono::nanoseconds wallMinusMonotonic) : reported_(wallMinusMonotonic) {}

    // True when the clock has moved by at least the threshold since the last change reported (or
    // since the start); the offset then becomes the one later steps are measured from.
    bool isChange(std::chrono::nanoseconds wallMinusMonotonic) {
        const auto moved = wallMinusMonotonic - reported_;
        if (moved < threshold && moved > -threshold) return false;
        reported_ = wallMinusMonotonic;
        return true;
    }

private:
    std::chrono::nanoseconds reported_;
};

}  // namespace pelorix::platform

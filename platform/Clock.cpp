#include "platform/Clock.h"

#include <time.h>

namespace pelorix::platform {

ContinuousInstant SystemClock::now() const {
    timespec ts{};
    // CLOCK_BOOTTIME cannot fail on any kernel this program supports; a zero reading would
    // only make every deadline look due, never block.
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return ContinuousInstant{std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec)};
}

std::chrono::system_clock::time_point SystemClock::wallNow() const { return std::chrono::system_clock::now(); }

const SystemClock& SystemClock::shared() {
    static const SystemClock clock;
    return clock;
}

}  // namespace pelorix::platform

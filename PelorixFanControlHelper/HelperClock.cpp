#include "PelorixFanControlHelper/HelperClock.h"

#include <cerrno>

#include <ctime>

namespace pelorix::helper {

std::chrono::nanoseconds BootTimeClock::now() const {
    timespec ts{};
    // CLOCK_BOOTTIME cannot fail on a supported kernel; a zero reading would only make every
    // deadline look due, never block.
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

void BootTimeClock::sleepFor(std::chrono::nanoseconds duration) {
    if (duration <= std::chrono::nanoseconds::zero()) return;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration);
    timespec remaining{static_cast<time_t>(seconds.count()), static_cast<long>((duration - seconds).count())};
    // SIGTERM is blocked and read through a signalfd, so an interruption here is rare; sleep on
    // for what is left rather than cutting a retry pause short.
    while (clock_nanosleep(CLOCK_BOOTTIME, 0, &remaining, &remaining) == EINTR) {
    }
}

}  // namespace pelorix::helper

#pragma once

#include <chrono>
#include <cstdint>

namespace pelorix::helper {

// The helper's one clock: CLOCK_BOOTTIME, the same clock the application stamps its temperature
// captures with. It keeps counting through suspend, so a lease granted before the machine slept
// has run out when it wakes, instead of looking fresh.
class HelperClock {
public:
    virtual ~HelperClock() = default;

    // Time since boot.
    virtual std::chrono::nanoseconds now() const = 0;
    // Blocks the calling thread; the retry pauses between SMC writes use it.
    virtual void sleepFor(std::chrono::nanoseconds duration) = 0;

    // Whole milliseconds of now(), truncated: the unit of leases and capture times.
    std::int64_t milliseconds() const { return std::chrono::duration_cast<std::chrono::milliseconds>(now()).count(); }
};

class BootTimeClock final : public HelperClock {
public:
    std::chrono::nanoseconds now() const override;
    void sleepFor(std::chrono::nanoseconds duration) override;
};

}  // namespace pelorix::helper

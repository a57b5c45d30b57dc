#pragma once

#include <chrono>
#include <cstdint>

namespace pelorix::platform {

// Time on the continuous clock: monotonic, and it keeps counting while the machine sleeps
// (CLOCK_BOOTTIME). Durations, deadlines, sleeps and capture times all use it, in both
// programs, so that a reading or a lease taken before a suspend never looks fresh after it.
using ContinuousDuration = std::chrono::nanoseconds;

struct ContinuousInstant {
    ContinuousDuration sinceBoot{0};

    friend auto operator<=>(const ContinuousInstant&, const ContinuousInstant&) = default;
    friend ContinuousInstant operator+(ContinuousInstant at, ContinuousDuration by) { return {at.sinceBoot + by}; }
    friend ContinuousInstant operator-(ContinuousInstant at, ContinuousDuration by) { return {at.sinceBoot - by}; }
    friend ContinuousDuration operator-(ContinuousInstant a, ContinuousInstant b) { return a.sinceBoot - b.sinceBoot; }
};

// The three clocks the program reads, behind one interface so that tests inject a virtual one.
class Clock {
public:
    virtual ~Clock() = default;

    virtual ContinuousInstant now() const = 0;
    // Capture times of readings, in whole milliseconds of the continuous clock.
    std::uint64_t monotonicMilliseconds() const {
        return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now().sinceBoot).count());
    }
    // Capture times that readers keep as plain seconds.
    double secondsSinceBoot() const { return std::chrono::duration<double>(now().sinceBoot).count(); }
    virtual std::chrono::system_clock::time_point wallNow() const = 0;
};

class SystemClock final : public Clock {
public:
    ContinuousInstant now() const override;
    std::chrono::system_clock::time_point wallNow() const override;

    // The process-wide system clock.
    static const SystemClock& shared();
};

// A clock that moves only when told to; for tests. Not thread-safe by design: tests drive it
// from one thread.
class VirtualClock final : public Clock {
public:
    explicit VirtualClock(ContinuousInstant start = ContinuousInstant{std::chrono::hours(1)},
                          std::chrono::system_clock::time_point wallStart = std::chrono::system_clock::time_point{
                              std::chrono::seconds(1'800'000'000)})
        : now_(start), wallNow_(wallStart) {}

    ContinuousInstant now() const override { return now_; }
    std::chrono::system_clock::time_point wallNow() const override { return wallNow_; }

    void advance(ContinuousDuration by) {
        now_ = now_ + by;
        wallNow_ += std::chrono::duration_cast<std::chrono::system_clock::duration>(by);
    }
    void setWall(std::chrono::system_clock::time_point wall) { wallNow_ = wall; }

private:
    ContinuousInstant now_;
    std::chrono::system_clock::time_point wallNow_;
};

}  // namespace pelorix::platform

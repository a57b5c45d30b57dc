#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/Clock.h"

namespace pelorix::platform {

// Calls `onDue` on a thread of its own once the continuous clock reaches the armed instant. The
// thread sleeps in the kernel on a timer descriptor: arming, moving and disarming the timer are
// one system call each and wake no thread, so a watch that is almost never needed (a job that
// overruns its tick) costs nothing while it is not.
class DeadlineWatchdog {
public:
    // Null when the kernel refuses a timer descriptor or a thread; the caller then does without.
    static std::unique_ptr<DeadlineWatchdog> create(std::function<void()> onDue);
    // Stops and joins the thread. Never call it from `onDue`, nor while holding a lock `onDue` takes.
    ~DeadlineWatchdog();
    DeadlineWatchdog(const DeadlineWatchdog&) = delete;
    DeadlineWatchdog& operator=(const DeadlineWatchdog&) = delete;

    // Any thread. Fires once at `at` (at once if it has passed); nullopt disarms. Arming the
    // instant already armed makes no system call.
    void arm(std::optional<ContinuousInstant> at);

private:
    DeadlineWatchdog(int timer, std::function<void()> onDue);
    void watch();
    void setTimer(std::optional<ContinuousInstant> at);

    const int timer_;
    std::function<void()> onDue_;
    std::mutex mutex_;
    std::optional<ContinuousInstant> armed_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace pelorix::platform

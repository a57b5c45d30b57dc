#include "platform/DeadlineWatchdog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

using namespace pelorix::platform;
using namespace std::chrono_literals;

namespace {

struct Firings {
    std::mutex mutex;
    std::condition_variable changed;
    int count = 0;
    ContinuousInstant lastAt;

    void record() {
        {
            std::lock_guard lock(mutex);
            count += 1;
            lastAt = SystemClock::shared().now();
        }
        changed.notify_all();
    }
    void waitFor(int expected) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return count >= expected; });
    }
};

TEST(DeadlineWatchdogTest, FiresOnceAtTheInstantLastArmedAndNeverWhenDisarmed) {
    Firings firings;
    auto watchdog = DeadlineWatchdog::create([&] { firings.record(); });
    ASSERT_NE(watchdog, nullptr);
    const auto now = SystemClock::shared().now();

    // Moved away and disarmed before it came: the hour never fires, and neither does the disarmed
    // instant that has already passed by the time the next one does.
    watchdog->arm(now + 1h);
    watchdog->arm(now + 5ms);
    watchdog->arm(std::nullopt);
    const auto armedAt = SystemClock::shared().now() + 20ms;
    watchdog->arm(armedAt);
    firings.waitFor(1);
    EXPECT_GE(firings.lastAt, armedAt) << "never early";

    // One-shot: arming the same instant again after it fired arms it anew, and a past instant fires at once.
    watchdog->arm(armedAt);
    firings.waitFor(2);
    watchdog->arm(SystemClock::shared().now() + 10ms);
    firings.waitFor(3);
    std::lock_guard lock(firings.mutex);
    EXPECT_EQ(firings.count, 3);
}

// Destroying it while armed an hour away must not wait for the hour, nor call back.
TEST(DeadlineWatchdogTest, DestroyingItWhileArmedEndsItsThreadWithoutACall) {
    Firings firings;
    {
        auto watchdog = DeadlineWatchdog::create([&] { firings.record(); });
        ASSERT_NE(watchdog, nullptr);
        watchdog->arm(SystemClock::shared().now() + 1h);
    }
    std::lock_guard lock(firings.mutex);
    EXPECT_EQ(firings.count, 0);
}

}  // namespace

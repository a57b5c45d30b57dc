/*
 * Drives the lifecycle scheduler with a manual clock and a simulated wake from sleep, counting how
 * often its action runs. The tests cover the minute tick, a wake, repeated starts, stopping and
 * restarting.
 */
#include <gtest/gtest.h>

#include "Pelorix/telemetry/UsageAnalyticsLifecycleScheduler.h"
#include "platform/ManualMainQueue.h"
#include "platform/SleepNotifier.h"

namespace pelorix {
namespace {

using namespace std::chrono;

TEST(UsageAnalyticsLifecycleSchedulerTest, TicksEveryMinuteAndOnWake) {
    platform::ManualMainQueue queue;
    platform::FakeSleepNotifier sleep;
    SystemUsageAnalyticsLifecycleScheduler scheduler(queue, sleep);
    int first = 0;
    int second = 0;
    scheduler.start([&] { ++first; });
    scheduler.start([&] { ++second; });  // ignored while started
    queue.advance(seconds(59));
    EXPECT_EQ(first, 0);
    queue.advance(seconds(1));
    EXPECT_EQ(first, 1);
    sleep.simulateDidWake();
    EXPECT_EQ(first, 2);
    // Two more minute ticks bring the count to four: one tick, one wake and these two.
    queue.advance(seconds(120));
    EXPECT_EQ(first, 4);
    EXPECT_EQ(second, 0);

    scheduler.stop();
    sleep.simulateDidWake();
    queue.advance(seconds(120));
    EXPECT_EQ(first, 4);
    // Stopping has to remove the timer itself, not merely silence its action.
    EXPECT_EQ(queue.timerCount(), 0u);

    scheduler.start([&] { ++second; });
    queue.advance(seconds(60));
    EXPECT_EQ(second, 1);
}

TEST(UsageAnalyticsLifecycleSchedulerTest, StopBeforeStartAndStopFromTheAction) {
    platform::ManualMainQueue queue;
    platform::FakeSleepNotifier sleep;
    SystemUsageAnalyticsLifecycleScheduler scheduler(queue, sleep);
    scheduler.stop();
    int runs = 0;
    scheduler.start([&] {
        ++runs;
        // Stops the scheduler while its action is still running. The three minutes below leave
        // room for three ticks, but only the first may run.
        scheduler.stop();
    });
    queue.advance(seconds(180));
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(scheduler.isStarted());
}

}  // namespace
}  // namespace pelorix

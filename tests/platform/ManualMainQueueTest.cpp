#include "platform/ManualMainQueue.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace pelorix::platform;
using namespace std::chrono_literals;

namespace {

TEST(ManualMainQueueTest, RunPendingRunsJobsInOrderIncludingThosePostedByJobs) {
    ManualMainQueue queue;
    std::vector<int> order;
    queue.post([&] {
        order.push_back(1);
        queue.post([&] { order.push_back(3); });
    });
    queue.post([&] { order.push_back(2); });
    EXPECT_EQ(queue.runPending(), 3u);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(queue.pendingCount(), 0u);
}

TEST(ManualMainQueueTest, PostFromAnotherThreadRunsOnTheDrivingThread) {
    ManualMainQueue queue;
    bool ranOnMain = false;
    std::thread poster([&] {
        EXPECT_FALSE(queue.isCurrentThread());
        queue.post([&] { ranOnMain = queue.isCurrentThread(); });
    });
    poster.join();
    queue.runPending();
    EXPECT_TRUE(ranOnMain);
}

TEST(ManualMainQueueTest, AdvanceFiresTimersInDeadlineOrderWithTiesInSchedulingOrder) {
    ManualMainQueue queue;
    auto start = queue.clock().now();
    std::vector<std::string> fired;
    auto record = [&](std::string name) {
        return [&, name] { fired.push_back(name + "@" + std::to_string((queue.clock().now() - start) / 1ms)); };
    };
    queue.schedule(start + 30ms, record("c"));
    queue.schedule(start + 10ms, record("a"));
    queue.schedule(start + 10ms, record("b"));
    queue.schedule(start + 50ms, record("late"));
    queue.advance(40ms);
    EXPECT_EQ(fired, (std::vector<std::string>{"a@10", "b@10", "c@30"}));
    EXPECT_EQ(queue.clock().now(), start + 40ms);
    EXPECT_EQ(queue.timerCount(), 1u);
    EXPECT_EQ(queue.nextDeadline(), start + 50ms);
}

TEST(ManualMainQueueTest, AdvanceRunsPostsBetweenTimersAndTimersScheduledOnTheWay) {
    ManualMainQueue queue;
    auto start = queue.clock().now();
    std::vector<std::string> events;
    queue.schedule(start + 10ms, [&] {
        events.push_back("timer1");
        queue.post([&] {
            events.push_back("post");
            queue.schedule(queue.clock().now() + 5ms, [&] { events.push_back("timer3"); });
        });
    });
    queue.schedule(start + 20ms, [&] { events.push_back("timer2"); });
    queue.advance(20ms);
    EXPECT_EQ(events, (std::vector<std::string>{"timer1", "post", "timer3", "timer2"}));
}

TEST(ManualMainQueueTest, CancelledTimersNeverRunAndCancellingTwiceIsHarmless) {
    ManualMainQueue queue;
    int fired = 0;
    auto id = queue.schedule(queue.clock().now() + 1ms, [&] { ++fired; });
    auto other = queue.schedule(queue.clock().now() + 2ms, [&] {
        queue.cancel(id);
        ++fired;
    });
    queue.cancel(id);
    queue.cancel(id);
    queue.cancel(9999);
    queue.advance(5ms);
    queue.cancel(other);
    EXPECT_EQ(fired, 1);
}

TEST(ManualMainQueueTest, RunUntilIdleFiresOnlyDueTimersAndKeepsTheClock) {
    ManualMainQueue queue;
    auto start = queue.clock().now();
    int fired = 0;
    queue.schedule(start, [&] { ++fired; });
    queue.schedule(start + 1ms, [&] { ++fired; });
    queue.post([&] { queue.schedule(start - 1ms, [&] { ++fired; }); });
    queue.runUntilIdle();
    EXPECT_EQ(fired, 2);
    EXPECT_EQ(queue.clock().now(), start);
}

TEST(ManualMainQueueTest, UsesAGivenClockAndDropsJobsThatPostWhileBeingDestroyed) {
    VirtualClock clock;
    int ran = 0;
    {
        ManualMainQueue queue(clock);
        EXPECT_EQ(&queue.clock(), &clock);
        struct PostsOnDestruction {
            ManualMainQueue* queue;
            int* ran;
            ~PostsOnDestruction() {
                if (queue) {
                    queue->post([r = ran] { ++*r; });
                }
            }
        };
        auto guard = std::make_shared<PostsOnDestruction>(PostsOnDestruction{&queue, &ran});
        queue.post([guard] {});
        queue.schedule(clock.now() + 1s, [guard] {});
        guard.reset();
    }
    EXPECT_EQ(ran, 0);
}

}  // namespace

/*
 * Coroutines built from Task are spawned on a ManualMainQueue and observed through a log of
 * strings and through their TaskHandle. Time passes on the queue's clock by advance(), so sleeps,
 * cancellations and joins happen in a fixed order without real waiting. Tracer objects inside
 * coroutines show when a frame's locals are destroyed. In the tests that destroy the queue early,
 * the log is declared outside the queue's scope, since unwinding the suspended tasks still writes
 * to it.
 */
#include "platform/Task.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/ManualMainQueue.h"
#include "platform/Sleep.h"
#include "platform/TaskHandle.h"

using namespace pelorix::platform;
using namespace std::chrono_literals;

namespace {

using Log = std::vector<std::string>;

// Records its destruction, to see that a task's locals are cleaned up.
struct Tracer {
    Log* log;
    std::string name;
    ~Tracer() { log->push_back("~" + name); }
};

Task<int> doubled(int value) {
    co_return value * 2;
}

// The co_return is never reached but makes the function a coroutine, so the exception comes out of
// the await and not out of the call.
Task<int> failing() {
    throw std::runtime_error("boom");
    co_return 0;
}

Task<void> awaitChildren(Log* log) {
    log->push_back("value " + std::to_string(co_await doubled(21)));
    try {
        co_await failing();
    } catch (const std::runtime_error& error) {
        log->push_back(std::string("caught ") + error.what());
    }
}

TEST(TaskTest, SpawnedTaskStartsOnALaterTurnAndAwaitsChildrenWithValuesAndExceptions) {
    ManualMainQueue queue;
    Log log;
    auto handle = spawn(queue, awaitChildren(&log));
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(handle.isDone());
    queue.runPending();
    EXPECT_EQ(log, (Log{"value 42", "caught boom"}));
    EXPECT_TRUE(handle.isDone());
    EXPECT_EQ(handle.error(), nullptr);
}

Task<void> throwsOut() {
    co_await doubled(1);
    throw std::logic_error("unhandled");
}

TEST(TaskTest, UncaughtExceptionEndsTheTaskAndIsKeptOnTheHandle) {
    ManualMainQueue queue;
    auto handle = spawn(queue, throwsOut());
    queue.runPending();
    ASSERT_TRUE(handle.isDone());
    EXPECT_THROW(std::rethrow_exception(handle.error()), std::logic_error);
}

Task<void> sleeper(Log* log, const Clock* clock, ContinuousInstant start) {
    // Declared outside the try block, so "~sleeper" follows any entry that the catch writes.
    Tracer tracer{log, "sleeper"};
    try {
        co_await sleepFor(2s);
        // Dividing by 1ms gives a plain count: 2 s after start is logged as 2000.
        log->push_back("woke at " + std::to_string((clock->now() - start) / 1ms));
        co_await sleepUntil(start);  // already passed: next timer turn
        log->push_back("past deadline");
        co_await sleepFor(10s);
        log->push_back("woke again");
    } catch (const TaskCancelled&) {
        log->push_back("cancelled at " + std::to_string((clock->now() - start) / 1ms));
    }
}

TEST(TaskTest, SleepsWakeExactlyAtTheDeadlineOnTheQueueClock) {
    ManualMainQueue queue;
    Log log;
    auto start = queue.clock().now();
    auto handle = spawn(queue, sleeper(&log, &queue.clock(), start));
    queue.advance(1999ms);
    EXPECT_TRUE(log.empty());
    queue.advance(1ms);
    EXPECT_EQ(log, (Log{"woke at 2000", "past deadline"}));
    // The last sleep began at 2 s, so 10 s more brings it exactly to its deadline.
    queue.advance(10s);
    EXPECT_EQ(log, (Log{"woke at 2000", "past deadline", "woke again", "~sleeper"}));
    EXPECT_EQ(queue.timerCount(), 0u);
}

TEST(TaskTest, CancellingASleepingTaskWakesItOnTheNextTurnWithTaskCancelled) {
    ManualMainQueue queue;
    Log log;
    auto start = queue.clock().now();
    auto handle = spawn(queue, sleeper(&log, &queue.clock(), start));
    queue.advance(500ms);
    handle.cancel();
    EXPECT_TRUE(log.empty()) << "cancel() never resumes the task inline";
    queue.runPending();
    EXPECT_EQ(log, (Log{"cancelled at 500", "~sleeper"}));
    EXPECT_TRUE(handle.isDone());
    EXPECT_TRUE(handle.isCancelled());
    EXPECT_EQ(queue.timerCount(), 0u) << "the sleep's timer is withdrawn";
    handle.cancel();  // after the end: harmless
    queue.runUntilIdle();
}

TEST(TaskTest, TaskCancelledBeforeItStartsFailsItsFirstSleepWithoutWaiting) {
    ManualMainQueue queue;
    Log log;
    auto handle = spawn(queue, sleeper(&log, &queue.clock(), queue.clock().now()));
    // The task still gets its first turn: the body runs up to sleepFor, which throws at once,
    // hence the 0 ms in the log.
    handle.cancel();
    queue.runPending();
    EXPECT_EQ(log, (Log{"cancelled at 0", "~sleeper"}));
}

TEST(TaskTest, DroppingTheHandleDoesNotCancelTheTask) {
    ManualMainQueue queue;
    Log log;
    spawn(queue, sleeper(&log, &queue.clock(), queue.clock().now()));
    queue.advance(20s);
    EXPECT_EQ(log.back(), "~sleeper");
    EXPECT_EQ(log.front(), "woke at 2000");
}

// Holds its own copy of the handle, so the other task's error can be read after it ended. The join
// itself does not rethrow that error.
Task<void> joiner(TaskHandle other, Log* log) {
    co_await other.join();
    log->push_back(std::string("joined ") + (other.error() ? "with error" : "cleanly"));
}

TEST(TaskTest, JoinResumesAfterTheOtherTaskEndsWhateverTheOutcome) {
    ManualMainQueue queue;
    Log log;
    auto sleeping = spawn(queue, sleeper(&log, &queue.clock(), queue.clock().now()));
    auto waiting = spawn(queue, joiner(sleeping, &log));
    queue.advance(3s);
    EXPECT_EQ(log, (Log{"woke at 2000", "past deadline"}));
    sleeping.cancel();
    queue.runUntilIdle();
    // The sleeper caught TaskCancelled itself and ended normally, so its handle holds no error.
    EXPECT_EQ(log, (Log{"woke at 2000", "past deadline", "cancelled at 3000", "~sleeper", "joined cleanly"}));

    auto failed = spawn(queue, throwsOut());
    queue.runPending();
    spawn(queue, joiner(failed, &log));  // joining a finished task returns at once
    // An empty handle has no task to wait for: it joins at once and reports no error.
    spawn(queue, joiner(TaskHandle{}, &log));
    queue.runPending();
    EXPECT_EQ(log.back(), "joined cleanly");
    EXPECT_EQ(log[log.size() - 2], "joined with error");
}

TEST(TaskTest, QueueDestroyedWithSuspendedTasksUnwindsThemAndReleasesJoiners) {
    Log log;
    TaskHandle sleeping;
    {
        ManualMainQueue queue;
        sleeping = spawn(queue, sleeper(&log, &queue.clock(), queue.clock().now()));
        spawn(queue, joiner(sleeping, &log));
        queue.runPending();
        spawn(queue, sleeper(&log, &queue.clock(), queue.clock().now()));  // never started: freed, no body ran
    }
    // One "~sleeper" for two spawned sleepers, and no "cancelled" or "joined": the suspended
    // frames are destroyed where they stand, without running their catch blocks.
    EXPECT_EQ(log, (Log{"~sleeper"}));
    EXPECT_TRUE(sleeping.isDone());
    EXPECT_THROW(std::rethrow_exception(sleeping.error()), TaskAbandoned);
}

TEST(TaskTest, CancelFromAnotherThreadStillResumesOnTheQueue) {
    ManualMainQueue queue;
    Log log;
    auto handle = spawn(queue, sleeper(&log, &queue.clock(), queue.clock().now()));
    queue.runPending();
    // The thread is joined before the log is checked, so an empty log means that cancel() did no
    // more than schedule the wake-up.
    std::thread([handle] { handle.cancel(); }).join();
    EXPECT_TRUE(log.empty());
    queue.runPending();
    EXPECT_EQ(log, (Log{"cancelled at 0", "~sleeper"}));
}

Task<void> nestedSleeper(Log* log) {
    Tracer outer{log, "outer"};
    // The log is passed in rather than captured: a parameter is copied into the coroutine frame,
    // while a capture would stay in the lambda object.
    co_await [](Log* inner) -> Task<void> {
        Tracer tracer{inner, "inner"};
        co_await sleepFor(1h);
    }(log);
}

TEST(TaskTest, TaskAbandonedInsideANestedAwaitUnwindsEveryFrameInnermostFirst) {
    Log log;
    {
        ManualMainQueue queue;
        spawn(queue, nestedSleeper(&log));
        queue.runPending();
    }
    EXPECT_EQ(log, (Log{"~inner", "~outer"}));
}

Task<void> readsCancellation(Log* log) {
    auto token = co_await currentCancellation();
    log->push_back(token.stop_requested() ? "stop requested" : "running");
    // Puts the task behind what is already queued. As the log shows, it does not throw when the
    // task is cancelled meanwhile; that is left to throwIfCancelled.
    co_await nextTurn();
    log->push_back((co_await currentCancellation()).stop_requested() ? "stop requested" : "running");
    co_await throwIfCancelled();
    log->push_back("not reached");
}

TEST(TaskTest, CancellationIsReadableBetweenAwaitsAndNextTurnYieldsToEarlierPosts) {
    ManualMainQueue queue;
    Log log;
    TaskHandle handle = spawn(queue, readsCancellation(&log));
    queue.post([&] { log.push_back("earlier post"); });
    queue.post([&] { handle.cancel(); });
    queue.runPending();
    // The task was queued first and logs "running", then goes behind the two posts; the second of
    // them cancels it before its next turn.
    EXPECT_EQ(log, (Log{"running", "earlier post", "stop requested"}));
    EXPECT_THROW(std::rethrow_exception(handle.error()), TaskCancelled);
}

}  // namespace

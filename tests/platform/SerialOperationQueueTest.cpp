/*
 * Runs named steps through a SerialOperationQueue and reads from the order of the log entries when
 * each one started, ended and gave control back to its caller. The manual clock sets how long a
 * step stays suspended, which is when a second operation could slip in if the line did not hold.
 */
#include "platform/SerialOperationQueue.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/ManualMainQueue.h"
#include "platform/Sleep.h"
#include "platform/TaskHandle.h"

using namespace pelorix::platform;
using namespace std::chrono_literals;

namespace {

using Log = std::vector<std::string>;

// The name is taken by value, so the frame keeps its own copy once the lambda that made the task
// has gone. The name "failing" selects the throw, which comes after the sleep.
Task<void> step(std::string name, ContinuousDuration duration, Log* log) {
    log->push_back(name + " start");
    co_await sleepFor(duration);
    if (name == "failing") {
        throw std::runtime_error("helper refused");
    }
    log->push_back(name + " end");
}

Task<void> caller(SerialOperationQueue* operations, std::string name, ContinuousDuration duration, Log* log) {
    try {
        SerialOperationQueue::Operation operation = [=] { return step(name, duration, log); };
        co_await operations->enqueue(std::move(operation));
        log->push_back(name + " caller resumed");
    } catch (const TaskCancelled&) {
        log->push_back(name + " skipped");
    } catch (const std::runtime_error& error) {
        log->push_back(name + " caller got " + error.what());
    }
}

struct SerialOperationQueueTest : testing::Test {
    ManualMainQueue queue;
    // Built from queue, so it must be declared after it; it is then also destroyed first.
    SerialOperationQueue operations{queue};
    Log log;
};

TEST_F(SerialOperationQueueTest, OperationsRunOneAtATimeInOrderEvenWhileSuspended) {
    spawn(queue, caller(&operations, "first", 2s, &log));
    spawn(queue, caller(&operations, "second", 1s, &log));
    queue.advance(2s);
    // The second step starts only at 2 s, so it ends at 3 s although it needs just 1 s.
    EXPECT_EQ(log, (Log{"first start", "first end", "first caller resumed", "second start"}));
    queue.advance(1s);
    EXPECT_EQ(log.back(), "second caller resumed");
}

TEST_F(SerialOperationQueueTest, FailureReachesOnlyItsOwnCallerAndTheLineMovesOn) {
    spawn(queue, caller(&operations, "failing", 1s, &log));
    spawn(queue, caller(&operations, "next", 1s, &log));
    queue.advance(5s);
    EXPECT_EQ(log, (Log{"failing start", "failing caller got helper refused", "next start", "next end",
                        "next caller resumed"}));
}

TEST_F(SerialOperationQueueTest, CancelPendingSkipsOperationsNotYetStartedAndLetsTheRunningOneFinish) {
    spawn(queue, caller(&operations, "running", 2s, &log));
    spawn(queue, caller(&operations, "queued", 1s, &log));
    queue.advance(1s);
    // "queued" has not started, so its caller's await throws TaskCancelled; "later" joins after
    // this call and is not touched by it.
    operations.cancelPending();
    spawn(queue, caller(&operations, "later", 1s, &log));
    queue.advance(5s);
    EXPECT_EQ(log, (Log{"running start", "running end", "running caller resumed", "queued skipped", "later start",
                        "later end", "later caller resumed"}));
}

TEST_F(SerialOperationQueueTest, OperationTakesItsPlaceWhenEnqueuedNotWhenAwaited) {
    auto firstEnqueued = operations.enqueue([&] { return step("a", 1s, &log); });
    auto secondEnqueued = operations.enqueue([&] { return step("b", 1s, &log); });
    // Neither result has been awaited, yet both operations are already in line.
    EXPECT_TRUE(operations.tail());
    queue.advance(5s);
    EXPECT_EQ(log, (Log{"a start", "a end", "b start", "b end"}));
}

}  // namespace

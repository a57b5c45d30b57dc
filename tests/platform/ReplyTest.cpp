/*
 * Coroutines wait for a reply, a deadline or a cancellation on a ManualMainQueue, and write how
 * the wait ended to a log that the tests compare. Time moves by advance() and tasks resume while
 * the queue is being run, so a test fixes the exact order of sending, waiting and cancelling. The
 * coroutines hold raw pointers to the log and the queue, so both must outlive the tasks.
 */
#include "platform/Reply.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/ManualMainQueue.h"
#include "platform/Sleep.h"
#include "platform/TaskHandle.h"
#include "platform/Timeout.h"

using namespace pelorix::platform;
using namespace std::chrono_literals;

namespace {

using Log = std::vector<std::string>;

// The reply is taken by value so that it lives in the coroutine frame while the task is suspended.
// The catch for std::runtime_error comes last, since further up it would swallow a more specific
// type derived from it.
template <typename T>
Task<void> receiveInto(Reply<T> reply, std::optional<ContinuousInstant> deadline, Log* log, const MainQueue* queue) {
    try {
        // GCC 12 miscompiles co_await inside a conditional expression: keep them in statements.
        std::optional<T> value;
        if (deadline) {
            value = co_await reply.receive(*deadline);
        } else {
            value = co_await reply;
        }
        // The thread is asked for after the await, so the entry tells where the task was resumed,
        // not where it was spawned.
        log->push_back("got " + std::string(*value) + (queue->isCurrentThread() ? " on main" : " elsewhere"));
    } catch (const TaskTimedOut&) {
        log->push_back("timed out");
    } catch (const TaskCancelled&) {
        log->push_back("cancelled");
    } catch (const ReplyAbandoned&) {
        log->push_back("abandoned");
    } catch (const std::runtime_error& error) {
        log->push_back(std::string("failed ") + error.what());
    }
}

struct ReplyTest : testing::Test {
    ManualMainQueue queue;
    Log log;
};

TEST_F(ReplyTest, ReplySentFromAnotherThreadResumesTheTaskOnTheMainQueue) {
    auto [sender, reply] = makeReply<std::string>();
    spawn(queue, receiveInto(std::move(reply), std::nullopt, &log, &queue));
    queue.runPending();
    // The sender moves into the thread and is destroyed with its lambda, so the value sent has to
    // outlast the sender.
    std::thread worker([sender = std::move(sender)]() mutable { EXPECT_TRUE(sender.send("pong")); });
    worker.join();
    EXPECT_TRUE(log.empty());
    queue.runPending();
    EXPECT_EQ(log, (Log{"got pong on main"}));
}

TEST_F(ReplyTest, OutcomesOtherThanAValue) {
    struct Case {
        const char* name;
        std::function<void(ReplySender<std::string>&, TaskHandle&)> act;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"sent before the await", [](auto& s, auto&) { s.send("early"); }, "got early on main"},
        {"failed", [](auto& s, auto&) { s.fail(std::make_exception_ptr(std::runtime_error("refused"))); },
         "failed refused"},
        {"sender dropped", [](auto& s, auto&) { auto dropped = std::move(s); }, "abandoned"},
        {"task cancelled", [](auto&, auto& h) { h.cancel(); }, "cancelled"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        auto [sender, reply] = makeReply<std::string>();
        auto handle = spawn(queue, receiveInto(std::move(reply), std::nullopt, &log, &queue));
        // Spawning does not start the task, so the action comes before the task reaches its await
        // and the outcome has to be kept until then.
        c.act(sender, handle);
        queue.runUntilIdle();
        EXPECT_EQ(log, (Log{c.expected}));
        // In the dropped case this sender has been moved from, and sending through it must still
        // do nothing.
        sender.send("late");  // after the end: ignored
        queue.runUntilIdle();
        EXPECT_EQ(log.size(), 1u);
    }
}

TEST_F(ReplyTest, DeadlinePassingFirstThrowsTaskTimedOutAndALateReplyIsDropped) {
    auto [sender, reply] = makeReply<std::string>();
    spawn(queue, receiveInto(std::move(reply), queue.clock().now() + 8s, &log, &queue));
    // 7999 ms is one short of the 8 s deadline; the next millisecond reaches it exactly, and that
    // already counts as passed.
    queue.advance(7999ms);
    EXPECT_TRUE(log.empty());
    queue.advance(1ms);
    EXPECT_EQ(log, (Log{"timed out"}));
    sender.send("late");
    queue.runUntilIdle();
    EXPECT_EQ(log, (Log{"timed out"}));
}

TEST_F(ReplyTest, ReplyBeforeTheDeadlineWinsAndWithdrawsTheTimer) {
    auto [sender, reply] = makeReply<std::string>();
    spawn(queue, receiveInto(std::move(reply), queue.clock().now() + 8s, &log, &queue));
    queue.advance(3s);
    sender.send("in time");
    queue.runPending();
    EXPECT_EQ(log, (Log{"got in time on main"}));
    // The reply came at 3 s, so a timer left behind would still be waiting for the remaining 5 s.
    EXPECT_EQ(queue.timerCount(), 0u);
}

Task<void> voidReply(Reply<void> reply, Log* log) {
    co_await reply;
    log->push_back("acknowledged");
}

TEST_F(ReplyTest, VoidReplyCarriesOnlyCompletion) {
    auto [sender, reply] = makeReply<void>();
    spawn(queue, voidReply(std::move(reply), &log));
    queue.runPending();
    sender.send();
    queue.runPending();
    EXPECT_EQ(log, (Log{"acknowledged"}));
}

// Work for the time-out tests: sleeps, then answers; records how it ended.
Task<std::string> slowAnswer(ContinuousDuration delay, Log* log) {
    try {
        co_await sleepFor(delay);
    } catch (const TaskCancelled&) {
        log->push_back("work cancelled");
        // Without the rethrow, control would go on to the co_return and a cancelled task would end
        // with an answer.
        throw;
    }
    co_return "answer";
}

Task<void> raceWork(ContinuousDuration workDelay, ContinuousDuration timeout, Log* log) {
    try {
        log->push_back(co_await withTimeout(timeout, slowAnswer(workDelay, log)));
    } catch (const TaskTimedOut&) {
        log->push_back("timed out");
    } catch (const TaskCancelled&) {
        log->push_back("caller cancelled");
    }
}

TEST_F(ReplyTest, WithTimeoutReturnsTheResultOrTimesOutAndCancelsTheWork) {
    spawn(queue, raceWork(1s, 8s, &log));
    queue.advance(1s);
    EXPECT_EQ(log, (Log{"answer"}));

    log.clear();
    spawn(queue, raceWork(20s, 8s, &log));
    queue.advance(8s);
    // The caller hears of the time-out before the work has unwound, so withTimeout does not wait
    // for the cancelled work to finish. Both entries come in the same advance.
    EXPECT_EQ(log, (Log{"timed out", "work cancelled"}));
    // Both timers are gone: the 8 s limit and the 20 s sleep, which had 12 s left.
    EXPECT_EQ(queue.timerCount(), 0u);
}

TEST_F(ReplyTest, CancellingTheCallerOfWithTimeoutCancelsTheWork) {
    auto handle = spawn(queue, raceWork(20s, 8s, &log));
    queue.advance(1s);
    handle.cancel();
    queue.runUntilIdle();
    EXPECT_EQ(log, (Log{"caller cancelled", "work cancelled"}));
    EXPECT_EQ(queue.timerCount(), 0u);
}

}  // namespace

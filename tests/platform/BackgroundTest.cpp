#include "platform/Background.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <semaphore>
#include <algorithm>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/ManualMainQueue.h"
#include "platform/TaskHandle.h"

using namespace pelorix::platform;

namespace {

using Log = std::vector<std::string>;

struct WorkerReport {
    std::thread::id thread;
    int niceness = 0;
};

Task<void> measureElsewhere(WorkerThreads* workers, const MainQueue* queue, WorkerReport* report, bool* resumedOnMain,
                            std::binary_semaphore* go) {
    *report = co_await runInBackground(*workers, [go](std::stop_token) {
        go->acquire();
        return WorkerReport{std::this_thread::get_id(), getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()))};
    });
    *resumedOnMain = queue->isCurrentThread();
}

TEST(BackgroundTest, WorkRunsOnALowPriorityWorkerAndTheTaskContinuesOnTheMainQueue) {
    ManualMainQueue queue;
    WorkerThreads workers;
    WorkerReport report;
    bool resumedOnMain = false;
    // The work waits until the task has suspended: a worker that finished first would post its
    // result while runPending() still runs, and the task would resume there.
    std::binary_semaphore go{0};
    auto handle = spawn(queue, measureElsewhere(&workers, &queue, &report, &resumedOnMain, &go));
    queue.runPending();
    go.release();
    workers.waitUntilIdle();
    EXPECT_FALSE(handle.isDone()) << "the result waits for the main queue";
    queue.runPending();
    ASSERT_TRUE(handle.isDone());
    EXPECT_NE(report.thread, std::this_thread::get_id());
    EXPECT_GE(report.niceness, 10);
    EXPECT_TRUE(resumedOnMain);
}

Task<void> failsElsewhere(WorkerThreads* workers, Log* log) {
    try {
        co_await runInBackground(*workers, [](std::stop_token) { throw std::runtime_error("unreadable"); });
    } catch (const std::runtime_error& error) {
        log->push_back(error.what());
    }
}

TEST(BackgroundTest, ExceptionOfTheWorkComesOutOfTheAwait) {
    ManualMainQueue queue;
    WorkerThreads workers;
    Log log;
    spawn(queue, failsElsewhere(&workers, &log));
    queue.runPending();
    workers.waitUntilIdle();
    queue.runPending();
    EXPECT_EQ(log, (Log{"unreadable"}));
}

// Blocks until its stop token fires, without sleeping.
bool waitForStop(std::stop_token stop) {
    std::mutex mutex;
    std::condition_variable_any changed;
    std::unique_lock lock(mutex);
    changed.wait(lock, stop, [] { return false; });
    return stop.stop_requested();
}

Task<void> waitsForCancellation(WorkerThreads* workers, Log* log) {
    bool stopped = co_await runInBackground(*workers, waitForStop);
    log->push_back(stopped ? "work saw the stop" : "work ran out");
    log->push_back((co_await currentCancellation()).stop_requested() ? "task cancelled" : "task running");
}

TEST(BackgroundTest, CancellingTheTaskStopsTheWorkAndTheTaskStillGetsItsResult) {
    ManualMainQueue queue;
    WorkerThreads workers;
    Log log;
    auto handle = spawn(queue, waitsForCancellation(&workers, &log));
    queue.runPending();
    handle.cancel();
    workers.waitUntilIdle();
    queue.runPending();
    EXPECT_EQ(log, (Log{"work saw the stop", "task cancelled"}));
}

TEST(BackgroundTest, DestroyingThePoolStopsAndJoinsRunningWork) {
    ManualMainQueue queue;
    Log log;
    {
        WorkerThreads workers;
        spawn(queue, waitsForCancellation(&workers, &log));
        queue.runPending();
        EXPECT_EQ(workers.runningCount(), 1u);
    }
    queue.runPending();
    EXPECT_EQ(log, (Log{"work saw the stop", "task running"}));
}

}  // namespace

namespace {

// Sampling hands the pool a job every second: a finished thread must take the next job rather
// than a new thread being created for it, while jobs that overlap still each get a thread.
TEST(WorkerThreadsTest, AFinishedThreadTakesTheNextJobAndOverlappingJobsGetThreadsOfTheirOwn) {
    WorkerThreads workers;
    std::mutex lock;
    std::vector<std::thread::id> ran;
    auto record = [&](std::stop_token) {
        std::lock_guard guard(lock);
        ran.push_back(std::this_thread::get_id());
    };
    for (int sample = 0; sample < 5; ++sample) {
        workers.start(record);
        workers.waitUntilIdle();
    }
    EXPECT_EQ(workers.threadCount(), 1u);
    ASSERT_EQ(ran.size(), 5u);
    EXPECT_EQ(std::count(ran.begin(), ran.end(), ran.front()), 5);

    // A job that blocks until the other has run: with a shared thread this would never end.
    std::binary_semaphore released{0};
    workers.start([&](std::stop_token) { released.acquire(); });
    workers.start([&](std::stop_token) { released.release(); });
    workers.waitUntilIdle();
    EXPECT_EQ(workers.threadCount(), 2u);
    EXPECT_EQ(workers.runningCount(), 0u);
}

// Of the idle threads, the one that finished last takes the next job, and keeps taking them
// while it is free: the others stay asleep instead of waking in turns with cold caches.
TEST(WorkerThreadsTest, TheMostRecentlyIdleThreadTakesEveryNextJob) {
    WorkerThreads workers;
    std::binary_semaphore releaseFirst{0}, releaseSecond{0};
    std::thread::id second;
    workers.start([&](std::stop_token) { releaseFirst.acquire(); });
    workers.start([&](std::stop_token) {
        releaseSecond.acquire();
        second = std::this_thread::get_id();
    });
    releaseFirst.release();
    while (workers.runningCount() != 1) std::this_thread::yield();
    releaseSecond.release();
    workers.waitUntilIdle();
    ASSERT_EQ(workers.threadCount(), 2u);

    std::vector<std::thread::id> ran;
    for (int tick = 0; tick < 4; ++tick) {
        workers.start([&](std::stop_token) { ran.push_back(std::this_thread::get_id()); });
        workers.waitUntilIdle();
    }
    EXPECT_EQ(ran, std::vector<std::thread::id>(4, second));
    EXPECT_EQ(workers.threadCount(), 2u);
}

// Start-up and bursts need several threads at once; a thread left idle must end rather than be
// kept for the rest of the program's life, and the next job must still find a thread.
TEST(WorkerThreadsTest, AThreadLeftIdleEndsAndTheNextJobStartsAnother) {
    WorkerThreads workers(std::chrono::milliseconds(50));
    std::binary_semaphore released{0};
    std::atomic<pid_t> first = 0;
    workers.start([&](std::stop_token) {
        first = gettid();
        released.acquire();
    });
    workers.start([&](std::stop_token) { released.release(); });
    workers.waitUntilIdle();
    ASSERT_EQ(workers.threadCount(), 2u);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (workers.threadCount() > 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(workers.threadCount(), 0u);

    std::atomic<pid_t> next = 0;
    workers.start([&](std::stop_token) { next = gettid(); });
    workers.waitUntilIdle();
    EXPECT_NE(next.load(), 0);
    EXPECT_FALSE(std::filesystem::exists("/proc/self/task/" + std::to_string(first.load())))
        << "the idle thread has ended and been joined";
}

}  // namespace

namespace {

using namespace std::chrono_literals;

// What due work saw: which thread ran it, and whether its task has resumed.
struct DueRun {
    std::thread::id thread;
    bool resumed = false;
};

Task<void> runDueAt(WorkerThreads* workers, ContinuousInstant deadline, DueRun* run,
                    std::function<void()> during = {}) {
    run->thread = co_await runInBackgroundAt(*workers, deadline, [during](std::stop_token) {
        if (during) during();
        return std::this_thread::get_id();
    });
    run->resumed = true;
}

// Periodic work shares its ticks: everything due at one deadline must cost one worker wake-up
// and one main-queue job, whatever the number of jobs.
TEST(DueBackgroundTest, WorkDueAtOneDeadlineRunsOnOneWorkerAndResumesInOneQueueJob) {
    ManualMainQueue queue;
    WorkerThreads workers;
    const auto start = queue.clock().now();
    DueRun first, second, later;
    spawn(queue, runDueAt(&workers, start + 1s, &first));
    spawn(queue, runDueAt(&workers, start + 1s, &second));
    spawn(queue, runDueAt(&workers, start + 2s, &later));
    queue.runPending();
    EXPECT_EQ(queue.timerCount(), 2u) << "one timer per deadline";

    queue.advance(999ms);
    EXPECT_EQ(workers.runningCount(), 0u) << "nothing runs before its deadline";
    queue.advance(1ms);
    workers.waitUntilIdle();
    EXPECT_FALSE(first.resumed);
    EXPECT_EQ(queue.runPending(), 1u);
    EXPECT_TRUE(first.resumed);
    EXPECT_TRUE(second.resumed);
    EXPECT_FALSE(later.resumed);
    EXPECT_EQ(first.thread, second.thread);
    EXPECT_NE(first.thread, std::this_thread::get_id());

    queue.advance(1s);
    workers.waitUntilIdle();
    queue.runPending();
    EXPECT_TRUE(later.resumed);
    EXPECT_EQ(workers.threadCount(), 1u) << "the next deadline reuses the worker";
}

Task<void> cancelledBeforeItsDeadline(WorkerThreads* workers, ContinuousInstant deadline, Log* log) {
    try {
        co_await runInBackgroundAt(*workers, deadline, [log](std::stop_token) { log->push_back("work ran"); });
        log->push_back("resumed");
    } catch (const TaskCancelled&) {
        log->push_back("cancelled");
    }
}

TEST(DueBackgroundTest, CancellingBeforeTheDeadlineWakesTheTaskAtOnceAndTheWorkNeverRuns) {
    ManualMainQueue queue;
    WorkerThreads workers;
    Log log;
    auto handle = spawn(queue, cancelledBeforeItsDeadline(&workers, queue.clock().now() + 30s, &log));
    queue.runPending();
    handle.cancel();
    queue.runPending();
    EXPECT_TRUE(handle.isDone());
    EXPECT_EQ(log, (Log{"cancelled"}));
    queue.advance(30s);
    workers.waitUntilIdle();
    queue.runPending();
    EXPECT_EQ(log, (Log{"cancelled"}));
}

// A job that never returns (a stuck network share) must not stop every later tick.
TEST(DueBackgroundTest, AJobStillRunningAtTheNextDeadlineHoldsUpOnlyItself) {
    ManualMainQueue queue;
    WorkerThreads workers;
    const auto start = queue.clock().now();
    std::binary_semaphore stuckStarted{0}, unstuck{0};
    std::binary_semaphore quickRan{0};
    DueRun quick, stuck, behindStuck, nextTick;
    spawn(queue, runDueAt(&workers, start + 1s, &quick, [&] { quickRan.release(); }));
    spawn(queue, runDueAt(&workers, start + 1s, &stuck, [&] {
              stuckStarted.release();
              unstuck.acquire();
          }));
    spawn(queue, runDueAt(&workers, start + 1s, &behindStuck));
    spawn(queue, runDueAt(&workers, start + 2s, &nextTick));
    queue.runPending();
    queue.advance(1s);
    quickRan.acquire();
    stuckStarted.acquire();
    queue.runPending();
    EXPECT_FALSE(quick.resumed) << "the batch is handed over when its worker is done";

    queue.advance(1s);  // the next deadline: its own worker, and what the stuck one earned
    while (!(quick.resumed && behindStuck.resumed && nextTick.resumed)) {
        queue.runPending();
        std::this_thread::yield();
    }
    EXPECT_FALSE(stuck.resumed);
    unstuck.release();
    workers.waitUntilIdle();
    queue.runPending();
    EXPECT_TRUE(stuck.resumed);
}

TEST(DueBackgroundTest, DestroyingThePoolDropsWorkNotYetDueAndEndsItsTask) {
    ManualMainQueue queue;
    DueRun run;
    TaskHandle handle;
    {
        WorkerThreads workers;
        handle = spawn(queue, runDueAt(&workers, queue.clock().now() + 1s, &run));
        queue.runPending();
    }
    queue.advance(1s);
    EXPECT_TRUE(handle.isDone());
    EXPECT_FALSE(run.resumed);
}

}  // namespace

namespace {

using namespace std::chrono_literals;

// A main queue on the real continuous clock, drained by the test's thread. It counts its timers
// and never fires them: work due on this clock must not need one.
class RealClockQueue final : public MainQueue {
public:
    void post(Job job) override {
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
            posts_ += 1;
        }
        posted_.notify_all();
    }
    TimerId schedule(ContinuousInstant, Job) override { return ++timers_; }
    void cancel(TimerId) override {}
    const Clock& clock() const override { return SystemClock::shared(); }
    bool isCurrentThread() const override { return std::this_thread::get_id() == thread_; }

    // Runs what was posted, waiting for more, until `done` holds.
    void runUntil(const std::function<bool()>& done) {
        while (!done()) {
            std::unique_lock lock(mutex_);
            posted_.wait(lock, [this] { return !jobs_.empty(); });
            Job job = std::move(jobs_.front());
            jobs_.erase(jobs_.begin());
            lock.unlock();
            job();
        }
    }
    void runPending() {
        for (;;) {
            std::unique_lock lock(mutex_);
            if (jobs_.empty()) return;
            Job job = std::move(jobs_.front());
            jobs_.erase(jobs_.begin());
            lock.unlock();
            job();
        }
    }
    std::size_t postCount() {
        std::lock_guard lock(mutex_);
        return posts_;
    }
    std::size_t timerCount() const { return timers_; }

private:
    std::thread::id thread_ = std::this_thread::get_id();
    std::mutex mutex_;
    std::condition_variable posted_;
    std::vector<Job> jobs_;
    std::size_t posts_ = 0;
    std::size_t timers_ = 0;
};

// On the program's clock the worker waits for the deadline itself: the main thread wakes once
// per tick, for the results, and not also to hand the work over.
TEST(RealClockDueBackgroundTest, AWorkerWaitsForTheDeadlineAndTheBatchResumesInOneQueueJob) {
    RealClockQueue queue;
    WorkerThreads workers;
    const auto deadline = queue.clock().now() + 20ms;
    std::mutex lock;
    std::vector<ContinuousInstant> ranAt;
    const auto record = [&] {
        std::lock_guard guard(lock);
        ranAt.push_back(SystemClock::shared().now());
    };
    DueRun first, second;
    spawn(queue, runDueAt(&workers, deadline, &first, record));
    spawn(queue, runDueAt(&workers, deadline, &second, record));
    queue.runPending();
    const auto postsBefore = queue.postCount();
    queue.runUntil([&] { return first.resumed && second.resumed; });
    EXPECT_EQ(queue.timerCount(), 0u);
    EXPECT_EQ(queue.postCount() - postsBefore, 1u);
    EXPECT_EQ(first.thread, second.thread);
    EXPECT_NE(first.thread, std::this_thread::get_id());
    ASSERT_EQ(ranAt.size(), 2u);
    for (const auto at : ranAt) EXPECT_GE(at, deadline) << "never before its deadline";
}

TEST(RealClockDueBackgroundTest, SuccessiveTicksReuseTheIdleWorker) {
    RealClockQueue queue;
    WorkerThreads workers;
    std::vector<DueRun> ticks(4);
    for (auto& tick : ticks) {
        spawn(queue, runDueAt(&workers, queue.clock().now() + 5ms, &tick));
        queue.runUntil([&] { return tick.resumed; });
        while (workers.runningCount() != 0) std::this_thread::yield();  // the worker is back in the pool
    }
    for (const auto& tick : ticks) EXPECT_EQ(tick.thread, ticks.front().thread);
    EXPECT_EQ(workers.threadCount(), 1u);
}

// A deadline an hour away: a worker that did not leave at the cancel would hold up the test.
TEST(RealClockDueBackgroundTest, CancellingWakesTheTaskAtOnceAndTheWaitingWorkerLeavesWithoutTheWork) {
    RealClockQueue queue;
    WorkerThreads workers;
    Log log;
    auto handle = spawn(queue, cancelledBeforeItsDeadline(&workers, queue.clock().now() + 1h, &log));
    queue.runPending();
    EXPECT_EQ(workers.runningCount(), 1u) << "a worker waits for the deadline";
    handle.cancel();
    queue.runUntil([&] { return handle.isDone(); });
    EXPECT_EQ(log, (Log{"cancelled"}));
    workers.waitUntilIdle();
    queue.runPending();
    EXPECT_EQ(log, (Log{"cancelled"}));
}

TEST(RealClockDueBackgroundTest, DestroyingThePoolEndsAWorkerWaitingForADeadline) {
    RealClockQueue queue;
    DueRun run;
    TaskHandle handle;
    {
        WorkerThreads workers;
        handle = spawn(queue, runDueAt(&workers, queue.clock().now() + 1h, &run));
        queue.runPending();
        EXPECT_EQ(workers.runningCount(), 1u);
    }
    queue.runPending();
    EXPECT_TRUE(handle.isDone());
    EXPECT_FALSE(run.resumed);
}

Task<void> runPeriodically(WorkerThreads* workers, ContinuousInstant first, ContinuousDuration period,
                           std::vector<DueRun>* ticks) {
    auto deadline = first;
    for (auto& tick : *ticks) {
        tick.thread = co_await runInBackgroundAt(
            *workers, deadline, [](std::stop_token) { return std::this_thread::get_id(); }, period);
        tick.resumed = true;
        deadline = deadline + period;
    }
}

// Periodic work says when its next job comes: the worker of a tick stays to wait for the next
// one, so handing that job over wakes no thread, and every tick runs on the same worker.
TEST(RealClockDueBackgroundTest, APeriodicWorkerWaitsForTheNextTickItself) {
    RealClockQueue queue;
    WorkerThreads workers;
    std::vector<DueRun> ticks(4);
    spawn(queue, runPeriodically(&workers, queue.clock().now() + 10ms, 10ms, &ticks));
    queue.runUntil([&] {
        if (!ticks[0].resumed || ticks[1].resumed) return ticks.back().resumed;
        // Resumed from the first tick, before its next job is handed over: the worker is
        // already waiting for that tick.
        EXPECT_EQ(workers.runningCount(), 1u);
        return ticks.back().resumed;
    });
    for (const auto& tick : ticks) EXPECT_EQ(tick.thread, ticks.front().thread);
    EXPECT_EQ(workers.threadCount(), 1u);
    EXPECT_EQ(queue.timerCount(), 0u);
    // No job comes for the tick after the last: its worker leaves at that tick.
    workers.waitUntilIdle();
}

// Ticks of different periods (a sampler every second, another every three) fall on different
// deadlines: one worker holds them all and wakes for each in turn, rather than one worker
// sleeping per deadline.
TEST(RealClockDueBackgroundTest, DeadlinesOfOneQueueWaitOnOneWorkerInTurn) {
    RealClockQueue queue;
    WorkerThreads workers;
    const auto start = queue.clock().now();
    std::vector<DueRun> runs(3);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        spawn(queue, runDueAt(&workers, start + (i + 1) * 20ms, &runs[i]));
    }
    queue.runPending();
    EXPECT_EQ(workers.runningCount(), 1u) << "one worker waits for all three deadlines";
    queue.runUntil(
        [&] { return std::all_of(runs.begin(), runs.end(), [](const DueRun& run) { return run.resumed; }); });
    for (const auto& run : runs) EXPECT_EQ(run.thread, runs.front().thread);
    EXPECT_EQ(workers.threadCount(), 1u);
    EXPECT_EQ(queue.timerCount(), 0u);
}

// A job handed over for a deadline earlier than the one the worker sleeps towards wakes it.
TEST(RealClockDueBackgroundTest, AnEarlierDeadlineWakesTheWorkerHoldingALaterOne) {
    RealClockQueue queue;
    WorkerThreads workers;
    DueRun late, early;
    spawn(queue, runDueAt(&workers, queue.clock().now() + 1h, &late));
    queue.runPending();
    spawn(queue, runDueAt(&workers, queue.clock().now() + 5ms, &early));
    queue.runUntil([&] { return early.resumed; });
    EXPECT_FALSE(late.resumed);
    EXPECT_EQ(workers.threadCount(), 1u);
}

// A tick expected an hour away that no job claims must not hold up the pool's end.
TEST(RealClockDueBackgroundTest, DestroyingThePoolEndsAWorkerWaitingForAnExpectedTick) {
    RealClockQueue queue;
    std::vector<DueRun> ticks(1);
    {
        WorkerThreads workers;
        spawn(queue, runPeriodically(&workers, queue.clock().now() + 5ms, 1h, &ticks));
        queue.runUntil([&] { return ticks.front().resumed; });
        EXPECT_EQ(workers.runningCount(), 1u) << "the worker waits for the expected tick";
    }
    EXPECT_TRUE(ticks.front().resumed);
}

TEST(RealClockDueBackgroundTest, AJobStillRunningAtTheNextDeadlineHoldsUpOnlyItself) {
    RealClockQueue queue;
    WorkerThreads workers;
    const auto start = queue.clock().now();
    std::binary_semaphore stuckStarted{0}, unstuck{0};
    DueRun quick, stuck, behindStuck, nextTick;
    spawn(queue, runDueAt(&workers, start + 10ms, &quick));
    spawn(queue, runDueAt(&workers, start + 10ms, &stuck, [&] {
              stuckStarted.release();
              unstuck.acquire();
          }));
    spawn(queue, runDueAt(&workers, start + 10ms, &behindStuck));
    spawn(queue, runDueAt(&workers, start + 30ms, &nextTick));
    queue.runPending();
    stuckStarted.acquire();
    queue.runUntil([&] { return quick.resumed && behindStuck.resumed && nextTick.resumed; });
    EXPECT_FALSE(stuck.resumed);
    unstuck.release();
    queue.runUntil([&] { return stuck.resumed; });
    EXPECT_NE(stuck.thread, nextTick.thread);
}

}  // namespace

#include "platform/Background.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <condition_variable>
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

Task<void> measureElsewhere(WorkerThreads* workers, const MainQueue* queue, WorkerReport* report, bool* resumedOnMain) {
    *report = co_await runInBackground(*workers, [](std::stop_token) {
        return WorkerReport{std::this_thread::get_id(), getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()))};
    });
    *resumedOnMain = queue->isCurrentThread();
}

TEST(BackgroundTest, WorkRunsOnALowPriorityWorkerAndTheTaskContinuesOnTheMainQueue) {
    ManualMainQueue queue;
    WorkerThreads workers;
    WorkerReport report;
    bool resumedOnMain = false;
    auto handle = spawn(queue, measureElsewhere(&workers, &queue, &report, &resumedOnMain));
    queue.runPending();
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

}  // namespace

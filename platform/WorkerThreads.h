#pragma once

#include <chrono>
#include <functional>
#include <condition_variable>
#include <cstdint>
#include <vector>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

#include "platform/Clock.h"

namespace pelorix::platform {

class DeadlineWatchdog;
class MainQueue;
struct DueJobs;

// Puts the calling thread at nice 10, so that background work yields to the UI. A refusal (a
// sandbox that forbids it) leaves the thread at normal priority: slower for the desktop, still
// correct.
void lowerCurrentThreadPriority();

// Low-priority worker threads for background work (measurements, file reads, requests). Each
// job starts at once on a thread of its own at nice 10, so that sampling never competes with
// the UI and a job that blocks (a request, a stuck share) never holds up another. A finished
// thread waits for the next job instead of ending, so a module sampling every second reuses the
// same thread rather than creating one per sample; one left idle for `idleLimit` ends, so the
// threads that start-up or a burst of work needed at once are not kept for the rest of the
// program's life. A job goes to the thread that went idle last,
// woken alone: its stack and caches are still warm, and the other idle threads stay asleep
// instead of taking turns. Destroying the pool requests stop on every job, lets the jobs
// already handed to it run, and joins every thread; create the pool after the main queue its
// jobs report to, so that it is destroyed first.
class WorkerThreads {
public:
    using Job = std::function<void(std::stop_token)>;
    using Completion = std::function<void()>;
    // Names a job handed to startAt(); cancelDue() takes it back if it has not started.
    struct DueTicket {
        std::weak_ptr<DueJobs> jobs;
        std::uint64_t id = 0;
    };

    explicit WorkerThreads(std::chrono::milliseconds idleLimit = std::chrono::seconds(5));
    ~WorkerThreads();
    WorkerThreads(const WorkerThreads&) = delete;
    WorkerThreads& operator=(const WorkerThreads&) = delete;

    // Any thread.
    void start(Job job);
    // Main-queue thread only. Runs `job` on a worker once the queue's clock reaches `deadline`,
    // then `completion` on the queue. Jobs due at the same deadline on the same queue run one
    // after another on one worker and their completions run together in one queue job, in the
    // order the jobs were handed over: periodic work that shares its ticks then wakes one worker
    // and the main thread once per tick, instead of once per job. On the real continuous clock
    // one worker holds all of a queue's deadlines: it sleeps until the earliest, runs its batch
    // and goes on to the next, so the main thread is not woken to hand jobs over and ticks of
    // different periods wake that one thread; should a batch still run when a later deadline with
    // jobs comes (a job that blocks), a watchdog timer gives the deadlines to another worker, so
    // the blocked job holds up only itself and the jobs after it in its batch, which the next
    // deadline's worker takes over along with the completions already earned. On another clock
    // (a test's virtual one) a queue timer hands each deadline's jobs to a worker of its own.
    // Jobs not started when the pool is destroyed are dropped with their completions, unrun.
    // `expectedNext` says when the caller expects to hand over its next job (periodic work): the
    // real clock's worker then waits for that deadline too, even before the job comes, so handing
    // the next job over wakes no thread.
    DueTicket startAt(MainQueue& queue, ContinuousInstant deadline, Job job, Completion completion,
                      std::optional<ContinuousInstant> expectedNext = std::nullopt);
    // Any thread. Drops the job and its completion if the job has not started yet; returns
    // whether it did. A started job runs to its end and its completion runs as usual.
    static bool cancelDue(const DueTicket& ticket);
    // Blocks until every job started so far has returned; for tests and shutdown. A worker
    // waiting for a deadline of the real clock (startAt) counts as running until then.
    void waitUntilIdle();
    // Jobs started and not yet returned, workers waiting for a real-clock deadline included.
    std::size_t runningCount() const;
    // Threads the pool holds, running or waiting for work; not those that ended idle.
    std::size_t threadCount() const;

private:
    // One thread with its own wake-up, so that handing it a job wakes it and no other.
    struct Worker {
        std::condition_variable wake;
        Job job;  // handed over, not yet taken
        std::thread thread;
    };
    void serve(Worker& worker);
    // Joins the threads that ended idle; not under the lock, which they took last.
    void joinRetired();
    // Makes the watchdog for batches that overrun their tick, once: only pools with work on the
    // real clock need its thread.
    void watchOverruns();

    mutable std::mutex mutex_;
    std::condition_variable allDone_;
    std::vector<Worker*> idle_;  // waiting for a job, the most recently idle last
    std::size_t running_ = 0;    // jobs started and not yet returned
    bool stopping_ = false;
    std::stop_source stop_;
    std::vector<std::unique_ptr<Worker>> workers_;
    std::vector<std::unique_ptr<Worker>> retired_;  // ended idle, not yet joined
    std::chrono::milliseconds idleLimit_;
    std::shared_ptr<DueJobs> due_;
    std::once_flag watchdogMade_;
    std::unique_ptr<DeadlineWatchdog> watchdog_;
};

}  // namespace pelorix::platform

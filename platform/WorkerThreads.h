#pragma once

#include <functional>
#include <condition_variable>
#include <deque>
#include <vector>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

namespace pelorix::platform {

// Puts the calling thread at nice 10, so that background work yields to the UI. A refusal (a
// sandbox that forbids it) leaves the thread at normal priority: slower for the desktop, still
// correct.
void lowerCurrentThreadPriority();

// Low-priority worker threads for background work (measurements, file reads, requests). Each
// job starts at once on a thread of its own at nice 10, so that sampling never competes with
// the UI and a job that blocks (a request, a stuck share) never holds up another. Threads are
// long-lived: a finished one waits for the next job instead of ending, so a module sampling
// every second reuses the same thread rather than creating one per sample, and the pool only
// grows to the most jobs ever running at once. Destroying the pool requests stop on every
// job, lets the jobs already handed to it run, and joins every thread; create the pool after
// the main queue its jobs report to, so that it is destroyed first.
class WorkerThreads {
public:
    using Job = std::function<void(std::stop_token)>;

    WorkerThreads() = default;
    ~WorkerThreads();
    WorkerThreads(const WorkerThreads&) = delete;
    WorkerThreads& operator=(const WorkerThreads&) = delete;

    // Any thread.
    void start(Job job);
    // Blocks until every job started so far has returned; for tests and shutdown.
    void waitUntilIdle();
    // Jobs started and not yet returned.
    std::size_t runningCount() const;
    // Threads the pool holds, running or waiting for work.
    std::size_t threadCount() const;

private:
    void serve();

    mutable std::mutex mutex_;
    std::condition_variable jobReady_;
    std::condition_variable allDone_;
    std::deque<Job> queue_;
    std::size_t waiting_ = 0;  // threads blocked for a job
    std::size_t running_ = 0;  // jobs started, queued or running
    bool stopping_ = false;
    std::stop_source stop_;
    std::vector<std::thread> threads_;
};

}  // namespace pelorix::platform

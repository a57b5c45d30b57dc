#pragma once

#include <functional>
#include <list>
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
// job runs on a thread of its own at nice 10, so that sampling never competes with the UI.
// Destroying the pool requests stop on every running job and joins it; create the pool after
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
    std::size_t runningCount() const;

private:
    struct Worker {
        std::jthread thread;
        std::shared_ptr<bool> finished;
    };
    void reapFinished();

    mutable std::mutex mutex_;
    std::list<Worker> workers_;
};

}  // namespace pelorix::platform

#include "platform/WorkerThreads.h"

#include <sys/resource.h>
#include <unistd.h>

#include <utility>

namespace pelorix::platform {

void lowerCurrentThreadPriority() {
    (void)setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
}

WorkerThreads::~WorkerThreads() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stop_.request_stop();
    jobReady_.notify_all();
    // A job may still start another while the pool shuts down; join until no thread is left.
    for (;;) {
        std::vector<std::thread> threads;
        {
            std::lock_guard lock(mutex_);
            threads.swap(threads_);
        }
        if (threads.empty()) break;
        for (auto& thread : threads) thread.join();
    }
}

void WorkerThreads::start(Job job) {
    std::lock_guard lock(mutex_);
    running_ += 1;
    queue_.push_back(std::move(job));
    // Every queued job needs a thread of its own now: wake a waiting one, or add one.
    if (queue_.size() <= waiting_) {
        jobReady_.notify_one();
    } else {
        threads_.emplace_back([this] { serve(); });
    }
}

void WorkerThreads::serve() {
    lowerCurrentThreadPriority();
    std::unique_lock lock(mutex_);
    for (;;) {
        waiting_ += 1;
        jobReady_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        waiting_ -= 1;
        if (queue_.empty()) return;  // stopping, and nothing left that was handed over
        Job job = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        job(stop_.get_token());
        job = nullptr;  // release captures on the worker, before reporting
        lock.lock();
        running_ -= 1;
        if (running_ == 0) allDone_.notify_all();
    }
}

void WorkerThreads::waitUntilIdle() {
    std::unique_lock lock(mutex_);
    allDone_.wait(lock, [this] { return running_ == 0; });
}

std::size_t WorkerThreads::runningCount() const {
    std::lock_guard lock(mutex_);
    return running_;
}

std::size_t WorkerThreads::threadCount() const {
    std::lock_guard lock(mutex_);
    return threads_.size();
}

}  // namespace pelorix::platform

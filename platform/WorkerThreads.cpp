#include "platform/WorkerThreads.h"

#include <sys/resource.h>
#include <unistd.h>

#include <utility>

namespace pelorix::platform {

void lowerCurrentThreadPriority() {
    (void)setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
}

WorkerThreads::~WorkerThreads() {
    std::list<Worker> workers;
    {
        std::lock_guard lock(mutex_);
        workers.swap(workers_);
    }
    for (auto& worker : workers) {
        worker.thread.request_stop();
    }
    // std::jthread joins on destruction.
}

void WorkerThreads::start(Job job) {
    std::lock_guard lock(mutex_);
    reapFinished();
    auto finished = std::make_shared<bool>(false);
    // `finished` is written under mutex_ by the worker, after the job has returned.
    workers_.push_back(Worker{std::jthread([this, job = std::move(job), finished](std::stop_token stop) mutable {
                                  lowerCurrentThreadPriority();
                                  job(stop);
                                  job = nullptr;  // release captures on the worker, before reporting
                                  std::lock_guard lock(mutex_);
                                  *finished = true;
                              }),
                              finished});
}

void WorkerThreads::reapFinished() {
    // Called with mutex_ held; a finished worker only has to return from its lambda, which
    // needs no lock any more, so joining it here cannot deadlock.
    for (auto it = workers_.begin(); it != workers_.end();) {
        if (*it->finished) {
            it->thread.join();
            it = workers_.erase(it);
        } else {
            ++it;
        }
    }
}

void WorkerThreads::waitUntilIdle() {
    std::list<Worker> workers;
    {
        std::lock_guard lock(mutex_);
        workers.swap(workers_);
    }
    for (auto& worker : workers) {
        worker.thread.join();
    }
}

std::size_t WorkerThreads::runningCount() const {
    std::lock_guard lock(mutex_);
    std::size_t running = 0;
    for (const auto& worker : workers_) {
        running += *worker.finished ? 0 : 1;
    }
    return running;
}

}  // namespace pelorix::platform

#include "platform/readers/SerialWorkerThread.h"

#include <pthread.h>

#include <string>

#include "platform/AlternateSignalStack.h"
#include "platform/WorkerThreads.h"

namespace pelorix::platform {

SerialWorkerThread::SerialWorkerThread(const char* name) : thread_(withAlternateSignalStack([this] { run(); })) {
    // Thread names are limited to 15 bytes; a longer one is refused, which only loses the name.
    (void)pthread_setname_np(thread_.native_handle(), std::string(name).substr(0, 15).c_str());
}

SerialWorkerThread::~SerialWorkerThread() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        jobs_.clear();
    }
    wake_.notify_one();
    thread_.join();
}

void SerialWorkerThread::submit(Job job) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void SerialWorkerThread::run() {
    lowerCurrentThreadPriority();
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (stopping_) return;
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        job();
        job = nullptr;  // release what the job holds before waiting again
        lock.lock();
    }
}

}  // namespace pelorix::platform

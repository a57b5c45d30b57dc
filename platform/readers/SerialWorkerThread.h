#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace pelorix::platform {

// One long-lived low-priority thread that runs submitted jobs one at a time, in order: the
// background queue of a reader whose scans must never overlap. Jobs may be submitted from any
// thread; destruction runs what is queued no further and joins the thread after the running job.
class SerialWorkerThread {
public:
    using Job = std::function<void()>;

    explicit SerialWorkerThread(const char* name);
    ~SerialWorkerThread();
    SerialWorkerThread(const SerialWorkerThread&) = delete;
    SerialWorkerThread& operator=(const SerialWorkerThread&) = delete;

    void submit(Job job);

private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace pelorix::platform

#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <mutex>

#include "PelorixFanControlHelper/WorkQueue.h"

namespace pelorix::helper {

// The helper's serial queue, expiry timer and SIGTERM handling on one thread: an epoll loop over
// an eventfd (posted work), a timerfd on CLOCK_BOOTTIME and a signalfd. Nothing polls.
// SIGTERM must already be blocked in every thread (blockTerminationSignal) so that it only
// arrives through the signalfd.
class HelperEventLoop final : public WorkQueue {
public:
    HelperEventLoop(std::chrono::milliseconds tickInterval, std::function<void()> onTick,
                    std::function<void()> onTermination);
    ~HelperEventLoop() override;
    HelperEventLoop(const HelperEventLoop&) = delete;
    HelperEventLoop& operator=(const HelperEventLoop&) = delete;

    // Any thread.
    void post(std::function<void()> work) override;
    // Runs until stop() is called from within a handler.
    void run();
    void stop() { stopped_ = true; }

    // Blocks SIGTERM in the calling thread and in every thread it creates afterwards; throws
    // HelperSystemError.
    static void blockTerminationSignal();

private:
    void runPostedWork();
    void drain(int fd);

    std::function<void()> onTick_;
    std::function<void()> onTermination_;
    int epollFD_ = -1;
    int wakeFD_ = -1;
    int timerFD_ = -1;
    int signalFD_ = -1;
    bool stopped_ = false;

    std::mutex queueLock_;
    std::deque<std::function<void()>> queue_;
};

}  // namespace pelorix::helper

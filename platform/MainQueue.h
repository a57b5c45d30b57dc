#pragma once

#include <cstdint>
#include <functional>

#include "platform/Clock.h"

namespace pelorix::platform {

// The main thread's work queue. Everything that owns UI state, view models or preferences runs
// on it; background work hands its results back through post().
//
// - post() may be called from any thread; the job runs later on the main thread, in FIFO order.
// - schedule()/cancel() are main-thread only. A scheduled job runs on the main thread once the
//   queue's clock reaches the deadline (never earlier, never synchronously inside schedule()).
class MainQueue {
public:
    using Job = std::function<void()>;
    using TimerId = std::uint64_t;

    virtual ~MainQueue() = default;

    virtual void post(Job job) = 0;
    virtual TimerId schedule(ContinuousInstant deadline, Job job) = 0;
    // Cancelling an unknown, fired or already cancelled timer does nothing.
    virtual void cancel(TimerId timer) = 0;
    virtual const Clock& clock() const = 0;
    // True on the thread that drains this queue.
    virtual bool isCurrentThread() const = 0;
};

}  // namespace pelorix::platform

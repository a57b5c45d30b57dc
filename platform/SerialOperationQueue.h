#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/MainQueue.h"
#include "platform/Task.h"
#include "platform/TaskHandle.h"

namespace pelorix::platform {

// Runs asynchronous operations one at a time, in the order they were enqueued: an operation
// starts only after the previous one has ended, even while that one is suspended awaiting a
// reply. Operations run as tasks of their own on the main queue, so a caller's cancellation
// does not stop an operation already queued; cancelPending() does, for those not yet started.
//
//   Task<void> FanControl::reconnect() {
//       co_await operations_.enqueue([this]() -> Task<void> { return reconnectStep(); });
//   }
//
// Main-thread only. The queue object may be destroyed while operations are in flight: they
// keep running in order.
class SerialOperationQueue {
public:
    using Operation = std::function<Task<void>()>;

    explicit SerialOperationQueue(MainQueue& queue) : queue_(queue) {}

    // Completes once this operation has ended; rethrows what it threw. An operation cancelled by
    // cancelPending() before it started throws TaskCancelled here, without having run.
    Task<void> enqueue(Operation operation);

    // Skips every enqueued operation that has not started yet; the running one continues.
    void cancelPending();

    // The task of the most recently enqueued operation (empty before the first).
    TaskHandle tail() const { return tail_; }

private:
    struct Entry {
        bool started = false;
        bool cancelled = false;
    };

    MainQueue& queue_;
    TaskHandle tail_;
    std::vector<std::weak_ptr<Entry>> waiting_;
};

}  // namespace pelorix::platform

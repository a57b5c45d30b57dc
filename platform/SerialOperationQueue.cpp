#include "platform/SerialOperationQueue.h"

#include <algorithm>
#include <exception>

namespace pelorix::platform {

namespace {

template <typename Entry>
Task<void> runInTurn(TaskHandle previous, SerialOperationQueue::Operation operation, std::shared_ptr<Entry> entry) {
    co_await previous.join();
    if (entry->cancelled) {
        throw TaskCancelled{};
    }
    entry->started = true;
    co_await operation();
}

Task<void> awaitEnd(TaskHandle operation) {
    co_await operation.join();
    if (auto error = operation.error()) {
        std::rethrow_exception(error);
    }
}

}  // namespace

// Not a coroutine itself: the operation takes its place in the line when enqueue() is called,
// not when the caller first awaits the returned task.
Task<void> SerialOperationQueue::enqueue(Operation operation) {
    auto entry = std::make_shared<Entry>();
    std::erase_if(waiting_, [](const auto& weak) {
        auto live = weak.lock();
        return !live || live->started;
    });
    waiting_.push_back(entry);
    TaskHandle handle = spawn(queue_, runInTurn(tail_, std::move(operation), std::move(entry)));
    tail_ = handle;
    return awaitEnd(std::move(handle));
}

void SerialOperationQueue::cancelPending() {
    for (const auto& weak : waiting_) {
        if (auto entry = weak.lock(); entry && !entry->started) {
            entry->cancelled = true;
        }
    }
    waiting_.clear();
}

}  // namespace pelorix::platform

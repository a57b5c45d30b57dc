#pragma once

#include <memory>
#include <optional>
#include <stop_token>

#include "platform/Clock.h"
#include "platform/Task.h"
#include "platform/TaskRuntime.h"

namespace pelorix::platform {

namespace detail {

// Parks the task until the queue's clock reaches the deadline. Throws TaskCancelled when the
// task is (or gets) cancelled first; the wake-up then comes on the next queue turn instead of
// at the deadline.
class SleepAwaiter {
public:
    explicit SleepAwaiter(std::optional<ContinuousInstant> deadline, ContinuousDuration delay)
        : deadline_(deadline), delay_(delay) {}

    bool await_ready() const noexcept { return false; }

    template <typename P>
    bool await_suspend(std::coroutine_handle<P> task) {
        auto& context = contextOf(task);
        if (cancelledBeforeSuspending(context, reason_)) {
            return false;
        }
        queue_ = context.queue;
        // A relative sleep counts from the moment it starts, on the queue's clock.
        const auto deadline = deadline_ ? *deadline_ : queue_->clock().now() + delay_;
        auto suspension = std::make_shared<Suspension>(context, task, &reason_);
        timer_ = queue_->schedule(deadline, [suspension] { suspension->resolve(WakeReason::ready); });
        onCancel_.emplace(context.token, CancelHook{suspension});
        return true;
    }

    void await_resume() {
        onCancel_.reset();
        if (queue_) {
            queue_->cancel(timer_);
        }
        if (reason_ == WakeReason::cancelled) {
            throw TaskCancelled{};
        }
    }

private:
    std::optional<ContinuousInstant> deadline_;
    ContinuousDuration delay_;
    WakeReason reason_ = WakeReason::ready;
    MainQueue* queue_ = nullptr;
    MainQueue::TimerId timer_ = 0;
    std::optional<std::stop_callback<CancelHook>> onCancel_;
};

}  // namespace detail

// `co_await sleepFor(2s)`: until the queue clock's now plus the duration, without tolerance.
inline detail::SleepAwaiter sleepFor(ContinuousDuration duration) {
    return detail::SleepAwaiter(std::nullopt, duration);
}

// `co_await sleepUntil(deadline)`: a deadline already passed wakes on the next timer turn.
inline detail::SleepAwaiter sleepUntil(ContinuousInstant deadline) {
    return detail::SleepAwaiter(deadline, ContinuousDuration::zero());
}

}  // namespace pelorix::platform

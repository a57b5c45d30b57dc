#pragma once

#include <exception>
#include <memory>

#include "platform/MainQueue.h"
#include "platform/Task.h"
#include "platform/TaskRuntime.h"

namespace pelorix::platform {

// A spawned task seen from outside: cancel it, ask whether it ended, or await its end.
// Copyable; all copies name the same task. An empty handle (default-constructed) names none.
// Main-thread only, except cancel(), which any thread may call.
class TaskHandle {
public:
    TaskHandle() = default;
    explicit TaskHandle(std::shared_ptr<detail::TaskControl> control) : control_(std::move(control)) {}

    explicit operator bool() const { return static_cast<bool>(control_); }

    // Requests cancellation; harmless after the end and on an empty handle.
    void cancel() const;
    bool isCancelled() const;
    bool isDone() const;
    // The exception the task ended with (TaskAbandoned when it was destroyed unfinished), or
    // null.
    std::exception_ptr error() const;

    // `co_await handle.join()` returns once the task has ended, whatever the outcome; it does
    // not observe the awaiting task's cancellation (the awaited one keeps running). Joining an
    // empty handle returns at once.
    class JoinAwaiter {
    public:
        explicit JoinAwaiter(std::shared_ptr<detail::TaskControl> control) : control_(std::move(control)) {}
        bool await_ready() const noexcept { return !control_ || control_->done; }
        template <typename P>
        void await_suspend(std::coroutine_handle<P> task) {
            control_->joiners.push_back(std::make_shared<detail::Suspension>(detail::contextOf(task), task, &reason_));
        }
        void await_resume() const noexcept {}

    private:
        std::shared_ptr<detail::TaskControl> control_;
        detail::WakeReason reason_ = detail::WakeReason::ready;
    };
    JoinAwaiter join() const { return JoinAwaiter(control_); }

    friend bool operator==(const TaskHandle&, const TaskHandle&) = default;

private:
    std::shared_ptr<detail::TaskControl> control_;
};

namespace detail {
TaskHandle spawnRoot(MainQueue& queue, std::coroutine_handle<> handle, PromiseBase& promise);
}

// Starts a detached task on the queue. It begins on a later turn of the queue (never inside
// spawn()), with a cancellation of its own that the handle controls.
inline TaskHandle spawn(MainQueue& queue, Task<void> task) {
    auto handle = task.release();
    assert(handle && "spawning an empty Task");
    return detail::spawnRoot(queue, handle, handle.promise());
}

}  // namespace pelorix::platform

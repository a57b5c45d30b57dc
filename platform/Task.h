#pragma once

// Main-thread coroutines.
//
// Task<T> is a lazy, single-threaded coroutine: it starts when awaited by another Task or when
// spawned onto a MainQueue, and every step of it runs on that queue's thread. Awaiting a Task
// runs it inline (it inherits the awaiting task's queue and cancellation); exceptions thrown in
// it come out of the co_await.
//
//   Task<int> measure(WorkerThreads& workers) {
//       co_await sleepFor(2s);                                  // on the queue's clock
//       co_return co_await runInBackground(workers, [](std::stop_token) { return 42; });
//   }
//   Task<void> loop(WorkerThreads& workers) {
//       for (;;) {
//           int value = co_await measure(workers);              // throws TaskCancelled once
//           ...                                                 // the handle is cancelled
//       }
//   }
//   TaskHandle handle = spawn(mainQueue, loop(workers));         // runs on a later turn
//   handle.cancel();                                             // cooperative
//
// Cancellation is cooperative and never resumes anything inline: suspended awaits that observe
// it (sleeps, replies, checks) throw TaskCancelled when the task resumes on a later queue turn.
// Code between awaits reads it with `co_await currentCancellation()` or
// `co_await throwIfCancelled()`.
//
// Lifetime rules:
// - The queue must outlive every task, worker and reply sender that can post to it.
// - A coroutine lambda's captures are not copied into its frame: pass what a task needs as
//   parameters (by value), never through lambda captures or references to locals that end.
// - Dropping a TaskHandle does not cancel the task (it runs to its end); a task that nothing can
//   resume any more is destroyed, its destructors run, and its joiners see TaskAbandoned.
//
// GCC 12 miscompiles two shapes inside coroutines; avoid them in every Task:
// - co_await inside a conditional expression (`c ? co_await a : co_await b`): use if/else.
// - a lambda written inside a co_await operand (`co_await q.enqueue([=] {...})`): its
//   captures get destroyed twice. Bind the lambda (or the std::function) to a named local
//   first and move it in.

#include <cassert>
#include <coroutine>
#include <exception>
#include <optional>
#include <stop_token>
#include <utility>

#include "platform/TaskErrors.h"
#include "platform/TaskRuntime.h"

namespace pelorix::platform {

template <typename T = void>
class [[nodiscard]] Task;

namespace detail {

template <typename T>
struct TaskPromise : PromiseBase {
    std::optional<T> value;

    Task<T> get_return_object();
    template <typename U>
    void return_value(U&& result) {
        value.emplace(std::forward<U>(result));
    }
    T take() {
        if (exception) {
            std::rethrow_exception(exception);
        }
        return std::move(*value);
    }
};

template <>
struct TaskPromise<void> : PromiseBase {
    Task<void> get_return_object();
    void return_void() noexcept {}
    void take() {
        if (exception) {
            std::rethrow_exception(exception);
        }
    }
};

}  // namespace detail

template <typename T>
class [[nodiscard]] Task {
public:
    using promise_type = detail::TaskPromise<T>;
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    explicit Task(Handle handle) : handle_(handle) {}
    Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, nullptr);
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { reset(); }

    class Awaiter {
    public:
        explicit Awaiter(Handle child) : child_(child) {}
        bool await_ready() const noexcept { return false; }
        template <typename P>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<P> parent) {
            child_.promise().context = &detail::contextOf(parent);
            child_.promise().continuation = parent;
            return child_;
        }
        T await_resume() { return child_.promise().take(); }

    private:
        Handle child_;
    };

    Awaiter operator co_await() && {
        assert(handle_ && "awaiting an empty Task");
        assert(!handle_.done() && "a Task can be awaited only once");
        return Awaiter(handle_);
    }

    // For spawn(): hands over the frame.
    Handle release() { return std::exchange(handle_, nullptr); }

private:
    void reset() {
        if (handle_) {
            std::exchange(handle_, nullptr).destroy();
        }
    }

    Handle handle_;
};

namespace detail {

template <typename T>
Task<T> TaskPromise<T>::get_return_object() {
    return Task<T>(std::coroutine_handle<TaskPromise<T>>::from_promise(*this));
}

inline Task<void> TaskPromise<void>::get_return_object() {
    return Task<void>(std::coroutine_handle<TaskPromise<void>>::from_promise(*this));
}

// Awaiters that read the task's context without suspending.
struct CancellationAwaiter {
    std::stop_token token;
    bool await_ready() const noexcept { return false; }
    template <typename P>
    bool await_suspend(std::coroutine_handle<P> task) {
        token = contextOf(task).token;
        return false;
    }
    std::stop_token await_resume() const { return token; }
};

struct QueueAwaiter {
    MainQueue* queue = nullptr;
    bool await_ready() const noexcept { return false; }
    template <typename P>
    bool await_suspend(std::coroutine_handle<P> task) {
        queue = contextOf(task).queue;
        return false;
    }
    MainQueue& await_resume() const { return *queue; }
};

struct NextTurnAwaiter {
    WakeReason reason = WakeReason::ready;
    bool await_ready() const noexcept { return false; }
    template <typename P>
    void await_suspend(std::coroutine_handle<P> task) {
        std::make_shared<Suspension>(contextOf(task), task, &reason)->resolve(WakeReason::ready);
    }
    void await_resume() const noexcept {}
};

}  // namespace detail

// The running task's cancellation token (a std::stop_token, so it can be handed to workers).
inline detail::CancellationAwaiter currentCancellation() {
    return {};
}

// The queue the running task runs on.
inline detail::QueueAwaiter currentQueue() {
    return {};
}

// Throws TaskCancelled when the running task has been cancelled.
inline Task<void> throwIfCancelled() {
    auto token = co_await currentCancellation();
    if (token.stop_requested()) {
        throw TaskCancelled{};
    }
}

// Gives the queue a turn: the task continues in a later job on the same queue, after the jobs
// already posted. Does not observe cancellation.
inline detail::NextTurnAwaiter nextTurn() {
    return {};
}

}  // namespace pelorix::platform

#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <utility>
#include <variant>

#include "platform/Task.h"
#include "platform/TaskRuntime.h"
#include "platform/WorkerThreads.h"

namespace pelorix::platform {

namespace detail {

template <typename R>
class BackgroundAwaiter {
public:
    BackgroundAwaiter(WorkerThreads& workers, std::function<R(std::stop_token)> work)
        : workers_(workers), work_(std::move(work)) {}

    bool await_ready() const noexcept { return false; }

    template <typename P>
    void await_suspend(std::coroutine_handle<P> task) {
        auto& context = contextOf(task);
        auto suspension = std::make_shared<Suspension>(context, task, &reason_);
        // The worker writes into this awaiter: the task cannot be resumed or destroyed before
        // the worker resolves `suspension`, which keeps the frame alive.
        workers_.start([this, suspension, taskStop = context.token](std::stop_token poolStop) {
            std::stop_source stop;
            std::stop_callback onTaskCancel(taskStop, [&stop] { stop.request_stop(); });
            std::stop_callback onPoolStop(poolStop, [&stop] { stop.request_stop(); });
            try {
                if constexpr (std::is_void_v<R>) {
                    work_(stop.get_token());
                    result_.emplace();
                } else {
                    result_.emplace(work_(stop.get_token()));
                }
            } catch (...) {
                error_ = std::current_exception();
            }
            suspension->resolve(WakeReason::ready);
        });
    }

    R await_resume() {
        if (error_) {
            std::rethrow_exception(error_);
        }
        if constexpr (!std::is_void_v<R>) {
            return std::move(*result_);
        }
    }

private:
    using Stored = std::conditional_t<std::is_void_v<R>, std::monostate, R>;

    WorkerThreads& workers_;
    std::function<R(std::stop_token)> work_;
    WakeReason reason_ = WakeReason::ready;
    std::optional<Stored> result_;
    std::exception_ptr error_;
};

}  // namespace detail

// Runs `work` on a low-priority worker thread and continues the task on its main queue with the
// result, or with the exception `work` threw. `work` receives a stop token that fires when the
// awaiting task is cancelled or the pool shuts down; the task waits for `work` to return either
// way (the work may reference the task's locals), so check cancellation after it if the result
// should be dropped.
//
//   auto sample = co_await runInBackground(workers, [&sampler](std::stop_token) { return sampler.sample(); });
template <typename F>
auto runInBackground(WorkerThreads& workers, F work) {
    using R = std::invoke_result_t<F&, std::stop_token>;
    return detail::BackgroundAwaiter<R>(workers, std::function<R(std::stop_token)>(std::move(work)));
}

}  // namespace pelorix::platform

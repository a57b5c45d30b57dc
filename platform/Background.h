#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <utility>
#include <variant>

#include "platform/Clock.h"
#include "platform/Task.h"
#include "platform/TaskErrors.h"
#include "platform/TaskRuntime.h"
#include "platform/WorkerThreads.h"

namespace pelorix::platform {

namespace detail {

// What a background job returned or threw, handed from the worker to the resumed task.
template <typename R>
struct BackgroundOutcome {
    using Stored = std::conditional_t<std::is_void_v<R>, std::monostate, R>;
    std::optional<Stored> result;
    std::exception_ptr error;

    void run(const std::function<R(std::stop_token)>& work, std::stop_token stop) {
        try {
            if constexpr (std::is_void_v<R>) {
                work(stop);
                result.emplace();
            } else {
                result.emplace(work(stop));
            }
        } catch (...) {
            error = std::current_exception();
        }
    }

    R take() {
        if (error) {
            std::rethrow_exception(error);
        }
        if constexpr (!std::is_void_v<R>) {
            return std::move(*result);
        }
    }
};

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
            outcome_.run(work_, stop.get_token());
            suspension->resolve(WakeReason::ready);
        });
    }

    R await_resume() { return outcome_.take(); }

private:
    WorkerThreads& workers_;
    std::function<R(std::stop_token)> work_;
    WakeReason reason_ = WakeReason::ready;
    BackgroundOutcome<R> outcome_;
};

// Drops a job that has not started and wakes the task as cancelled; a started job runs to its
// end and wakes the task as usual.
struct DueCancelHook {
    std::weak_ptr<Suspension> suspension;
    WorkerThreads::DueTicket ticket;
    void operator()() const {
        // Held across the cancel: the dropped job's completion may hold the last reference.
        if (auto live = suspension.lock(); live && WorkerThreads::cancelDue(ticket)) {
            live->resolve(WakeReason::cancelled);
        }
    }
};

template <typename R>
class DueBackgroundAwaiter {
public:
    DueBackgroundAwaiter(WorkerThreads& workers, ContinuousInstant deadline, std::function<R(std::stop_token)> work,
                         std::optional<ContinuousDuration> period)
        : workers_(workers), deadline_(deadline), work_(std::move(work)), period_(period) {}

    bool await_ready() const noexcept { return false; }

    template <typename P>
    bool await_suspend(std::coroutine_handle<P> task) {
        auto& context = contextOf(task);
        if (cancelledBeforeSuspending(context, reason_)) {
            return false;
        }
        auto suspension = std::make_shared<Suspension>(context, task, &reason_);
        // The outcome is shared: a worker may still write it while the task is being cancelled.
        auto job = [work = std::move(work_), outcome = outcome_](std::stop_token stop) { outcome->run(work, stop); };
        // The completion runs inside the queue job that hands over the whole batch.
        std::optional<ContinuousInstant> expectedNext;
        if (period_) expectedNext = ContinuousInstant{deadline_.sinceBoot + *period_};
        auto ticket = workers_.startAt(
            *context.queue, deadline_, std::move(job), [suspension] { suspension->resolveHere(WakeReason::ready); },
            expectedNext);
        onCancel_.emplace(context.token, DueCancelHook{suspension, std::move(ticket)});
        return true;
    }

    R await_resume() {
        onCancel_.reset();
        if (reason_ == WakeReason::cancelled) {
            throw TaskCancelled{};
        }
        return outcome_->take();
    }

private:
    WorkerThreads& workers_;
    ContinuousInstant deadline_;
    std::function<R(std::stop_token)> work_;
    std::optional<ContinuousDuration> period_;
    std::shared_ptr<BackgroundOutcome<R>> outcome_ = std::make_shared<BackgroundOutcome<R>>();
    WakeReason reason_ = WakeReason::ready;
    std::optional<std::stop_callback<DueCancelHook>> onCancel_;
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

// Like runInBackground(), but `work` starts once the queue's clock reaches `deadline` (see
// WorkerThreads::startAt: work due at the same deadline runs on one worker and the tasks resume
// together). Cancelling the task before `work` started throws TaskCancelled at once; once it
// started, the task waits for it as runInBackground() does. Periodic work gives its `period`: the
// caller expects to hand over its next work one period after `deadline` (see startAt's
// `expectedNext`).
template <typename F>
auto runInBackgroundAt(WorkerThreads& workers, ContinuousInstant deadline, F work,
                       std::optional<ContinuousDuration> period = std::nullopt) {
    using R = std::invoke_result_t<F&, std::stop_token>;
    return detail::DueBackgroundAwaiter<R>(workers, deadline, std::function<R(std::stop_token)>(std::move(work)),
                                           period);
}

}  // namespace pelorix::platform

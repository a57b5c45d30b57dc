#pragma once

// The machinery under Task<T>: who owns a suspended coroutine and how it gets resumed. Users of
// the coroutine core never name anything in here; see Task.h.
//
// Ownership: a spawned task's coroutine frames are owned by its RootFrame, and the RootFrame
// is owned by whatever can resume the task: the queue job that is running it, or the
// Suspension of the await it is parked in. A Suspension in turn is held by whoever will resolve
// it (a timer job, a reply sender, a worker thread, a task it joins). When every such holder is
// gone without resolving, nothing can resume the task any more: the RootFrame dies and destroys
// the frames, running their destructors. Things living inside a frame (stop callbacks) refer to
// their Suspension only weakly, so no frame keeps itself alive.

#include <coroutine>
#include <exception>
#include <memory>
#include <mutex>
#include <stop_token>
#include <type_traits>
#include <vector>

#include "platform/MainQueue.h"

namespace pelorix::platform::detail {

class RootFrame;
class Suspension;

// What every awaiter in a task reaches through its promise: the queue, the task's cancellation
// and its root.
struct TaskContext {
    MainQueue* queue = nullptr;
    std::stop_token token;
    RootFrame* root = nullptr;
};

enum class WakeReason { ready, cancelled, timedOut };

struct PromiseBase {
    TaskContext* context = nullptr;
    std::coroutine_handle<> continuation;
    std::exception_ptr exception;

    std::suspend_always initial_suspend() noexcept { return {}; }

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        template <typename P>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<P> finished) noexcept {
            auto continuation = finished.promise().continuation;
            return continuation ? continuation : std::noop_coroutine();
        }
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void unhandled_exception() noexcept { exception = std::current_exception(); }
};

template <typename P>
TaskContext& contextOf(std::coroutine_handle<P> handle) {
    static_assert(std::is_base_of_v<PromiseBase, P>, "this can only be awaited inside a pelorix Task");
    return *handle.promise().context;
}

// The completion record a TaskHandle reads; main-thread only, except `stop` (thread-safe).
struct TaskControl {
    std::stop_source stop;
    bool done = false;
    std::exception_ptr error;
    std::vector<std::shared_ptr<Suspension>> joiners;

    void finish(std::exception_ptr failure);
};

class RootFrame : public std::enable_shared_from_this<RootFrame> {
public:
    RootFrame(MainQueue& queue, std::coroutine_handle<> handle, PromiseBase& promise,
              std::shared_ptr<TaskControl> control);
    ~RootFrame();
    RootFrame(const RootFrame&) = delete;
    RootFrame& operator=(const RootFrame&) = delete;

    // Posts the first resumption.
    static void start(const std::shared_ptr<RootFrame>& root);
    // Resumes `leaf` (the innermost suspended coroutine of this task) on the calling main-thread
    // job and finishes the task when that ran it to its end.
    static void resume(const std::shared_ptr<RootFrame>& root, std::coroutine_handle<> leaf);

    TaskContext& context() { return context_; }

private:
    void finishIfDone();

    std::coroutine_handle<> handle_;
    PromiseBase* promise_;
    std::shared_ptr<TaskControl> control_;
    TaskContext context_;
};

// One suspended await. resolve() may be called from any thread; the first call wins, records
// why the task wakes and posts the resumption to the task's queue (never resumes inline, so a
// cancel() or send() never runs task code re-entrantly).
class Suspension {
public:
    Suspension(TaskContext& context, std::coroutine_handle<> leaf, WakeReason* reason);
    bool resolve(WakeReason why);
    // Like resolve(), but resumes the task on the calling thread, which must be the task's queue
    // thread inside a job of its own (not inside task code), so that several tasks woken by one
    // event resume in one queue turn instead of one posted job each.
    bool resolveHere(WakeReason why);

private:
    // The first call wins: records why and hands over the root that keeps the task alive.
    std::shared_ptr<RootFrame> claim(WakeReason why);

    std::mutex mutex_;
    bool resolved_ = false;
    std::shared_ptr<RootFrame> root_;
    std::coroutine_handle<> leaf_;
    WakeReason* reason_;
    MainQueue* queue_;
};

// An awaiter's first step: a task already cancelled does not suspend; it wakes as cancelled.
inline bool cancelledBeforeSuspending(const TaskContext& context, WakeReason& reason) {
    if (!context.token.stop_requested()) return false;
    reason = WakeReason::cancelled;
    return true;
}

// Resolves its Suspension as cancelled; registered as a std::stop_callback inside the frame,
// hence the weak reference.
struct CancelHook {
    std::weak_ptr<Suspension> suspension;
    void operator()() const {
        if (auto live = suspension.lock()) {
            live->resolve(WakeReason::cancelled);
        }
    }
};

}  // namespace pelorix::platform::detail

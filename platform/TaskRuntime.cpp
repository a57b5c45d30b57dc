#include "platform/TaskRuntime.h"

#include <utility>

#include "platform/TaskErrors.h"

namespace pelorix::platform::detail {

void TaskControl::finish(std::exception_ptr failure) {
    done = true;
    error = std::move(failure);
    auto waiting = std::move(joiners);
    joiners.clear();
    for (auto& joiner : waiting) {
        joiner->resolve(WakeReason::ready);
    }
}

RootFrame::RootFrame(MainQueue& queue, std::coroutine_handle<> handle, PromiseBase& promise,
                     std::shared_ptr<TaskControl> control)
    : handle_(handle), promise_(&promise), control_(std::move(control)) {
    context_.queue = &queue;
    context_.token = control_->stop.get_token();
    context_.root = this;
    promise_->context = &context_;
}

RootFrame::~RootFrame() {
    if (!handle_) {
        return;
    }
    // Nothing can resume this task any more: unwind its frames so their destructors run, and
    // release whoever waits for it.
    std::exchange(handle_, nullptr).destroy();
    control_->finish(std::make_exception_ptr(TaskAbandoned{}));
}

void RootFrame::start(const std::shared_ptr<RootFrame>& root) {
    root->context_.queue->post([root] { resume(root, root->handle_); });
}

void RootFrame::resume(const std::shared_ptr<RootFrame>& root, std::coroutine_handle<> leaf) {
    leaf.resume();
    root->finishIfDone();
}

void RootFrame::finishIfDone() {
    if (!handle_ || !handle_.done()) {
        return;
    }
    auto failure = promise_->exception;
    // Destroying the frame runs the destructors of its parameters, which may resolve other
    // suspensions; do it before waking the joiners so they see a fully finished task.
    std::exchange(handle_, nullptr).destroy();
    control_->finish(std::move(failure));
}

Suspension::Suspension(TaskContext& context, std::coroutine_handle<> leaf, WakeReason* reason)
    : root_(context.root->shared_from_this()), leaf_(leaf), reason_(reason), queue_(context.queue) {}

std::shared_ptr<RootFrame> Suspension::claim(WakeReason why) {
    std::lock_guard lock(mutex_);
    if (resolved_) {
        return nullptr;
    }
    resolved_ = true;
    // The frame cannot go away while root_ is held, so the awaiter's slot is still there.
    *reason_ = why;
    return std::move(root_);
}

bool Suspension::resolve(WakeReason why) {
    auto root = claim(why);
    if (!root) {
        return false;
    }
    queue_->post([root = std::move(root), leaf = leaf_] { RootFrame::resume(root, leaf); });
    return true;
}

bool Suspension::resolveHere(WakeReason why) {
    auto root = claim(why);
    if (!root) {
        return false;
    }
    RootFrame::resume(root, leaf_);
    return true;
}

}  // namespace pelorix::platform::detail

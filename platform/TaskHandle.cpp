#include "platform/TaskHandle.h"

namespace pelorix::platform {

void TaskHandle::cancel() const {
    if (control_) {
        control_->stop.request_stop();
    }
}

bool TaskHandle::isCancelled() const {
    return control_ && control_->stop.stop_requested();
}

bool TaskHandle::isDone() const {
    return control_ && control_->done;
}

std::exception_ptr TaskHandle::error() const {
    return control_ ? control_->error : nullptr;
}

namespace detail {

TaskHandle spawnRoot(MainQueue& queue, std::coroutine_handle<> handle, PromiseBase& promise) {
    auto control = std::make_shared<TaskControl>();
    auto root = std::make_shared<RootFrame>(queue, handle, promise, control);
    RootFrame::start(root);
    return TaskHandle(std::move(control));
}

}  // namespace detail
}  // namespace pelorix::platform

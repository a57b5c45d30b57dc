#include "Pelorix/date/CalendarPopoverRefreshTaskRunner.h"

#include "platform/TaskErrors.h"

namespace pelorix {

namespace {

platform::Task<void> unlessCancelled(platform::Task<void> operation) {
    const auto cancellation = co_await platform::currentCancellation();
    if (cancellation.stop_requested()) co_return;
    try {
        co_await std::move(operation);
    } catch (const platform::TaskCancelled&) {
        // Cancellation is how a newer refresh or a closed popover ends this one.
    }
}

}  // namespace

void CalendarPopoverRefreshTaskRunner::run(platform::Task<void> operation) {
    task_.cancel();
    task_ = platform::spawn(mainQueue_, unlessCancelled(std::move(operation)));
}

void CalendarPopoverRefreshTaskRunner::cancel() {
    task_.cancel();
    task_ = {};
}

}  // namespace pelorix

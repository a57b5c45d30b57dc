#pragma once

#include "platform/MainQueue.h"
#include "platform/Task.h"
#include "platform/TaskHandle.h"

namespace pelorix {

// Keeps at most one uncancelled event refresh of a popover: each run cancels the one before it.
// A cancelled refresh that has not begun never runs; one already inside its operation carries
// on until the operation checks for cancellation. Main thread only.
class CalendarPopoverRefreshTaskRunner {
public:
    explicit CalendarPopoverRefreshTaskRunner(platform::MainQueue& mainQueue) : mainQueue_(mainQueue) {}

    void run(platform::Task<void> operation);
    // Cancels and forgets the current refresh.
    void cancel();
    // The latest refresh, kept after it ends until the next run or cancel.
    const platform::TaskHandle& task() const { return task_; }

private:
    platform::MainQueue& mainQueue_;
    platform::TaskHandle task_;
};

}  // namespace pelorix

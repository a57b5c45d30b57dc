#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <vector>

#include "platform/Clock.h"
#include "platform/MainQueue.h"

class QObject;
class QTimer;

namespace pelorix::platform {

// The program's main queue: jobs run on the Qt event loop of the thread that created the queue
// (the GUI thread; a QCoreApplication must exist there before exec()).
//
// post() hands the job to the event loop as a queued call (any thread). schedule() arms a
// precise single-shot QTimer for the time remaining on the clock (fired and cancelled timers are
// kept for later schedules, since periodic work schedules one every tick); because Qt's timers count
// monotonic time while our deadlines are on the continuous clock, a timer that fires before
// its deadline (for example after the interval was clamped) re-arms for the rest, so a job
// never runs early. Destroying the queue drops pending jobs and timers without running them;
// it must outlive everything that posts to it.
class QtMainQueue final : public MainQueue {
public:
    explicit QtMainQueue(const Clock& clock = SystemClock::shared());
    ~QtMainQueue() override;
    QtMainQueue(const QtMainQueue&) = delete;
    QtMainQueue& operator=(const QtMainQueue&) = delete;

    void post(Job job) override;
    TimerId schedule(ContinuousInstant deadline, Job job) override;
    void cancel(TimerId timer) override;
    const Clock& clock() const override { return clock_; }
    bool isCurrentThread() const override;

    std::size_t timerCount() const { return timers_.size(); }

private:
    struct PendingTimer {
        QTimer* timer;
        ContinuousInstant deadline;
        Job job;
    };
    QTimer* takeTimer();
    void releaseTimer(QTimer* timer);
    void arm(TimerId id);
    void fire(QTimer* timer);

    const Clock& clock_;
    QObject* receiver_;
    std::atomic<bool> closing_{false};
    std::map<TimerId, PendingTimer> timers_;
    std::map<const QTimer*, TimerId> armed_;
    std::vector<QTimer*> idle_;
    TimerId nextTimer_ = 1;
};

}  // namespace pelorix::platform

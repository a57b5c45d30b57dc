#include "platform/qt/QtMainQueue.h"

#include <QtCore/QMetaObject>
#include <QtCore/QObject>
#include <QtCore/QThread>
#include <QtCore/QTimer>

#include <algorithm>
#include <chrono>
#include <climits>
#include <utility>

namespace pelorix::platform {

namespace {

// Milliseconds until the deadline, rounded up so that the timer never fires before it, and
// clamped to what a QTimer accepts; fire() re-arms when a clamped interval runs out early.
int remainingMilliseconds(const Clock& clock, ContinuousInstant deadline) {
    const auto remaining = deadline - clock.now();
    if (remaining <= ContinuousDuration::zero()) {
        return 0;
    }
    const auto millis = std::chrono::ceil<std::chrono::milliseconds>(remaining).count();
    return static_cast<int>(std::min<long long>(millis, INT_MAX));
}

}  // namespace

QtMainQueue::QtMainQueue(const Clock& clock) : clock_(clock), receiver_(new QObject) {}

QtMainQueue::~QtMainQueue() {
    closing_ = true;
    // Destroying a job may destroy a suspended task that cancels its timer here or posts: take
    // the timers out first, so that those calls find nothing and change nothing.
    auto timers = std::move(timers_);
    timers_.clear();
    for (auto& [id, pending] : timers) {
        delete pending.timer;
    }
    timers.clear();
    // Pending queued calls are destroyed with the receiver, without running.
    delete receiver_;
}

void QtMainQueue::post(Job job) {
    if (closing_) {
        return;  // the job is destroyed here, unrun
    }
    QMetaObject::invokeMethod(
        receiver_, [job = std::move(job)] { job(); }, Qt::QueuedConnection);
}

MainQueue::TimerId QtMainQueue::schedule(ContinuousInstant deadline, Job job) {
    const TimerId id = nextTimer_++;
    auto* timer = new QTimer(receiver_);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, receiver_, [this, id] { fire(id); });
    timers_.emplace(id, PendingTimer{timer, deadline, std::move(job)});
    arm(id);
    return id;
}

void QtMainQueue::arm(TimerId id) {
    auto& pending = timers_.at(id);
    pending.timer->start(remainingMilliseconds(clock_, pending.deadline));
}

void QtMainQueue::fire(TimerId id) {
    auto found = timers_.find(id);
    if (found == timers_.end()) {
        return;
    }
    if (clock_.now() < found->second.deadline) {
        arm(id);
        return;
    }
    auto pending = std::move(found->second);
    timers_.erase(found);
    pending.timer->deleteLater();  // we are inside its timeout signal
    pending.job();
}

void QtMainQueue::cancel(TimerId timer) {
    auto found = timers_.find(timer);
    if (found == timers_.end()) {
        return;
    }
    auto pending = std::move(found->second);
    timers_.erase(found);
    pending.timer->stop();
    pending.timer->deleteLater();
    // `pending.job` is destroyed here, after the map is consistent again.
}

bool QtMainQueue::isCurrentThread() const {
    return QThread::currentThread() == receiver_->thread();
}

}  // namespace pelorix::platform

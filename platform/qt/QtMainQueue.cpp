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
    armed_.clear();
    idle_.clear();
    timers.clear();
    // Pending queued calls and every timer are destroyed with the receiver, without running.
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
    QTimer* timer = takeTimer();
    armed_.emplace(timer, id);
    timers_.emplace(id, PendingTimer{timer, deadline, std::move(job)});
    arm(id);
    return id;
}

QTimer* QtMainQueue::takeTimer() {
    if (!idle_.empty()) {
        QTimer* timer = idle_.back();
        idle_.pop_back();
        return timer;
    }
    auto* timer = new QTimer(receiver_);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, receiver_, [this, timer] { fire(timer); });
    return timer;
}

void QtMainQueue::releaseTimer(QTimer* timer) {
    timer->stop();
    armed_.erase(timer);
    // A few are kept: as many as are ever armed at once in a quiet program.
    constexpr std::size_t keptIdle = 16;
    if (idle_.size() < keptIdle) {
        idle_.push_back(timer);
    } else {
        timer->deleteLater();  // we may be inside its timeout signal
    }
}

void QtMainQueue::arm(TimerId id) {
    auto& pending = timers_.at(id);
    pending.timer->start(remainingMilliseconds(clock_, pending.deadline));
}

void QtMainQueue::fire(QTimer* timer) {
    const auto armed = armed_.find(timer);
    if (armed == armed_.end()) {
        return;
    }
    const TimerId id = armed->second;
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
    releaseTimer(pending.timer);
    pending.job();
}

void QtMainQueue::cancel(TimerId timer) {
    auto found = timers_.find(timer);
    if (found == timers_.end()) {
        return;
    }
    auto pending = std::move(found->second);
    timers_.erase(found);
    releaseTimer(pending.timer);
    // `pending.job` is destroyed here, after the map is consistent again.
}

bool QtMainQueue::isCurrentThread() const {
    return QThread::currentThread() == receiver_->thread();
}

}  // namespace pelorix::platform

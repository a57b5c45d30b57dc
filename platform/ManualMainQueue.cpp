#include "platform/ManualMainQueue.h"

namespace pelorix::platform {

ManualMainQueue::ManualMainQueue()
    : ownedClock_(std::make_unique<VirtualClock>()),
      clock_(ownedClock_.get()),
      mainThread_(std::this_thread::get_id()) {}

ManualMainQueue::ManualMainQueue(VirtualClock& clock) : clock_(&clock), mainThread_(std::this_thread::get_id()) {}

ManualMainQueue::~ManualMainQueue() {
    dropEverything();
}

void ManualMainQueue::dropEverything() {
    // Dropping a job can destroy a suspended task, which may post or cancel again: take the jobs
    // out first and destroy them outside every lock and container, until nothing is left.
    for (;;) {
        std::vector<Job> posts;
        {
            std::lock_guard lock(postsMutex_);
            posts.swap(posts_);
            postsHead_ = 0;
        }
        std::map<TimerKey, Job> timers;
        timers.swap(timers_);
        timerDeadlines_.clear();
        if (posts.empty() && timers.empty()) {
            return;
        }
        posts.clear();
        timers.clear();
    }
}

void ManualMainQueue::post(Job job) {
    std::lock_guard lock(postsMutex_);
    posts_.push_back(std::move(job));
}

MainQueue::TimerId ManualMainQueue::schedule(ContinuousInstant deadline, Job job) {
    const TimerId id = nextTimer_++;
    timers_.emplace(TimerKey{deadline, id}, std::move(job));
    timerDeadlines_.emplace(id, deadline);
    return id;
}

void ManualMainQueue::cancel(TimerId timer) {
    auto found = timerDeadlines_.find(timer);
    if (found == timerDeadlines_.end()) {
        return;
    }
    auto node = timers_.extract(TimerKey{found->second, timer});
    timerDeadlines_.erase(found);
    // `node` is destroyed here, after both containers are consistent again.
}

std::optional<MainQueue::Job> ManualMainQueue::takePost() {
    std::lock_guard lock(postsMutex_);
    if (postsHead_ == posts_.size()) {
        posts_.clear();
        postsHead_ = 0;
        return std::nullopt;
    }
    return std::move(posts_[postsHead_++]);
}

std::optional<MainQueue::Job> ManualMainQueue::takeTimerDueBy(ContinuousInstant limit) {
    if (timers_.empty() || timers_.begin()->first.first > limit) {
        return std::nullopt;
    }
    auto node = timers_.extract(timers_.begin());
    timerDeadlines_.erase(node.key().second);
    if (node.key().first > clock_->now()) {
        clock_->advance(node.key().first - clock_->now());
    }
    return std::move(node.mapped());
}

std::size_t ManualMainQueue::runPending() {
    std::size_t ran = 0;
    while (auto job = takePost()) {
        (*job)();
        ++ran;
    }
    return ran;
}

std::size_t ManualMainQueue::runUntilIdle() {
    return advanceTo(clock_->now());
}

std::size_t ManualMainQueue::advance(ContinuousDuration by) {
    return advanceTo(clock_->now() + by);
}

std::size_t ManualMainQueue::advanceTo(ContinuousInstant target) {
    std::size_t ran = runPending();
    while (auto timer = takeTimerDueBy(target)) {
        (*timer)();
        ran += 1 + runPending();
    }
    // Nothing is pending and nothing is due by the target: moving the clock runs nothing more.
    if (target > clock_->now()) {
        clock_->advance(target - clock_->now());
    }
    return ran;
}

std::size_t ManualMainQueue::pendingCount() const {
    std::lock_guard lock(postsMutex_);
    return posts_.size() - postsHead_;
}

std::optional<ContinuousInstant> ManualMainQueue::nextDeadline() const {
    if (timers_.empty()) {
        return std::nullopt;
    }
    return timers_.begin()->first.first;
}

}  // namespace pelorix::platform

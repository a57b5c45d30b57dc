#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/Clock.h"
#include "platform/MainQueue.h"

namespace pelorix::platform {

// A main queue that runs only when a test tells it to, on a virtual clock, so that no test waits
// in real time.
//
//   ManualMainQueue queue;             // owns a VirtualClock
//   queue.post([] { ... });            // any thread
//   queue.runPending();                // runs it (and whatever it posts)
//   queue.schedule(queue.clock().now() + 2s, [] { ... });
//   queue.advance(2s);                 // moves the clock and fires the timer
//
// The thread that constructs the queue is its "main thread". Destroying the queue drops every
// pending job and timer without running it; jobs that post while being dropped are dropped too.
class ManualMainQueue final : public MainQueue {
public:
    ManualMainQueue();
    // Uses a clock owned by the test; the clock must outlive the queue.
    explicit ManualMainQueue(VirtualClock& clock);
    ~ManualMainQueue() override;

    ManualMainQueue(const ManualMainQueue&) = delete;
    ManualMainQueue& operator=(const ManualMainQueue&) = delete;

    void post(Job job) override;
    TimerId schedule(ContinuousInstant deadline, Job job) override;
    void cancel(TimerId timer) override;
    const Clock& clock() const override { return *clock_; }
    bool isCurrentThread() const override { return std::this_thread::get_id() == mainThread_; }

    VirtualClock& virtualClock() { return *clock_; }

    // Runs posted jobs, including those they post, until none remain. Does not move the clock
    // and fires no timer. Returns how many jobs ran.
    std::size_t runPending();
    // Runs posted jobs and timers already due until neither remains; the clock does not move.
    std::size_t runUntilIdle();
    // Moves the clock forward by `by`: stops at every timer due within it, in deadline order
    // (equal deadlines in scheduling order), runs pending posts before and after each, and ends
    // at exactly now + by. Returns how many jobs and timers ran.
    std::size_t advance(ContinuousDuration by);
    std::size_t advanceTo(ContinuousInstant target);

    std::size_t pendingCount() const;
    std::size_t timerCount() const { return timers_.size(); }
    std::optional<ContinuousInstant> nextDeadline() const;

private:
    using TimerKey = std::pair<ContinuousInstant, TimerId>;

    std::optional<Job> takePost();
    std::optional<Job> takeTimerDueBy(ContinuousInstant limit);
    void dropEverything();

    std::unique_ptr<VirtualClock> ownedClock_;
    VirtualClock* clock_;
    std::thread::id mainThread_;

    mutable std::mutex postsMutex_;
    std::vector<Job> posts_;
    std::size_t postsHead_ = 0;

    std::map<TimerKey, Job> timers_;
    std::map<TimerId, ContinuousInstant> timerDeadlines_;
    TimerId nextTimer_ = 1;
};

}  // namespace pelorix::platform

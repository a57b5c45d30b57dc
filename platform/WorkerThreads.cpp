#include "platform/WorkerThreads.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <iterator>
#include <optional>
#include <utility>

#include "platform/AlternateSignalStack.h"
#include "platform/DeadlineWatchdog.h"
#include "platform/MainQueue.h"

namespace pelorix::platform {

// The jobs handed to startAt(), shared with the queue timers and the workers that run them, so
// that a timer firing after the pool is gone finds nothing to do.
struct DueJobs {
    struct Entry {
        std::uint64_t id = 0;
        MainQueue* queue = nullptr;
        WorkerThreads::Job job;
        WorkerThreads::Completion completion;
        std::optional<ContinuousInstant> expectedNext;
    };
    struct Group {
        MainQueue* queue;
        ContinuousInstant deadline;
        std::vector<Entry> entries;
        bool expectedOnly = false;  // made ahead by a worker for work expected there; no job yet
    };
    // On the real clock one worker at a time holds a queue's deadlines: it sleeps until the
    // earliest, runs its batch and goes on to the next, so ticks of different periods wake one
    // thread, and the same one. Should a batch still run when the next deadline comes (a job
    // that blocks), the watchdog hands the role to another worker, so that the blocked job holds
    // up only its own batch.
    struct Waiter {
        MainQueue* queue = nullptr;
        std::uint64_t holder = 0;  // which worker holds the role; a new one is numbered afresh
        bool present = false;      // a worker holds the role
        bool running = false;      // ... and is running a batch rather than waiting
        ContinuousInstant runningSince;
        std::optional<ContinuousInstant> target;  // the deadline it sleeps towards
    };
    struct Earned {
        MainQueue* queue;
        WorkerThreads::Completion completion;
    };

    std::mutex mutex;
    // Wakes the workers that wait for a deadline themselves: their group lost a job, or the pool
    // is being destroyed.
    std::condition_variable changed;
    WorkerThreads* pool = nullptr;  // null once the pool is being destroyed
    std::vector<Group> waiting;     // before their deadline
    std::deque<Entry> runnable;     // due and not started
    std::vector<Earned> earned;     // ran, completion not yet handed to its queue
    std::size_t runners = 0;
    std::uint64_t nextId = 1;
    std::vector<Waiter> waiters;  // one per queue of the real clock
    std::uint64_t nextHolder = 1;
    // Fires when a batch still runs at the next deadline of its queue; null in tests of a
    // virtual clock, once the pool is being destroyed, or when the kernel refused one.
    DeadlineWatchdog* watchdog = nullptr;
};

namespace {

// Hands each queue its completions in one job.
void deliver(std::vector<DueJobs::Earned> earned) {
    while (!earned.empty()) {
        MainQueue* queue = earned.front().queue;
        std::vector<WorkerThreads::Completion> completions;
        std::erase_if(earned, [&](DueJobs::Earned& item) {
            if (item.queue != queue) return false;
            completions.push_back(std::move(item.completion));
            return true;
        });
        queue->post([completions = std::move(completions)] {
            for (const auto& completion : completions) completion();
        });
    }
}

std::vector<DueJobs::Group>::iterator findGroup(DueJobs& jobs, MainQueue* queue, ContinuousInstant deadline) {
    return std::find_if(jobs.waiting.begin(), jobs.waiting.end(), [&](const DueJobs::Group& candidate) {
        return candidate.queue == queue && candidate.deadline == deadline;
    });
}

// Which worker runs a batch on the real clock: the holder of `queue`'s role it was given.
struct Claim {
    MainQueue* queue = nullptr;
    std::uint64_t holder = 0;
};

// The role of `queue`'s deadlines; null for a queue that never had work on the real clock.
DueJobs::Waiter* findWaiter(DueJobs& jobs, MainQueue* queue) {
    for (auto& waiter : jobs.waiters) {
        if (waiter.queue == queue) return &waiter;
    }
    return nullptr;
}

DueJobs::Waiter& waiterOf(DueJobs& jobs, MainQueue* queue) {
    if (auto* waiter = findWaiter(jobs, queue)) return *waiter;
    DueJobs::Waiter waiter;
    waiter.queue = queue;
    return jobs.waiters.emplace_back(waiter);
}

// The role as `claim` holds it, or null once the watchdog gave it to another worker.
DueJobs::Waiter* heldRole(DueJobs& jobs, const Claim& claim) {
    auto* waiter = findWaiter(jobs, claim.queue);
    return waiter && waiter->present && waiter->holder == claim.holder ? waiter : nullptr;
}

// Caller holds the lock. Gives `waiter`'s role to a new holder and returns its claim; the worker
// that held it leaves once its batch is done.
Claim handOver(DueJobs& jobs, DueJobs::Waiter& waiter) {
    waiter.present = true;
    waiter.running = false;
    waiter.target.reset();
    waiter.holder = jobs.nextHolder++;
    return {waiter.queue, waiter.holder};
}

// A batch takes well under a millisecond. One still running this long after it began, when a
// later deadline of its queue has come, is stuck or starved; one that merely began late (after a
// resume, on a busy machine) and finds the next deadline already past is not.
constexpr ContinuousDuration overrunGrace = std::chrono::milliseconds(50);

// When the next deadline with a job of `waiter`'s queue needs another worker, should the batch
// still run then.
std::optional<ContinuousInstant> takeOverAt(const DueJobs& jobs, const DueJobs::Waiter& waiter) {
    std::optional<ContinuousInstant> earliest;
    for (const auto& group : jobs.waiting) {
        if (group.queue != waiter.queue || group.entries.empty()) continue;
        if (!earliest || group.deadline < *earliest) earliest = group.deadline;
    }
    if (earliest) earliest = std::max(*earliest, waiter.runningSince + overrunGrace);
    return earliest;
}

// Caller holds the lock. The earliest take-over among the queues whose worker runs a batch.
std::optional<ContinuousInstant> overrunWatch(const DueJobs& jobs) {
    std::optional<ContinuousInstant> earliest;
    for (const auto& waiter : jobs.waiters) {
        if (!waiter.present || !waiter.running) continue;
        const auto at = takeOverAt(jobs, waiter);
        if (at && (!earliest || *at < *earliest)) earliest = at;
    }
    return earliest;
}

void rearmWatchdog(DueJobs& jobs) {
    if (jobs.watchdog) jobs.watchdog->arm(overrunWatch(jobs));
}

// Caller holds the lock. The earliest group of `queue`, after dropping those whose every job was
// cancelled; a group made ahead with no job yet stays until its deadline, as a job may still come.
std::vector<DueJobs::Group>::iterator earliestGroup(DueJobs& jobs, MainQueue* queue) {
    std::erase_if(jobs.waiting, [&](const DueJobs::Group& group) {
        return group.queue == queue && group.entries.empty() && !group.expectedOnly;
    });
    auto earliest = jobs.waiting.end();
    for (auto group = jobs.waiting.begin(); group != jobs.waiting.end(); ++group) {
        if (group->queue != queue) continue;
        if (earliest == jobs.waiting.end() || group->deadline < earliest->deadline) earliest = group;
    }
    return earliest;
}

// Caller holds the lock. Makes a group for each deadline the batch's jobs expect to be handed
// again, so that the queue's worker, awake anyway, goes on to wait for them, where handing them
// over later would have to wake a worker.
void expectAhead(DueJobs& jobs, MainQueue* queue, const std::vector<ContinuousInstant>& expected) {
    for (const auto deadline : expected) {
        if (findGroup(jobs, queue, deadline) == jobs.waiting.end()) {
            jobs.waiting.push_back(DueJobs::Group{queue, deadline, {}, true});
        }
    }
}

// A worker's turn: runs due jobs until none is left, then hands over what they earned. Given a
// `claim` (a queue of the real clock), it first makes groups for the deadlines its jobs expect and
// marks the worker as waiting again, before the completions go out: the tasks they resume hand
// over their next jobs.
void runDue(const std::shared_ptr<DueJobs>& jobs, std::stop_token stop, std::optional<Claim> claim = std::nullopt) {
    std::vector<ContinuousInstant> expected;
    for (;;) {
        DueJobs::Entry entry;
        {
            std::unique_lock lock(jobs->mutex);
            if (jobs->runnable.empty()) {
                jobs->runners -= 1;
                if (claim && jobs->pool) {
                    expectAhead(*jobs, claim->queue, expected);
                    if (auto* role = heldRole(*jobs, *claim)) {
                        role->running = false;
                        rearmWatchdog(*jobs);
                    }
                }
                auto earned = std::exchange(jobs->earned, {});
                lock.unlock();
                deliver(std::move(earned));
                return;
            }
            entry = std::move(jobs->runnable.front());
            jobs->runnable.pop_front();
        }
        if (claim && entry.queue == claim->queue && entry.expectedNext) expected.push_back(*entry.expectedNext);
        entry.job(stop);
        entry.job = nullptr;  // release captures on the worker
        std::lock_guard lock(jobs->mutex);
        jobs->earned.push_back({entry.queue, std::move(entry.completion)});
    }
}

// One deadline has come (caller holds the lock): its jobs become runnable. A worker still busy
// with an earlier deadline's jobs is stuck or slow: the new runner does not wait for it, and the
// completions its jobs already earned go into `overdue`, to be handed over now. Returns whether
// the caller is to start a runner.
bool makeDue(DueJobs& jobs, std::vector<DueJobs::Group>::iterator group, std::vector<DueJobs::Earned>& overdue) {
    auto entries = std::move(group->entries);
    jobs.waiting.erase(group);
    if (entries.empty()) return false;
    std::move(entries.begin(), entries.end(), std::back_inserter(jobs.runnable));
    if (jobs.runners > 0) std::swap(overdue, jobs.earned);
    if (!jobs.pool) return false;
    jobs.runners += 1;
    return true;
}

// The queue timer of one deadline: a worker starts on its jobs.
void fireDue(const std::shared_ptr<DueJobs>& jobs, MainQueue* queue, ContinuousInstant deadline) {
    std::vector<DueJobs::Earned> overdue;
    WorkerThreads* pool = nullptr;
    {
        std::lock_guard lock(jobs->mutex);
        auto group = findGroup(*jobs, queue, deadline);
        if (group == jobs->waiting.end()) return;
        if (makeDue(*jobs, group, overdue)) pool = jobs->pool;
    }
    if (pool) pool->start([jobs](std::stop_token stop) { runDue(jobs, std::move(stop)); });
    deliver(std::move(overdue));
}

void holdDeadlines(const std::shared_ptr<DueJobs>& jobs, Claim claim, std::stop_token stop);

WorkerThreads::Job holdingDeadlines(const std::shared_ptr<DueJobs>& jobs, Claim claim) {
    return [jobs, claim](std::stop_token stop) { holdDeadlines(jobs, claim, std::move(stop)); };
}

// Waits for the next deadline of the role's queue and makes its jobs due; false when the worker
// is to leave: no deadline is left, the role went to another worker, or the pool is being
// destroyed. The condition variable counts the monotonic clock, which stands still while the
// machine sleeps, so each wake-up looks at the continuous clock again (as the queue's own timers
// do). Without a watchdog the role goes to a successor before the batch runs, so that a job that
// blocks never holds up the next deadline: `successor` then names it.
bool awaitDue(const std::shared_ptr<DueJobs>& jobs, const Claim& claim, std::optional<Claim>& successor) {
    const Clock& clock = SystemClock::shared();
    std::vector<DueJobs::Earned> overdue;
    {
        std::unique_lock lock(jobs->mutex);
        for (;;) {
            auto* role = heldRole(*jobs, claim);
            if (!role) return false;
            auto group = earliestGroup(*jobs, claim.queue);
            if (!jobs->pool || group == jobs->waiting.end()) {
                role->present = false;
                role->target.reset();
                return false;
            }
            const ContinuousDuration remaining = group->deadline - clock.now();
            if (remaining > ContinuousDuration::zero()) {
                role->target = group->deadline;
                jobs->changed.wait_for(lock, remaining);
                continue;
            }
            role->target.reset();
            if (!makeDue(*jobs, group, overdue)) continue;  // made ahead and never claimed
            if (jobs->watchdog) {
                role->running = true;
                role->runningSince = clock.now();
                rearmWatchdog(*jobs);
            } else {
                successor = handOver(*jobs, *role);
            }
            break;
        }
    }
    deliver(std::move(overdue));
    return true;
}

// A worker holding a real-clock queue's deadlines: it waits for each in turn and runs its batch,
// and leaves when none is left or the role went to another worker.
void holdDeadlines(const std::shared_ptr<DueJobs>& jobs, Claim claim, std::stop_token stop) {
    for (;;) {
        std::optional<Claim> successor;
        if (!awaitDue(jobs, claim, successor)) return;
        if (successor) {
            WorkerThreads* pool = nullptr;
            {
                std::lock_guard lock(jobs->mutex);
                pool = jobs->pool;
            }
            if (pool) pool->start(holdingDeadlines(jobs, *successor));
        }
        runDue(jobs, stop, claim);
    }
}

// The watchdog fired: a worker still runs its batch at its queue's next deadline (and has run it
// for longer than a batch takes). Another worker takes the queue's deadlines; the first leaves
// when its batch is done.
void takeOverFromOverrunningWorkers(const std::shared_ptr<DueJobs>& jobs) {
    std::vector<Claim> takeovers;
    WorkerThreads* pool = nullptr;
    {
        std::lock_guard lock(jobs->mutex);
        pool = jobs->pool;
        if (!pool) return;
        const auto now = SystemClock::shared().now();
        for (auto& waiter : jobs->waiters) {
            if (!waiter.present || !waiter.running) continue;
            if (const auto at = takeOverAt(*jobs, waiter); at && *at <= now) {
                takeovers.push_back(handOver(*jobs, waiter));
            }
        }
        rearmWatchdog(*jobs);
    }
    for (const auto& claim : takeovers) pool->start(holdingDeadlines(jobs, claim));
}

// The program's queue counts the real continuous clock; the tests' queues a virtual one, whose
// deadlines only the queue itself can tell.
bool countsTheRealClock(const MainQueue& queue) {
    return dynamic_cast<const SystemClock*>(&queue.clock()) != nullptr;
}

}  // namespace

void lowerCurrentThreadPriority() {
    (void)setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
}

WorkerThreads::WorkerThreads(std::chrono::milliseconds idleLimit)
    : idleLimit_(idleLimit), due_(std::make_shared<DueJobs>()) {
    due_->pool = this;
}

WorkerThreads::~WorkerThreads() {
    {
        // Dropped outside the lock: destroying a job may end a task that cancels another.
        std::vector<DueJobs::Group> waiting;
        std::deque<DueJobs::Entry> runnable;
        {
            std::lock_guard lock(due_->mutex);
            due_->pool = nullptr;
            due_->watchdog = nullptr;
            waiting.swap(due_->waiting);
            runnable.swap(due_->runnable);
        }
        due_->changed.notify_all();  // workers waiting for a deadline give up
    }
    // Outside the lock, which its callback takes. A callback still running may start one more
    // worker, which finds the pool going and leaves.
    watchdog_.reset();
    std::vector<Worker*> idle;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        idle = idle_;
    }
    stop_.request_stop();
    for (auto* worker : idle) worker->wake.notify_one();
    // A job may still start another while the pool shuts down; join until no thread is left.
    for (;;) {
        std::vector<std::unique_ptr<Worker>> workers;
        {
            std::lock_guard lock(mutex_);
            workers.swap(workers_);
            std::move(retired_.begin(), retired_.end(), std::back_inserter(workers));
            retired_.clear();
        }
        if (workers.empty()) break;
        for (auto& worker : workers) worker->thread.join();
    }
}

void WorkerThreads::start(Job job) {
    joinRetired();
    std::unique_lock lock(mutex_);
    if (idle_.empty()) {
        // Every job needs a thread of its own now: none is idle, so add one.
        workers_.reserve(workers_.size() + 1);  // so that keeping the started thread cannot fail
        auto worker = std::make_unique<Worker>();
        worker->job = std::move(job);
        worker->thread = std::thread(withAlternateSignalStack([this, raw = worker.get()] { serve(*raw); }));
        workers_.push_back(std::move(worker));
        running_ += 1;
        return;
    }
    running_ += 1;
    Worker* worker = idle_.back();
    idle_.pop_back();
    worker->job = std::move(job);
    lock.unlock();
    worker->wake.notify_one();  // workers live until the pool's destructor has joined them
}

WorkerThreads::DueTicket WorkerThreads::startAt(MainQueue& queue, ContinuousInstant deadline, Job job,
                                                Completion completion, std::optional<ContinuousInstant> expectedNext) {
    const bool realClock = countsTheRealClock(queue);
    if (realClock) watchOverruns();
    std::uint64_t id = 0;
    std::optional<Claim> startWaiter;
    bool wakeWaiter = false;
    bool scheduleTimer = false;
    {
        std::lock_guard lock(due_->mutex);
        id = due_->nextId++;
        auto group = findGroup(*due_, &queue, deadline);
        if (group == due_->waiting.end()) {
            scheduleTimer = !realClock;
            group = due_->waiting.insert(due_->waiting.end(), DueJobs::Group{&queue, deadline, {}, false});
        }
        group->expectedOnly = false;
        group->entries.push_back({id, &queue, std::move(job), std::move(completion), expectedNext});
        if (realClock) {
            auto& waiter = waiterOf(*due_, &queue);
            if (!waiter.present) {
                startWaiter = handOver(*due_, waiter);
            } else if (waiter.running) {
                rearmWatchdog(*due_);
            } else {
                // A waiter between two waits looks at every group before it sleeps again.
                wakeWaiter = waiter.target && deadline < *waiter.target;
            }
        }
    }
    if (startWaiter) {
        start(holdingDeadlines(due_, *startWaiter));
    } else if (wakeWaiter) {
        due_->changed.notify_all();
    } else if (scheduleTimer) {
        queue.schedule(deadline, [jobs = std::weak_ptr<DueJobs>(due_), queue = &queue, deadline] {
            if (auto live = jobs.lock()) fireDue(live, queue, deadline);
        });
    }
    return {due_, id};
}

void WorkerThreads::watchOverruns() {
    std::call_once(watchdogMade_, [this] {
        watchdog_ = DeadlineWatchdog::create([jobs = due_] { takeOverFromOverrunningWorkers(jobs); });
        std::lock_guard lock(due_->mutex);
        due_->watchdog = watchdog_.get();
    });
}

bool WorkerThreads::cancelDue(const DueTicket& ticket) {
    auto jobs = ticket.jobs.lock();
    if (!jobs) return false;
    DueJobs::Entry dropped;  // destroyed after the lock is released
    std::lock_guard lock(jobs->mutex);
    const auto matches = [&](const DueJobs::Entry& entry) { return entry.id == ticket.id; };
    for (auto& group : jobs->waiting) {
        if (auto found = std::find_if(group.entries.begin(), group.entries.end(), matches);
            found != group.entries.end()) {
            dropped = std::move(*found);
            group.entries.erase(found);
            if (group.entries.empty()) {
                // The queue's worker, asleep towards this deadline, goes on to the next one or
                // leaves if none is left; one running a batch no longer needs watching for it.
                // None for a queue of a virtual clock: its timer finds the deadline empty.
                const auto* waiter = findWaiter(*jobs, group.queue);
                if (waiter && waiter->running) {
                    rearmWatchdog(*jobs);
                } else if (waiter && waiter->target == group.deadline) {
                    jobs->changed.notify_all();
                }
            }
            return true;
        }
    }
    if (auto found = std::find_if(jobs->runnable.begin(), jobs->runnable.end(), matches);
        found != jobs->runnable.end()) {
        dropped = std::move(*found);
        jobs->runnable.erase(found);
        return true;
    }
    return false;
}

void WorkerThreads::serve(Worker& worker) {
    lowerCurrentThreadPriority();
    std::unique_lock lock(mutex_);
    for (;;) {
        const bool woken = worker.wake.wait_for(lock, idleLimit_, [&] { return stopping_ || worker.job; });
        if (!worker.job) {
            // Stopping, or idle for long: leave the idle list so that no job is handed to a
            // thread that has ended; one that ended idle waits to be joined.
            std::erase(idle_, &worker);
            if (!woken) {
                const auto self =
                    std::find_if(workers_.begin(), workers_.end(),
                                 [&](const std::unique_ptr<Worker>& kept) { return kept.get() == &worker; });
                if (self != workers_.end()) {
                    retired_.push_back(std::move(*self));
                    workers_.erase(self);
                }
            }
            return;
        }
        Job job = std::exchange(worker.job, nullptr);
        lock.unlock();
        job(stop_.get_token());
        job = nullptr;  // release captures on the worker, before reporting
        lock.lock();
        running_ -= 1;
        if (running_ == 0) allDone_.notify_all();
        if (stopping_) return;
        idle_.push_back(&worker);
    }
}

void WorkerThreads::joinRetired() {
    std::vector<std::unique_ptr<Worker>> retired;
    {
        std::lock_guard lock(mutex_);
        retired.swap(retired_);
    }
    for (auto& worker : retired) worker->thread.join();
}

void WorkerThreads::waitUntilIdle() {
    std::unique_lock lock(mutex_);
    allDone_.wait(lock, [this] { return running_ == 0; });
}

std::size_t WorkerThreads::runningCount() const {
    std::lock_guard lock(mutex_);
    return running_;
}

std::size_t WorkerThreads::threadCount() const {
    std::lock_guard lock(mutex_);
    return workers_.size();
}

}  // namespace pelorix::platform

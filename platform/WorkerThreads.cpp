#include "platform/WorkerThreads.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <optional>
#include <utility>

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
        bool waited = false;        // a worker waits for its deadline (real clock only)
        bool expectedOnly = false;  // made ahead by a worker for work expected there; no job yet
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

// Caller holds the lock. Makes a group for each deadline the batch's jobs expect to be handed
// again, and takes the earliest deadline of `queue` that no worker waits for yet: the worker that
// has just run a batch is awake anyway, so waiting for the next one costs no wake-up, where
// handing the next deadline to an idle worker later would cost one.
std::optional<ContinuousInstant> adoptNextDeadline(DueJobs& jobs, MainQueue* queue,
                                                   const std::vector<ContinuousInstant>& expected) {
    for (const auto deadline : expected) {
        if (findGroup(jobs, queue, deadline) == jobs.waiting.end()) {
            jobs.waiting.push_back(DueJobs::Group{queue, deadline, {}, false, true});
        }
    }
    DueJobs::Group* earliest = nullptr;
    for (auto& group : jobs.waiting) {
        if (group.queue != queue || group.waited) continue;
        if (!earliest || group.deadline < earliest->deadline) earliest = &group;
    }
    if (!earliest) return std::nullopt;
    earliest->waited = true;
    return earliest->deadline;
}

// A worker's turn: runs due jobs until none is left, then hands over what they earned. Given
// `adoptFor` (a queue of the real clock), returns the next deadline of that queue the worker is to
// wait for, if it took one.
std::optional<ContinuousInstant> runDue(const std::shared_ptr<DueJobs>& jobs, std::stop_token stop,
                                        MainQueue* adoptFor = nullptr) {
    std::vector<ContinuousInstant> expected;
    for (;;) {
        DueJobs::Entry entry;
        {
            std::unique_lock lock(jobs->mutex);
            if (jobs->runnable.empty()) {
                jobs->runners -= 1;
                std::optional<ContinuousInstant> adopted;
                // Before the completions go out: the tasks they resume hand over their next jobs.
                if (adoptFor && jobs->pool) adopted = adoptNextDeadline(*jobs, adoptFor, expected);
                auto earned = std::exchange(jobs->earned, {});
                lock.unlock();
                deliver(std::move(earned));
                return adopted;
            }
            entry = std::move(jobs->runnable.front());
            jobs->runnable.pop_front();
        }
        if (adoptFor && entry.queue == adoptFor && entry.expectedNext) expected.push_back(*entry.expectedNext);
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

// Waits for one deadline of the real continuous clock and makes its jobs due; false when there is
// nothing to run: every job of the deadline was cancelled (a group made ahead with no job yet
// waits for its deadline, as a job may still come), or the pool is being destroyed. The condition
// variable counts the monotonic clock, which stands still while the machine sleeps, so each
// wake-up looks at the continuous clock again (as the queue's own timers do).
bool awaitDue(const std::shared_ptr<DueJobs>& jobs, MainQueue* queue, ContinuousInstant deadline) {
    const Clock& clock = SystemClock::shared();
    std::vector<DueJobs::Earned> overdue;
    {
        std::unique_lock lock(jobs->mutex);
        for (;;) {
            auto group = findGroup(*jobs, queue, deadline);
            if (!jobs->pool || group == jobs->waiting.end()) return false;
            if (group->entries.empty() && !group->expectedOnly) {
                jobs->waiting.erase(group);
                return false;
            }
            const ContinuousDuration remaining = deadline - clock.now();
            if (remaining <= ContinuousDuration::zero()) {
                if (!makeDue(*jobs, group, overdue)) return false;
                break;
            }
            jobs->changed.wait_for(lock, remaining);
        }
    }
    deliver(std::move(overdue));
    return true;
}

// A worker that waits for deadlines of the real continuous clock itself and runs their jobs: the
// main thread is not woken just to hand them over. After each batch it goes on to the next
// deadline no other worker waits for, if there is one.
void awaitThenRunDue(const std::shared_ptr<DueJobs>& jobs, MainQueue* queue, ContinuousInstant deadline,
                     std::stop_token stop) {
    std::optional<ContinuousInstant> next = deadline;
    while (next && awaitDue(jobs, queue, *next)) next = runDue(jobs, stop, queue);
}

// The program's queue counts the real continuous clock; the tests' queues a virtual one, whose
// deadlines only the queue itself can tell.
bool countsTheRealClock(const MainQueue& queue) { return dynamic_cast<const SystemClock*>(&queue.clock()) != nullptr; }

}  // namespace

void lowerCurrentThreadPriority() {
    (void)setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
}

WorkerThreads::WorkerThreads() : due_(std::make_shared<DueJobs>()) { due_->pool = this; }

WorkerThreads::~WorkerThreads() {
    {
        // Dropped outside the lock: destroying a job may end a task that cancels another.
        std::vector<DueJobs::Group> waiting;
        std::deque<DueJobs::Entry> runnable;
        {
            std::lock_guard lock(due_->mutex);
            due_->pool = nullptr;
            waiting.swap(due_->waiting);
            runnable.swap(due_->runnable);
        }
        due_->changed.notify_all();  // workers waiting for a deadline give up
    }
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
        }
        if (workers.empty()) break;
        for (auto& worker : workers) worker->thread.join();
    }
}

void WorkerThreads::start(Job job) {
    std::unique_lock lock(mutex_);
    if (idle_.empty()) {
        // Every job needs a thread of its own now: none is idle, so add one.
        workers_.reserve(workers_.size() + 1);  // so that keeping the started thread cannot fail
        auto worker = std::make_unique<Worker>();
        worker->job = std::move(job);
        worker->thread = std::thread([this, raw = worker.get()] { serve(*raw); });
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
    std::uint64_t id = 0;
    bool startWaiter = false;
    bool scheduleTimer = false;
    {
        std::lock_guard lock(due_->mutex);
        id = due_->nextId++;
        auto group = findGroup(*due_, &queue, deadline);
        if (group == due_->waiting.end()) {
            scheduleTimer = !realClock;
            group = due_->waiting.insert(due_->waiting.end(), DueJobs::Group{&queue, deadline, {}, false, false});
        }
        group->expectedOnly = false;
        group->entries.push_back({id, &queue, std::move(job), std::move(completion), expectedNext});
        if (realClock && !group->waited) {
            group->waited = true;
            startWaiter = true;
        }
    }
    if (startWaiter) {
        start([jobs = due_, queue = &queue, deadline](std::stop_token stop) {
            awaitThenRunDue(jobs, queue, deadline, std::move(stop));
        });
    } else if (scheduleTimer) {
        queue.schedule(deadline, [jobs = std::weak_ptr<DueJobs>(due_), queue = &queue, deadline] {
            if (auto live = jobs.lock()) fireDue(live, queue, deadline);
        });
    }
    return {due_, id};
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
            // A worker waiting for this deadline leaves at once if nothing is left to run.
            if (group.entries.empty()) jobs->changed.notify_all();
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
        worker.wake.wait(lock, [&] { return stopping_ || worker.job; });
        if (!worker.job) {
            // Stopping, and nothing handed over: leave the idle list so that no job is handed
            // to a thread that has ended.
            std::erase(idle_, &worker);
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

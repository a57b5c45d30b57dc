/*
 * Defers making the real calendar store until a read awaits loaded(), then forwards reads to it.
 * The first such read starts the loader on a worker, and reads that arrive meanwhile park a sender
 * in waiters_. The outcome is posted to the main queue, where finishLoading() settles the state,
 * subscribes to the store's changes and wakes the waiters. The worker itself touches no member: it
 * works on a copy of the loader, the queue and a weak reference.
 */
#include "Pelorix/calendar/LazyCalendarStore.h"

#include <exception>

#include "platform/Logger.h"
#include "platform/MainQueue.h"
#include "platform/WorkerThreads.h"

namespace pelorix {

LazyCalendarStore::LazyCalendarStore(Loader load, platform::MainQueue& queue, platform::WorkerThreads& workers,
                                     std::shared_ptr<const platform::Logger> logger)
    : load_(std::move(load)), queue_(queue), workers_(workers), logger_(std::move(logger)) {}

bool LazyCalendarStore::isReachable() {
    switch (state_) {
        // The loaded state is set only once store_ is non-null, so it needs no check here.
        case State::loaded: return store_->isReachable();
        case State::failed: return false;
        default: return true;  // not known to be out of reach until it was tried
    }
}

platform::Task<bool> LazyCalendarStore::reach(std::stop_token stop) {
    std::shared_ptr<CalendarStore> store = co_await loaded();
    if (!store) co_return false;
    co_return co_await store->reach(stop);
}

std::vector<StoreCalendar> LazyCalendarStore::calendars() {
    // This call cannot wait, so it does not start the loading and answers an empty list until the
    // store exists.
    return store_ ? store_->calendars() : std::vector<StoreCalendar>{};
}

platform::Task<std::vector<StoreEvent>> LazyCalendarStore::events(DateInterval interval,
                                                                  std::vector<std::string> calendarIDs,
                                                                  std::stop_token stop) {
    std::shared_ptr<CalendarStore> store = co_await loaded();
    if (!store) co_return std::vector<StoreEvent>{};
    co_return co_await store->events(interval, std::move(calendarIDs), stop);
}

platform::Task<std::vector<StoreEvent>> LazyCalendarStore::eventsWithUID(std::string calendarID, std::string uid,
                                                                         std::stop_token stop) {
    std::shared_ptr<CalendarStore> store = co_await loaded();
    if (!store) co_return std::vector<StoreEvent>{};
    co_return co_await store->eventsWithUID(std::move(calendarID), std::move(uid), stop);
}

std::shared_ptr<void> LazyCalendarStore::observeChanges(std::function<void()> onChange) {
    const int key = nextObserver_++;
    observers_.emplace(key, std::move(onChange));
    std::weak_ptr<LazyCalendarStore> weak = weak_from_this();
    // A shared_ptr that holds null still runs its deleter when the last copy goes, which makes the
    // handle an unsubscribe token. The weak reference lets the handle outlive this store.
    return std::shared_ptr<void>(nullptr, [weak, key](void*) {
        if (auto store = weak.lock()) store->observers_.erase(key);
    });
}

platform::Task<std::shared_ptr<CalendarStore>> LazyCalendarStore::loaded() {
    // Keeps this object alive through the wait, since store_ is read after resuming.
    std::shared_ptr<LazyCalendarStore> self = shared_from_this();
    // startLoading() switches to the loading state before it returns, so the read that started it
    // goes on to wait like the others.
    if (state_ == State::unloaded) startLoading();
    if (state_ == State::loading) {
        platform::ReplyPair<bool> pair = platform::makeReply<bool>();
        waiters_.push_back(std::move(pair.sender));
        // The reply serves only as a wake-up; store_ carries the result and stays null after a
        // failure.
        co_await pair.reply;
    }
    co_return store_;
}

// The loading belongs to the store, not to the read that started it: a read cancelled meanwhile
// leaves it running for the next one.
void LazyCalendarStore::startLoading() {
    state_ = State::loading;
    std::weak_ptr<LazyCalendarStore> weak = weak_from_this();
    // The loader is copied because the work may outlast this store.
    workers_.start([weak, load = load_, &queue = queue_](std::stop_token) {
        std::variant<Maker, std::string> outcome;
        try {
            outcome = load();
        } catch (const std::exception& error) {
            outcome = std::string(error.what());
        }
        queue.post([weak, outcome = std::move(outcome)]() mutable {
            if (auto store = weak.lock()) store->finishLoading(std::move(outcome));
        });
    });
}

void LazyCalendarStore::finishLoading(std::variant<Maker, std::string> outcome) {
    // The maker runs here rather than on the worker. If it gives null, that is treated as a failed
    // load, with a general reason in the log.
    if (auto* make = std::get_if<Maker>(&outcome)) store_ = (*make)();
    if (store_) {
        state_ = State::loaded;
        std::weak_ptr<LazyCalendarStore> weak = weak_from_this();
        storeObservation_ = store_->observeChanges([weak] {
            if (auto store = weak.lock()) store->notify();
        });
    } else {
        state_ = State::failed;
        const auto* reason = std::get_if<std::string>(&outcome);
        logger_->error("the calendar store is out of reach: " + (reason ? *reason : std::string("it could not be made")));
    }
    // The state is settled before any waiter is woken, so a resumed read sees the final store_.
    // Taking the list out first keeps the loop off the member.
    std::vector<platform::ReplySender<bool>> waiters = std::move(waiters_);
    for (auto& waiter : waiters) waiter.send(store_ != nullptr);
}

void LazyCalendarStore::notify() {
    // Working on copies lets a callback add or drop observers without disturbing the map being
    // walked. An observer dropped during a round is still called in that round.
    std::vector<std::function<void()>> callbacks;
    for (auto& [key, callback] : observers_) callbacks.push_back(callback);
    for (auto& callback : callbacks) callback();
}

}  // namespace pelorix

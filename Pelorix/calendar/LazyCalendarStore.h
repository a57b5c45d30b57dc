#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Pelorix/calendar/CalendarStore.h"
#include "platform/Reply.h"

namespace pelorix::platform {
class Logger;
class MainQueue;
class WorkerThreads;
}  // namespace pelorix::platform

namespace pelorix {

// A calendar store that loads the real one on its first read, so the libraries behind it (the
// desktop's calendar services and everything they bring in) are not loaded by a program whose
// calendar is never looked at. Until then it is "still being reached" and lists nothing; change
// observers are kept and handed on once the store exists (nothing was read before, so nothing
// could have changed for them). A store that cannot be loaded is out of reach for good: reads
// answer nothing and the reason goes to the log once.
class LazyCalendarStore final : public CalendarStore, public std::enable_shared_from_this<LazyCalendarStore> {
public:
    using Maker = std::function<std::shared_ptr<CalendarStore>()>;
    // Runs on a worker: loads what the store needs and answers how to make it (on the main
    // thread), or why it cannot be made.
    using Loader = std::function<std::variant<Maker, std::string>()>;

    // `queue` is the main thread's; the loading runs on `workers`. Both outlive the store.
    LazyCalendarStore(Loader load, platform::MainQueue& queue, platform::WorkerThreads& workers,
                      std::shared_ptr<const platform::Logger> logger);

    bool isReachable() override;
    platform::Task<bool> reach(std::stop_token stop) override;
    std::vector<StoreCalendar> calendars() override;
    platform::Task<std::vector<StoreEvent>> events(DateInterval interval, std::vector<std::string> calendarIDs,
                                                   std::stop_token stop) override;
    platform::Task<std::vector<StoreEvent>> eventsWithUID(std::string calendarID, std::string uid,
                                                          std::stop_token stop) override;
    std::shared_ptr<void> observeChanges(std::function<void()> onChange) override;

private:
    enum class State { unloaded, loading, loaded, failed };

    // The real store once loaded; none when it cannot be.
    platform::Task<std::shared_ptr<CalendarStore>> loaded();
    void startLoading();
    void finishLoading(std::variant<Maker, std::string> outcome);
    void notify();

    Loader load_;
    platform::MainQueue& queue_;
    platform::WorkerThreads& workers_;
    std::shared_ptr<const platform::Logger> logger_;
    State state_ = State::unloaded;
    std::shared_ptr<CalendarStore> store_;
    std::vector<platform::ReplySender<bool>> waiters_;
    std::map<int, std::function<void()>> observers_;
    int nextObserver_ = 0;
    std::shared_ptr<void> storeObservation_;
};

}  // namespace pelorix

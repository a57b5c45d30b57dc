#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "Pelorix/calendar/Event.h"
#include "platform/Task.h"

namespace pelorix {

// One calendar as the store lists it.
struct StoreCalendar {
    std::string id;
    std::string title;
    std::string accountTitle;
    std::optional<EventColor> color;  // none when the store has none that reads as sRGB
};

// One event occurrence as the store reports it, before it has an identifier. Everything is
// optional because calendar data comes from outside: a record without calendar, start or end
// is left out by the provider.
struct StoreEvent {
    std::optional<std::string> calendarID;
    std::optional<std::string> uid;
    std::optional<std::string> recurrenceID;  // the occurrence's own id, for recurring events
    std::optional<std::string> title;
    std::optional<CalendarInstant> startDate;
    std::optional<CalendarInstant> endDate;
    std::optional<CalendarInstant> occurrenceDate;
    bool isAllDay = false;
    bool hasRecurrenceRules = false;
    bool isDetached = false;  // an occurrence changed on its own
    std::optional<std::string> url;
    std::optional<std::string> location;
    std::optional<std::string> notes;
};

// The desktop's calendar store. Reads are asynchronous on the main thread, so a slow store never
// blocks it. Each read ends with TaskCancelled once the awaiting task is cancelled or `stop` (the
// caller's own lifetime) is requested, and stops its work in the store then.
class CalendarStore {
public:
    virtual ~CalendarStore() = default;

    // False once the store is known to be out of reach (no session bus, no source registry); true
    // while it is still being reached.
    virtual bool isReachable() = 0;
    // Waits until the store is reached or known to be out of reach; true when it is reached.
    virtual platform::Task<bool> reach(std::stop_token stop) = 0;
    // The calendars as the store lists them now; empty before it is reached.
    virtual std::vector<StoreCalendar> calendars() = 0;
    // Occurrences of the calendars' events overlapping the interval, recurrences expanded, in
    // the store's order.
    virtual platform::Task<std::vector<StoreEvent>> events(DateInterval interval, std::vector<std::string> calendarIDs,
                                                           std::stop_token stop) = 0;
    // Every occurrence-less record of the event with this uid in one calendar (for finding an
    // event again); empty for an unknown calendar.
    virtual platform::Task<std::vector<StoreEvent>> eventsWithUID(std::string calendarID, std::string uid,
                                                                  std::stop_token stop) = 0;
    // Calls onChange on the main thread whenever calendars or events may have changed, until the
    // returned token is dropped.
    virtual std::shared_ptr<void> observeChanges(std::function<void()> onChange) = 0;
};

}  // namespace pelorix

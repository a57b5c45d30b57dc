#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Pelorix/calendar/Event.h"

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

// The desktop's calendar store, read synchronously on the main thread.
class CalendarStore {
public:
    virtual ~CalendarStore() = default;

    // False when the store cannot be reached (no session bus, no source registry).
    virtual bool isReachable() = 0;
    virtual std::vector<StoreCalendar> calendars() = 0;
    // Occurrences of the calendars' events overlapping the interval, recurrences expanded, in
    // the store's order.
    virtual std::vector<StoreEvent> events(const DateInterval& interval, const std::vector<std::string>& calendarIDs) = 0;
    // Every occurrence-less record of the event with this uid in one calendar (for finding an
    // event again); empty for an unknown calendar.
    virtual std::vector<StoreEvent> eventsWithUID(const std::string& calendarID, const std::string& uid) = 0;
    // Calls onChange on the main thread whenever calendars or events may have changed, until the
    // returned token is dropped.
    virtual std::shared_ptr<void> observeChanges(std::function<void()> onChange) = 0;
};

}  // namespace pelorix

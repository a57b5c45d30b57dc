#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "Pelorix/calendar/CalendarDays.h"
#include "Pelorix/calendar/Event.h"
#include "Pelorix/calendar/EventRevealValues.h"
#include "platform/Task.h"

namespace pelorix {

// Every store fact that pins down one occurrence of one event. Start and end belong to it, so
// each occurrence of a repeating event is its own identity and a moved event is a new one.
struct CalendarEventIdentity {
    std::optional<std::string> eventIdentifier;
    std::optional<std::string> calendarItemIdentifier;
    std::optional<std::string> externalIdentifier;
    std::string connectedCalendarIdentifier;
    CalendarInstant startDate;
    CalendarInstant endDate;
    std::optional<CalendarInstant> occurrenceDate;
    bool isAllDay = false;
    bool isRecurring = false;
    bool isDetached = false;

    friend bool operator==(const CalendarEventIdentity&, const CalendarEventIdentity&) = default;

    // True for a recurring event, or when the event's last covered instant lies on a later day
    // than its start (an all-day end, or an end at midnight, covers only the day before).
    bool spansMultipleDays(const CalendarDays& days) const;
};

// The key under which the locator store remembers an event.
struct EventLocator {
    CalendarEventIdentity identity;
    friend bool operator==(const EventLocator&, const EventLocator&) = default;
};

struct EventLocatorHash {
    std::size_t operator()(const EventLocator& locator) const;
};

// How to find an event's store copies again.
struct CalendarEventLookup {
    enum class Kind { oneOff, occurrence };
    Kind kind = Kind::oneOff;
    std::string externalIdentifier;
    std::string connectedCalendarIdentifier;
    std::vector<DateInterval> dateIntervals;  // occurrence only: ascending by start

    friend bool operator==(const CalendarEventLookup&, const CalendarEventLookup&) = default;

    // None without an external identifier or calendar, or for a recurrence without occurrence date.
    static std::optional<CalendarEventLookup> forIdentity(const CalendarEventIdentity& identity,
                                                          const CalendarDays& days);
};

// Finds the store events that may be the one a lookup describes. Main thread; never fails.
class CalendarEventIdentityProviding {
public:
    virtual ~CalendarEventIdentityProviding() = default;
    virtual platform::Task<std::vector<CalendarEventIdentity>> identities(CalendarEventLookup lookup) = 0;
};

// The reference by which the calendar application is asked for the event, when the candidates
// hold exactly one that is plainly the located event; none otherwise.
std::optional<CalendarEventReference> resolveEventReference(const std::vector<CalendarEventIdentity>& candidates,
                                                            const EventLocator& locator, const CalendarDays& days);

}  // namespace pelorix

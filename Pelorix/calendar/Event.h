#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "Pelorix/calendar/MeetingLink.h"

namespace pelorix {

// A point in time as the calendar layer compares it: exact, in the system clock's units.
using CalendarInstant = std::chrono::system_clock::time_point;

// A half-open span of time [start, end).
struct DateInterval {
    CalendarInstant start;
    CalendarInstant end;

    friend bool operator==(const DateInterval&, const DateInterval&) = default;
};

// A calendar's colour in sRGB, each component 0…1.
struct EventColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    friend bool operator==(const EventColor&, const EventColor&) = default;
};

// One calendar known to the system; identified by id.
struct ConnectedCalendar {
    std::string id;
    std::string title;
    std::string accountTitle;
    EventColor color;

    friend bool operator==(const ConnectedCalendar&, const ConnectedCalendar&) = default;
};

// One event as the system shows it; identified by id. It covers [startDate, endDate).
struct Event {
    std::string id;
    std::string title;
    CalendarInstant startDate;
    CalendarInstant endDate;
    bool isAllDay = false;
    ConnectedCalendar connectedCalendar;
    std::optional<MeetingLink> meetingLink;

    friend bool operator==(const Event&, const Event&) = default;
};

// What one fetch found: the events and every calendar the source knows.
struct EventSnapshot {
    std::vector<Event> events;
    std::vector<ConnectedCalendar> connectedCalendars;

    friend bool operator==(const EventSnapshot&, const EventSnapshot&) = default;
};

// True when the event overlaps the interval, both comparisons strict: an event that ends where
// the interval starts, or starts where it ends, is not in it.
inline bool overlaps(CalendarInstant start, CalendarInstant end, const DateInterval& interval) {
    return start < interval.end && end > interval.start;
}

}  // namespace pelorix

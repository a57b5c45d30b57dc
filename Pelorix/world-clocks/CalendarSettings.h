#pragma once

#include <string>

namespace pelorix {

// The viewer's calendar as the world clocks need it: a calendar system and a time zone. Plain
// data, so callers and tests pass it around without the calendar library's headers.
struct CalendarSettings {
    std::string calendarIdentifier = "gregorian";  // a calendar keyword ("gregorian", "japanese" …)
    std::string timeZoneIdentifier;                // IANA; empty means the system's zone
    int firstWeekday = 1;                          // the day weeks start on: 1 = Sunday … 7 = Saturday

    friend bool operator==(const CalendarSettings&, const CalendarSettings&) = default;

    // The user's calendar now: the region format's calendar system and first weekday, in the
    // zone the program runs in (the one the C library and the calendar store read).
    static CalendarSettings current();
};

// The viewer's locale for times and zone names ("en_US", "de_DE" …): the user's region format,
// which may differ from the language of messages; empty means the default.
struct LocaleSettings {
    std::string identifier;

    friend bool operator==(const LocaleSettings&, const LocaleSettings&) = default;
    static LocaleSettings current();
};

}  // namespace pelorix

#pragma once

#include <string>

namespace pelorix {

// The viewer's calendar as the world clocks need it: a calendar system and a time zone. Plain
// data, so callers and tests pass it around without the calendar library's headers.
struct CalendarSettings {
    std::string calendarIdentifier = "gregorian";  // a calendar keyword ("gregorian", "japanese" …)
    std::string timeZoneIdentifier;                // IANA; empty means the system's zone

    // The user's calendar now: the locale's calendar system in the system's time zone.
    static CalendarSettings current();
};

// The viewer's locale for times and zone names ("en_US", "de_DE" …); empty means the default.
struct LocaleSettings {
    std::string identifier;

    static LocaleSettings current();
};

}  // namespace pelorix

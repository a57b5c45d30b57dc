#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Pelorix/calendar/Event.h"
#include "Pelorix/world-clocks/CalendarSettings.h"

namespace pelorix {

// Date and time texts in one calendar, its zone and one locale. Formatted times have their
// narrow and ordinary no-break spaces made plain, so "9:00 AM" reads and compares the same
// everywhere.
class CalendarFormatting {
public:
    CalendarFormatting(CalendarSettings calendar, LocaleSettings locale)
        : calendar_(std::move(calendar)), locale_(std::move(locale)) {}

    // A fixed pattern ("EEE MMM"), used as written.
    std::string withPattern(CalendarInstant instant, std::string_view pattern) const;
    // The locale's best pattern for a template ("LLLL yyyy" gives "January 2025" in English).
    std::string withTemplate(CalendarInstant instant, std::string_view skeleton) const;
    std::string shortTime(CalendarInstant instant) const;
    std::string fullDate(CalendarInstant instant) const;
    // The seven short stand-alone weekday names, Sunday first; empty when the locale has none.
    std::vector<std::string> shortWeekdaySymbols() const;
    // The seven shortest stand-alone weekday names that still tell the days apart (two letters
    // in English), Sunday first, for where the short ones do not fit; empty when the locale has
    // none.
    std::vector<std::string> compactWeekdaySymbols() const;

private:
    std::vector<std::string> weekdaySymbols(int width) const;
    CalendarSettings calendar_;
    LocaleSettings locale_;
};

}  // namespace pelorix

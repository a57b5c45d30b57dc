#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Pelorix/world-clocks/CalendarSettings.h"
#include "Pelorix/world-clocks/WorldClock.h"
#include "Pelorix/world-clocks/WorldClockAstronomy.h"

namespace pelorix {

// What the date's status item shows: the badge's day number, the title beside it and what a
// screen reader says for the whole item.
struct MenuBarDateDisplay {
    std::string dayNumber;           // "15"
    std::string title;               // "Tue Dec · Tokyo 9:41 AM +1"
    std::string accessibilityLabel;  // "Pelorix 15 Tue Dec. Tokyo, …"

    friend bool operator==(const MenuBarDateDisplay&, const MenuBarDateDisplay&) = default;
};

// The date parts (day number and "EEE MMM" text) followed by each clock flagged for the menu bar,
// in list order, joined with " · ".
MenuBarDateDisplay menuBarDateDisplay(const std::string& dayNumber, const std::string& weekdayMonthText,
                                      const std::vector<WorldClock>& clocks, Instant now,
                                      const CalendarSettings& calendar, const LocaleSettings& locale);

// When the title must be drawn again: the end of the current minute while a clock is shown beside
// the date, the next local midnight otherwise; none when the calendar cannot tell or the answer
// is not after now.
std::optional<Instant> nextMenuBarDateRefresh(Instant now, bool hasMenuBarClock, const CalendarSettings& calendar);

bool hasMenuBarClock(const std::vector<WorldClock>& clocks);


}  // namespace pelorix

/*
 * Composes the status item's text and works out when that text goes out of date. The caller passes
 * in the instant, the clocks and the date parts already formatted. Title and screen-reader label
 * grow side by side in one pass over the clocks, so both name them in the same order.
 */
#include "Pelorix/date/MenuBarDateText.h"

#include <algorithm>
#include <chrono>

#include "Pelorix/date/CalendarArithmetic.h"
#include "Pelorix/world-clocks/WorldClockPresentation.h"

namespace pelorix {

namespace {

constexpr const char* kClockSeparator = " \u00B7 ";

}  // namespace

bool hasMenuBarClock(const std::vector<WorldClock>& clocks) {
    return std::any_of(clocks.begin(), clocks.end(), [](const WorldClock& clock) { return clock.showsInMenuBar; });
}

MenuBarDateDisplay menuBarDateDisplay(const std::string& dayNumber, const std::string& weekdayMonthText,
                                      const std::vector<WorldClock>& clocks, Instant now,
                                      const CalendarSettings& calendar, const LocaleSettings& locale) {
    MenuBarDateDisplay display{dayNumber, weekdayMonthText, "Pelorix " + dayNumber + " " + weekdayMonthText};
    std::string clockLabels;
    for (const WorldClock& clock : clocks) {
        if (!clock.showsInMenuBar) continue;
        const WorldClockMenuBarPresentation presentation(clock, now, calendar, locale);
        display.title += kClockSeparator + presentation.text;
        // A space goes only between two labels that have text, so a clock with an empty label
        // leaves no gap.
        if (!clockLabels.empty() && !presentation.accessibilityLabel.empty()) clockLabels += " ";
        clockLabels += presentation.accessibilityLabel;
    }
    if (!clockLabels.empty()) display.accessibilityLabel += ". " + clockLabels;
    return display;
}

std::optional<Instant> nextMenuBarDateRefresh(Instant now, bool hasMenuBarClock, const CalendarSettings& settings) {
    CalendarArithmetic arithmetic(settings);
    // With a clock shown, 9:41:20 gives 9:42:00.
    const std::optional<DateInterval> interval = hasMenuBarClock ? arithmetic.minuteInterval(now) : arithmetic.dayInterval(now);
    // An end at or before now would make a timer fire at once, again and again.
    if (!interval || interval->end <= now) return std::nullopt;
    return interval->end;
}

}  // namespace pelorix

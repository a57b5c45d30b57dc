#include "Pelorix/date/MenuBarDateText.h"

#include <unicode/calendar.h>
#include <unicode/smpdtfmt.h>

#include <algorithm>
#include <chrono>

#include "Pelorix/world-clocks/IcuCalendar.h"
#include "Pelorix/world-clocks/WorldClockPresentation.h"

namespace pelorix {

namespace {

constexpr const char* kClockSeparator = " \u00B7 ";

Instant instantOf(UDate milliseconds) {
    return Instant(std::chrono::duration_cast<Instant::duration>(std::chrono::duration<double, std::milli>(milliseconds)));
}

UDate millisecondsOf(Instant instant) {
    return std::chrono::duration<double, std::milli>(instant.time_since_epoch()).count();
}

}  // namespace

std::pair<std::string, std::string> menuBarDateParts(Instant now, const CalendarSettings& settings,
                                                     const LocaleSettings& locale) {
    std::unique_ptr<icu::Calendar> calendar = worldclocks::viewerCalendar(settings);
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(millisecondsOf(now), status);
    const int32_t day = calendar->get(UCAL_DATE, status);
    std::string dayNumber = U_SUCCESS(status) ? std::to_string(day) : std::string();
    status = U_ZERO_ERROR;
    icu::SimpleDateFormat format(icu::UnicodeString(u"EEE MMM"), worldclocks::icuLocale(locale), status);
    std::string text;
    if (U_SUCCESS(status)) {
        format.setCalendar(*calendar);
        icu::UnicodeString formatted;
        format.format(millisecondsOf(now), formatted);
        formatted.toUTF8String(text);
    }
    return {std::move(dayNumber), std::move(text)};
}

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
        if (!clockLabels.empty() && !presentation.accessibilityLabel.empty()) clockLabels += " ";
        clockLabels += presentation.accessibilityLabel;
    }
    if (!clockLabels.empty()) display.accessibilityLabel += ". " + clockLabels;
    return display;
}

std::optional<Instant> nextMenuBarDateRefresh(Instant now, bool hasMenuBarClock, const CalendarSettings& settings) {
    std::unique_ptr<icu::Calendar> calendar = worldclocks::viewerCalendar(settings);
    if (!calendar) return std::nullopt;
    // A midnight that a zone skips comes at the first valid time after it; one that happens
    // twice counts the first time.
    calendar->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    calendar->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(millisecondsOf(now), status);
    if (hasMenuBarClock) {
        calendar->set(UCAL_SECOND, 0);
        calendar->set(UCAL_MILLISECOND, 0);
        calendar->add(UCAL_MINUTE, 1, status);
    } else {
        calendar->set(UCAL_HOUR_OF_DAY, 0);
        calendar->set(UCAL_MINUTE, 0);
        calendar->set(UCAL_SECOND, 0);
        calendar->set(UCAL_MILLISECOND, 0);
        calendar->add(UCAL_DATE, 1, status);
    }
    const UDate next = calendar->getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    const Instant instant = instantOf(next);
    if (instant <= now) return std::nullopt;
    return instant;
}

}  // namespace pelorix

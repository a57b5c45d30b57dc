#pragma once

#include <optional>
#include <string>

#include "Pelorix/world-clocks/CalendarSettings.h"
#include "Pelorix/world-clocks/WorldClock.h"
#include "Pelorix/world-clocks/WorldClockAstronomy.h"

namespace pelorix {

// What every display of a clock shares: its local time and how many calendar days it is ahead of
// or behind the viewer. Built fresh for each redraw; times and zone names follow the locale,
// everything else is fixed English.
struct WorldClockTimePresentation {
    std::string timeText;          // "9:41 AM", or "Unavailable" for a zone the system does not know
    std::optional<int> dayOffset;  // absent when 0 or not computable
    std::optional<std::string> relativeDayOffsetText;  // "+1 day", "-2 days"
    std::string accessibilityLabel;

    WorldClockTimePresentation(const WorldClock& clock, Instant now, const CalendarSettings& calendar,
                               const LocaleSettings& locale);
};

// One clock beside the menu-bar date: "Tokyo 9:41 AM +1".
struct WorldClockMenuBarPresentation {
    std::string text;
    std::string accessibilityLabel;

    WorldClockMenuBarPresentation(const WorldClock& clock, Instant now, const CalendarSettings& calendar,
                                  const LocaleSettings& locale);
    friend bool operator==(const WorldClockMenuBarPresentation&, const WorldClockMenuBarPresentation&) = default;
};

// One row of the calendar popover, with the Sun and Moon times of the clock's local day ("—" when
// there is none).
struct WorldClockPresentation {
    platform::Uuid id;
    std::string cityName;
    std::string labelText;
    std::string timeText;
    std::optional<std::string> relativeDayOffsetText;
    std::string sunriseText;
    std::string sunsetText;
    std::string moonriseText;
    std::string moonsetText;
    std::string accessibilityLabel;

    WorldClockPresentation(const WorldClock& clock, Instant now, const CalendarSettings& calendar,
                           const LocaleSettings& locale);
    friend bool operator==(const WorldClockPresentation&, const WorldClockPresentation&) = default;
};

// One row of the world-clock list in the date settings, with the zone's generic name ("Pacific Time").
struct WorldClockSettingsPresentation {
    std::string timeText;
    std::optional<std::string> relativeDayOffsetText;
    std::string timeZoneText;
    std::string accessibilityLabel;

    WorldClockSettingsPresentation(const WorldClock& clock, Instant now, const CalendarSettings& calendar,
                                   const LocaleSettings& locale);
    friend bool operator==(const WorldClockSettingsPresentation&, const WorldClockSettingsPresentation&) = default;
};

// The user's label without surrounding whitespace, or the city's name when that leaves nothing.
std::string worldClockDisplayLabel(const WorldClock& clock);
// The locale's short time of the instant in the zone, with no-break spaces made plain; none for
// a zone the system does not know.
std::optional<std::string> worldClockTimeText(Instant instant, const std::string& timeZoneIdentifier,
                                              const CalendarSettings& calendar, const LocaleSettings& locale);
// Whole calendar days from the viewer's date to the date in the clock's zone; none when either
// date cannot be told.
std::optional<int> worldClockDayOffset(Instant instant, const CalendarSettings& viewer,
                                       const std::string& clockTimeZoneIdentifier);
std::optional<std::string> compactDayOffsetText(int offset);  // "+1 day", "-3 days"
std::optional<std::string> spokenDayOffsetText(int offset);   // "1 day ahead", "2 days behind"

}  // namespace pelorix

/*
 * Turns a clock and an instant into the texts shown and spoken for it. WorldClockTimePresentation
 * works out the local time, the day offset and the spoken sentence; the menu-bar, popover and
 * settings constructors each build one and then take over or extend its parts. The clock's
 * calendar is derived from the viewer's calendar and the clock's zone. An unknown zone travels as
 * an empty optional or a null calendar until a constructor or eventText puts a fixed text in its
 * place.
 */
#include "Pelorix/world-clocks/WorldClockPresentation.h"

#include <unicode/datefmt.h>
#include <unicode/smpdtfmt.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "Pelorix/world-clocks/IcuCalendar.h"
#include "Pelorix/world-clocks/WorldClockText.h"

namespace pelorix {

namespace {

constexpr const char* unavailableTimeText = "Unavailable";
constexpr const char* missingEventText = "\u2014";

// ICU counts time as a double of milliseconds, so anything finer than a millisecond stays as a
// fraction.
UDate icuDate(Instant instant) {
    return UDate(std::chrono::duration<double, std::milli>(instant.time_since_epoch()).count());
}

// Locale data may put a no-break space between the time and AM or PM, which would not equal the
// plain space in "9:41 AM". In UTF-8 these characters take three and two bytes and shrink to one,
// so the search goes on one byte later.
std::string plainSpaces(std::string text) {
    for (std::string_view noBreak : {"\u202F", "\u00A0"}) {
        for (auto at = text.find(noBreak); at != std::string::npos; at = text.find(noBreak, at + 1)) {
            text.replace(at, noBreak.size(), " ");
        }
    }
    return text;
}

std::optional<std::string> timeText(Instant instant, const icu::Calendar& clockCalendar, const icu::Locale& locale) {
    std::unique_ptr<icu::DateFormat> formatter(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, locale));
    if (!formatter) return std::nullopt;
    // Without these two calls the formatter would use the locale's default calendar and the
    // process's default zone, not those of the clock.
    formatter->setCalendar(clockCalendar);
    formatter->setTimeZone(clockCalendar.getTimeZone());
    icu::UnicodeString formatted;
    formatter->format(icuDate(instant), formatted);
    std::string text;
    formatted.toUTF8String(text);
    return plainSpaces(std::move(text));
}

// Midnight UTC of the instant's date in `calendar`, as milliseconds, read through `utc`.
std::optional<UDate> utcMidnightOfDate(Instant instant, icu::Calendar& calendar, icu::Calendar& utc) {
    UErrorCode status = U_ZERO_ERROR;
    // This moves the caller's calendar to the instant. ICU calls do nothing once `status` holds a
    // failure, so one test after the reads covers them all.
    calendar.setTime(icuDate(instant), status);
    const int32_t era = calendar.get(UCAL_ERA, status);
    const int32_t year = calendar.get(UCAL_YEAR, status);
    const int32_t month = calendar.get(UCAL_MONTH, status);
    const int32_t day = calendar.get(UCAL_DATE, status);
    if (U_FAILURE(status)) return std::nullopt;
    // Clearing removes the time of day, so the fields set below mean midnight. The era is needed
    // along with the year because some calendars, such as the Japanese one, count years anew in
    // each era.
    utc.clear();
    utc.set(UCAL_ERA, era);
    utc.set(UCAL_YEAR, year);
    utc.set(UCAL_MONTH, month);
    utc.set(UCAL_DATE, day);
    const UDate midnight = utc.getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    return midnight;
}

std::string eventText(const std::optional<Instant>& event, const icu::Calendar* clockCalendar,
                      const icu::Locale& locale) {
    // The calendar is null when the clock's zone is unknown; then even an event that was found
    // shows as a dash, since its local time cannot be told.
    if (!event || !clockCalendar) return missingEventText;
    return timeText(*event, *clockCalendar, locale).value_or(missingEventText);
}

// Takes the finished text rather than the event, so a missing event, an unknown zone and a failed
// format are all spoken the same way.
std::string spokenEvent(const std::string& text) {
    return text == missingEventText ? "unavailable" : text;
}

}  // namespace

std::string worldClockDisplayLabel(const WorldClock& clock) {
    auto trimmed = worldclocks::trimmedText(clock.customLabel);
    return trimmed.empty() ? clock.city.name : std::string(trimmed);
}

std::optional<std::string> worldClockTimeText(Instant instant, const std::string& timeZoneIdentifier,
                                              const CalendarSettings& calendar, const LocaleSettings& locale) {
    auto zone = worldclocks::recognisedTimeZone(timeZoneIdentifier);
    if (!zone) return std::nullopt;
    auto clockCalendar = worldclocks::calendarInZone(*worldclocks::viewerCalendar(calendar), *zone);
    return timeText(instant, *clockCalendar, worldclocks::icuLocale(locale));
}

// Compares calendar dates, not elapsed hours. At 20:00 on 5 March in New York it is 10:00 on 6
// March in Tokyo; the two dates become midnights in UTC 86,400,000 ms apart, which gives 1. Local
// midnights would not do, as a change to or from daylight time makes a day 23 or 25 hours long.
std::optional<int> worldClockDayOffset(Instant instant, const CalendarSettings& viewer,
                                       const std::string& clockTimeZoneIdentifier) {
    auto zone = worldclocks::recognisedTimeZone(clockTimeZoneIdentifier);
    if (!zone) return std::nullopt;
    auto viewerCalendar = worldclocks::viewerCalendar(viewer);
    auto clockCalendar = worldclocks::calendarInZone(*viewerCalendar, *zone);
    std::unique_ptr<icu::TimeZone> utcZone(icu::TimeZone::createTimeZone("Etc/UTC"));
    // Derived from the viewer's calendar as well, because the year, month and day read from the
    // other two must name the same date here.
    auto utc = worldclocks::calendarInZone(*viewerCalendar, *utcZone);
    auto from = utcMidnightOfDate(instant, *viewerCalendar, *utc);
    auto to = utcMidnightOfDate(instant, *clockCalendar, *utc);
    if (!from || !to) return std::nullopt;
    // Rounding rather than truncating, so that a quotient just below a whole number still gives
    // that number.
    return int(std::lround((*to - *from) / 86400000.0));
}

std::optional<std::string> compactDayOffsetText(int offset) {
    if (offset == 0) return std::nullopt;
    const char* unit = std::abs(offset) == 1 ? " day" : " days";
    // std::to_string writes the minus sign itself, so only the plus has to be added.
    return (offset > 0 ? "+" : "") + std::to_string(offset) + unit;
}

std::optional<std::string> spokenDayOffsetText(int offset) {
    if (offset == 0) return std::nullopt;
    const char* unit = std::abs(offset) == 1 ? " day " : " days ";
    // The word gives the direction, so the number is spoken without a sign: -2 becomes "2 days
    // behind".
    return std::to_string(std::abs(offset)) + unit + (offset > 0 ? "ahead" : "behind");
}

WorldClockTimePresentation::WorldClockTimePresentation(const WorldClock& clock, Instant now,
                                                       const CalendarSettings& calendar, const LocaleSettings& locale) {
    const std::string start = "City " + clock.city.name + ", label " + worldClockDisplayLabel(clock) + ", ";
    auto text = worldClockTimeText(now, clock.city.timeZoneIdentifier, calendar, locale);
    // Returning here leaves both day-offset members empty, and the label still ends as a full
    // sentence.
    if (!text) {
        timeText = unavailableTimeText;
        accessibilityLabel = start + "local time unavailable.";
        return;
    }
    timeText = std::move(*text);
    auto offset = worldClockDayOffset(now, calendar, clock.city.timeZoneIdentifier);
    accessibilityLabel = start + "local time " + timeText;
    // The offset can be missing although the time is known; the label then gives the time alone,
    // as it does for the same day.
    if (offset && *offset != 0) {
        dayOffset = offset;
        relativeDayOffsetText = compactDayOffsetText(*offset);
        // The dereference relies on the test for 0 above, the one value for which
        // spokenDayOffsetText returns nothing.
        accessibilityLabel += ", " + *spokenDayOffsetText(*offset);
    }
    accessibilityLabel += ".";
}

WorldClockMenuBarPresentation::WorldClockMenuBarPresentation(const WorldClock& clock, Instant now,
                                                             const CalendarSettings& calendar,
                                                             const LocaleSettings& locale) {
    WorldClockTimePresentation time(clock, now, calendar, locale);
    text = worldClockDisplayLabel(clock) + " " + time.timeText;
    // dayOffset is not set for 0, so a value that is not positive is negative and brings its own
    // minus sign.
    if (time.dayOffset) text += " " + std::string(*time.dayOffset > 0 ? "+" : "") + std::to_string(*time.dayOffset);
    accessibilityLabel = std::move(time.accessibilityLabel);
}

WorldClockPresentation::WorldClockPresentation(const WorldClock& clock, Instant now, const CalendarSettings& calendar,
                                               const LocaleSettings& locale)
    : id(clock.id), cityName(clock.city.name), labelText(worldClockDisplayLabel(clock)) {
    WorldClockTimePresentation time(clock, now, calendar, locale);
    timeText = std::move(time.timeText);
    relativeDayOffsetText = std::move(time.relativeDayOffsetText);

    const auto events = worldClockAstronomyEvents(clock.city, now, calendar);
    auto zone = worldclocks::recognisedTimeZone(clock.city.timeZoneIdentifier);
    std::unique_ptr<icu::Calendar> clockCalendar;
    // Stays null for an unknown zone, which turns all four event texts below into dashes.
    if (zone) clockCalendar = worldclocks::calendarInZone(*worldclocks::viewerCalendar(calendar), *zone);
    const auto icuLocale = worldclocks::icuLocale(locale);
    sunriseText = eventText(events.sunrise, clockCalendar.get(), icuLocale);
    sunsetText = eventText(events.sunset, clockCalendar.get(), icuLocale);
    moonriseText = eventText(events.moonrise, clockCalendar.get(), icuLocale);
    moonsetText = eventText(events.moonset, clockCalendar.get(), icuLocale);

    // The shared label already ends with a full stop, so the Sun and Moon sentences follow after a
    // space. The dashes are replaced by a word for speech.
    accessibilityLabel = time.accessibilityLabel + " Sun rise " + spokenEvent(sunriseText) + ", set " +
                         spokenEvent(sunsetText) + ". Moon rise " + spokenEvent(moonriseText) + ", set " +
                         spokenEvent(moonsetText) + ".";
}

WorldClockSettingsPresentation::WorldClockSettingsPresentation(const WorldClock& clock, Instant now,
                                                               const CalendarSettings& calendar,
                                                               const LocaleSettings& locale) {
    WorldClockTimePresentation time(clock, now, calendar, locale);
    timeText = std::move(time.timeText);
    relativeDayOffsetText = std::move(time.relativeDayOffsetText);
    accessibilityLabel = std::move(time.accessibilityLabel);
    // The identifier stands unless ICU has a name for the zone in this locale.
    timeZoneText = clock.city.timeZoneIdentifier;
    if (auto zone = worldclocks::recognisedTimeZone(clock.city.timeZoneIdentifier)) {
        icu::UnicodeString name;
        // The generic style does not tell standard from daylight time, so the name does not depend
        // on the date.
        zone->getDisplayName(false, icu::TimeZone::LONG_GENERIC, worldclocks::icuLocale(locale), name);
        if (!name.isEmpty()) {
            // toUTF8String appends, so the identifier must be cleared first.
            timeZoneText.clear();
            name.toUTF8String(timeZoneText);
        }
    }
}

}  // namespace pelorix

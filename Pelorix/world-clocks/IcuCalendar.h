#pragma once

// Calendar-library objects built from the plain settings, for the world clocks' own sources only.

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <memory>
#include <string_view>

#include "Pelorix/world-clocks/CalendarSettings.h"

namespace pelorix::worldclocks {

icu::Locale icuLocale(const LocaleSettings& locale);
// The zone, or none when the time-zone database does not know the identifier.
std::unique_ptr<icu::TimeZone> recognisedTimeZone(std::string_view identifier);
// The viewer's calendar; never none (an unknown zone falls back to the system's).
std::unique_ptr<icu::Calendar> viewerCalendar(const CalendarSettings& settings);
// A copy of `calendar` in another zone.
std::unique_ptr<icu::Calendar> calendarInZone(const icu::Calendar& calendar, const icu::TimeZone& zone);

}  // namespace pelorix::worldclocks

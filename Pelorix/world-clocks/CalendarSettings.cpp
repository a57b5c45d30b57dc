#include "Pelorix/world-clocks/CalendarSettings.h"

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <memory>

#include "Pelorix/world-clocks/IcuCalendar.h"
#include "platform/RegionFormat.h"
#include "platform/SystemTimeZone.h"

namespace pelorix {

namespace {

// The zone the C library reads, so the calendar store, the C library's local days and every
// calendar here agree; the calendar library's own guess only for a rule written into TZ.
std::string programTimeZoneIdentifier() {
    std::string identifier = platform::currentTimeZoneIdentifier();
    if (!identifier.empty()) return identifier;
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::detectHostTimeZone());
    icu::UnicodeString zoneID;
    if (zone) zone->getID(zoneID);
    zoneID.toUTF8String(identifier);
    return identifier;
}

}  // namespace

CalendarSettings CalendarSettings::current() {
    CalendarSettings settings;
    settings.timeZoneIdentifier = programTimeZoneIdentifier();
    // Calendar system and first weekday are part of the region format, not of the language.
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(
        icu::Calendar::createInstance(worldclocks::icuLocale(LocaleSettings::current()), status));
    if (U_SUCCESS(status) && calendar) {
        settings.calendarIdentifier = calendar->getType();
        settings.firstWeekday = int(calendar->getFirstDayOfWeek(status));
    }
    return settings;
}

LocaleSettings LocaleSettings::current() {
    return {platform::currentRegionFormatLocaleName()};
}

}  // namespace pelorix

#include "Pelorix/world-clocks/CalendarSettings.h"

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <memory>

namespace pelorix {

CalendarSettings CalendarSettings::current() {
    CalendarSettings settings;
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::detectHostTimeZone());
    icu::UnicodeString zoneID;
    if (zone) zone->getID(zoneID);
    zoneID.toUTF8String(settings.timeZoneIdentifier);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(icu::Locale::getDefault(), status));
    if (U_SUCCESS(status) && calendar) {
        settings.calendarIdentifier = calendar->getType();
        settings.firstWeekday = int(calendar->getFirstDayOfWeek(status));
    }
    return settings;
}

LocaleSettings LocaleSettings::current() {
    return {icu::Locale::getDefault().getName()};
}

}  // namespace pelorix

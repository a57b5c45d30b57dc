/*
 * Turns the plain settings structs into ICU locales, time zones and calendars. viewerCalendar gets
 * its zone through recognisedTimeZone and uses defaults where that or ICU fails, while
 * calendarInZone moves a copy of a calendar to another zone.
 */
#include "Pelorix/world-clocks/IcuCalendar.h"

#include "Pelorix/world-clocks/IcuZoneFromFile.h"
#include "Pelorix/world-clocks/WorldClockText.h"
#include "platform/SystemTimeZone.h"

namespace pelorix::worldclocks {

namespace {

icu::UnicodeString unicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
}

}  // namespace

icu::Locale icuLocale(const LocaleSettings& locale) {
    if (locale.identifier.empty()) return icu::Locale::getDefault();
    return icu::Locale::createCanonical(locale.identifier.c_str());
}

std::unique_ptr<icu::TimeZone> recognisedTimeZone(std::string_view identifier) {
    if (!isRecognisedTimeZone(identifier)) return nullptr;
    // The system's zone file first: its rules are current, the library's are as old as its release.
    if (auto zone = icuZoneFromSystemFile(std::string(identifier), platform::systemZoneDirectory)) return zone;
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString canonical;
    UBool isSystemID = false;
    icu::TimeZone::getCanonicalID(unicode(identifier), canonical, isSystemID, status);
    if (U_FAILURE(status) || !isSystemID) return nullptr;
    return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createTimeZone(unicode(identifier)));
}

std::unique_ptr<icu::Calendar> viewerCalendar(const CalendarSettings& settings) {
    auto zone = recognisedTimeZone(settings.timeZoneIdentifier);
    if (!zone) zone.reset(icu::TimeZone::createDefault());
    icu::Locale locale("en_US_POSIX");
    UErrorCode status = U_ZERO_ERROR;
    locale.setKeywordValue("calendar", settings.calendarIdentifier.c_str(), status);
    // ICU calls do nothing when handed a failed status, so a rejected keyword must not block
    // createInstance.
    status = U_ZERO_ERROR;
    // createInstance adopts the zone, hence release().
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(zone.release(), locale, status));
    if (U_FAILURE(status) || !calendar) {
        status = U_ZERO_ERROR;
        calendar.reset(icu::Calendar::createInstance(icu::Locale("en_US_POSIX"), status));
    }
    // Both sides count 1 for Sunday to 7 for Saturday; a value outside that, such as 0, keeps the
    // locale's own first day.
    if (settings.firstWeekday >= UCAL_SUNDAY && settings.firstWeekday <= UCAL_SATURDAY) {
        calendar->setFirstDayOfWeek(UCalendarDaysOfWeek(settings.firstWeekday));
    }
    return calendar;
}

std::unique_ptr<icu::Calendar> calendarInZone(const icu::Calendar& calendar, const icu::TimeZone& zone) {
    // Only the clone changes zone; it still stands for the same instant.
    std::unique_ptr<icu::Calendar> copy(calendar.clone());
    copy->setTimeZone(zone);
    return copy;
}

}  // namespace pelorix::worldclocks

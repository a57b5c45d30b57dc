/*
 * Turns wall times of one zone into instants by filling the fields of a single ICU calendar and
 * asking it for its time. forZone builds and configures that calendar, and resolve does the
 * conversion for both startOfDay and instant. The calendar keeps its options between calls, so
 * each of the two sets its own skipped-time rule before it resolves.
 */
#include "Pelorix/world-clocks/ZoneWallTime.h"

#include <unicode/gregocal.h>

#include <cmath>

#include "Pelorix/world-clocks/IcuZoneFromFile.h"
#include "platform/SystemTimeZone.h"

namespace pelorix::worldclocks {

std::unique_ptr<ZoneWallTimes> ZoneWallTimes::forZone(const std::string& identifier) {
    if (!platform::isZoneFileName(identifier)) return nullptr;
    auto zone = icuZoneFromSystemFile(identifier, platform::systemZoneDirectory);
    if (!zone) return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    // The calendar adopts the zone and deletes it, hence the release.
    auto calendar = std::make_unique<icu::GregorianCalendar>(zone.release(), icu::Locale::getRoot(), status);
    if (U_FAILURE(status)) return nullptr;
    // Gregorian dates all the way back, as calendar data writes them.
    calendar->setGregorianChange(-HUGE_VAL, status);
    if (U_FAILURE(status)) return nullptr;
    calendar->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    return std::unique_ptr<ZoneWallTimes>(new ZoneWallTimes(std::move(calendar)));
}

ZoneWallTimes::ZoneWallTimes(std::unique_ptr<icu::Calendar> calendar) : calendar_(std::move(calendar)) {}

ZoneWallTimes::~ZoneWallTimes() = default;

std::optional<std::chrono::sys_seconds> ZoneWallTimes::startOfDay(const WallTime& date) {
    // Where clocks jump from 00:00 to 01:00, midnight resolves to 01:00.
    calendar_->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
    return resolve(WallTime{date.year, date.month, date.day, 0, 0, 0});
}

std::optional<std::chrono::sys_seconds> ZoneWallTimes::instant(const WallTime& time) {
    calendar_->setSkippedWallTimeOption(UCAL_WALLTIME_LAST);
    return resolve(time);
}

std::optional<std::chrono::sys_seconds> ZoneWallTimes::resolve(const WallTime& time) {
    // Lenient, so a skipped time moves as its option says instead of being refused.
    calendar_->clear();
    // ICU counts months from 0, so January goes in as 0 and December as 11.
    calendar_->set(time.year, time.month - 1, time.day, time.hour, time.minute, time.second);
    UErrorCode status = U_ZERO_ERROR;
    const UDate milliseconds = calendar_->getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    // UDate is a double of milliseconds since the epoch: 90000 gives 90 seconds.
    return std::chrono::sys_seconds(std::chrono::seconds(std::llround(milliseconds / 1000)));
}

}  // namespace pelorix::worldclocks

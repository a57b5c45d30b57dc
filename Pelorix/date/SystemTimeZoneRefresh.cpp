/*
 * Re-detects the host's zone for both libraries; if detection fails, ICU keeps its default.
 */
#include "Pelorix/date/SystemTimeZoneRefresh.h"

#include <unicode/timezone.h>

#include <ctime>

namespace pelorix {

void followSystemTimeZone() {
    ::tzset();
    // adoptDefault takes ownership of the zone.
    if (icu::TimeZone* zone = icu::TimeZone::detectHostTimeZone()) icu::TimeZone::adoptDefault(zone);
}

}  // namespace pelorix

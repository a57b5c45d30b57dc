#pragma once

// Wall times of one zone turned into instants with the same zones and the same rules for skipped
// and repeated times as the program's calendars, for calendar data that names a day or a local
// time rather than an instant.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class Calendar;
U_NAMESPACE_END

namespace pelorix::worldclocks {

// A Gregorian date and time of day as a clock on the wall shows it.
struct WallTime {
    int year = 0;
    int month = 0;  // 1…12
    int day = 0;    // 1…31
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// One zone's wall times, read from the system's zone file of that name. Not thread-safe: one per
// computation or thread.
class ZoneWallTimes {
public:
    // None when the system has no readable zone file of that name.
    static std::unique_ptr<ZoneWallTimes> forZone(const std::string& identifier);
    ~ZoneWallTimes();
    ZoneWallTimes(const ZoneWallTimes&) = delete;
    ZoneWallTimes& operator=(const ZoneWallTimes&) = delete;

    // The first moment of the date's day: its first valid moment when a change skips midnight,
    // the earlier midnight when one is repeated; the next day's first moment for a date the zone
    // skipped whole.
    std::optional<std::chrono::sys_seconds> startOfDay(const WallTime& date);
    // The instant of a wall time as calendar data means it: a time a change skips is read with
    // the offset before the change (02:30 on the night the clocks go from 02:00 to 03:00 is
    // 03:30), a time a change repeats is its first occurrence.
    std::optional<std::chrono::sys_seconds> instant(const WallTime& time);

private:
    explicit ZoneWallTimes(std::unique_ptr<icu::Calendar> calendar);
    std::optional<std::chrono::sys_seconds> resolve(const WallTime& time);

    std::unique_ptr<icu::Calendar> calendar_;
};

}  // namespace pelorix::worldclocks

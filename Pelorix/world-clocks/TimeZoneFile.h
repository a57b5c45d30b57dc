#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelorix {

// A compiled zone file of the system's time-zone data (the binary format zic writes under
// /usr/share/zoneinfo): the local time types, the instants the zone moves between them, and the
// rule that continues after the last of them. Plain data, read from outside input.
struct TimeZoneFile {
    struct LocalTimeType {
        std::int32_t utcOffset = 0;  // seconds east of UTC
        bool isDaylightSaving = false;
        std::string abbreviation;
        friend bool operator==(const LocalTimeType&, const LocalTimeType&) = default;
    };
    struct Transition {
        std::int64_t at = 0;   // seconds since 1970-01-01 UTC
        std::size_t type = 0;  // index into types
        friend bool operator==(const Transition&, const Transition&) = default;
    };
    std::vector<LocalTimeType> types;     // never empty; types[0] holds before the first transition
    std::vector<Transition> transitions;  // strictly ascending
    std::string footer;                   // a POSIX TZ rule for later instants; may be empty
};

// The file's contents, or none when the bytes are not a well-formed zone file: a wrong magic or
// a truncated table, a type or abbreviation index out of range, transitions out of order, an
// offset beyond a day, or leap-second corrections (the "right/" variant counts TAI seconds).
// Version 2 and later files are read from their 64-bit part and footer.
std::optional<TimeZoneFile> parseTimeZoneFile(std::string_view bytes);

// The zone file of that name in the zone folder ("Europe/Berlin"), parsed; none when the name
// could leave the folder, there is no such file, or it is not a well-formed zone file.
std::optional<TimeZoneFile> readSystemZoneFile(const std::string& identifier,
                                               const std::filesystem::path& zoneDirectory);
// Whether the zone folder holds a zone file of that name; only its first bytes are read.
bool hasSystemZoneFile(const std::string& identifier, const std::filesystem::path& zoneDirectory);

// A POSIX TZ rule as zone files end with: "CET-1CEST,M3.5.0,M10.5.0/3".
struct PosixTimeZoneRule {
    // The n-th weekday of a month ("M3.5.0": the last Sunday of March), at a local time that may
    // lie before 0:00 or past 24:00.
    struct ChangeDate {
        int month = 1;    // 1…12
        int week = 1;     // 1…4, or 5 for the last
        int weekday = 0;  // 0 = Sunday … 6 = Saturday
        std::int32_t secondsIntoDay = 2 * 3600;
        friend bool operator==(const ChangeDate&, const ChangeDate&) = default;
    };
    struct Daylight {
        std::string abbreviation;
        std::int32_t utcOffset = 0;  // seconds east of UTC
        ChangeDate start;            // in standard time
        ChangeDate end;              // in daylight-saving time
        friend bool operator==(const Daylight&, const Daylight&) = default;
    };
    std::string standardAbbreviation;
    std::int32_t standardUTCOffset = 0;  // seconds east of UTC
    std::optional<Daylight> daylight;
    friend bool operator==(const PosixTimeZoneRule&, const PosixTimeZoneRule&) = default;
};

// The rule, or none for a text that is not one or that uses the Julian-day forms ("J60", "59"),
// which current zone data never writes.
std::optional<PosixTimeZoneRule> parsePosixTimeZoneRule(std::string_view text);

}  // namespace pelorix

#pragma once

// Calendar-library zones built from the system's compiled zone files, which Debian keeps current
// (the library's own built-in rules date from its release).

#include <unicode/timezone.h>

#include <filesystem>
#include <memory>
#include <string>

#include "Pelorix/world-clocks/TimeZoneFile.h"

namespace pelorix::worldclocks {

// A zone with the file's offsets at every instant (its transitions, then its footer's yearly
// rule), named `identifier` so zone names and metazones still come from the library's locale
// data; none when the file's contents cannot form a zone.
std::unique_ptr<icu::TimeZone> icuZoneFromFile(const std::string& identifier, const TimeZoneFile& file);

// The zone of that name read from the zone folder; none when there is no such file or it is not
// a well-formed zone file.
std::unique_ptr<icu::TimeZone> icuZoneFromSystemFile(const std::string& identifier,
                                                     const std::filesystem::path& zoneDirectory);

}  // namespace pelorix::worldclocks

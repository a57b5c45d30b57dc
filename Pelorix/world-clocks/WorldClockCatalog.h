#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Pelorix/world-clocks/WorldClock.h"

namespace pelorix {

// Old or alternative zone names, each mapped to the zone it stands for.
using TimeZoneLinks = std::map<std::string, std::string, std::less<>>;

struct ISO6709Coordinates {
    double latitude = 0;
    double longitude = 0;
};

// The places the user picks world clocks from: the system's city database (the desktop's
// location database, and an SQLite city table when that file exists) and the time-zone table,
// valid, each place once, sorted by name. Every load reads the files again; nothing is written
// and nothing is kept between loads.
class WorldClockCatalog {
public:
    struct Sources {
        std::filesystem::path cityDatabase;
        std::filesystem::path zoneTable;
        std::filesystem::path zoneLinks;
        std::filesystem::path locationDatabase{};
    };
    // The system's files: the desktop's location database, an SQLite city database under
    // /usr/share/pelorix, and tzdata's zone.tab and tzdata.zi.
    static const Sources& systemSources();

    explicit WorldClockCatalog(Sources sources = systemSources());

    // Never fails: a source that cannot be read adds nothing.
    std::vector<WorldClockCity> loadWorldClockCities() const;

private:
    Sources sources_;
};

// "L target link" lines of the compact zone source; a later line for a link replaces an earlier one.
TimeZoneLinks parseTimeZoneLinks(std::string_view text);
// Follows links to the end; a cycle stops at the first name met twice.
std::string resolveTimeZoneLink(const std::string& identifier, const TimeZoneLinks& links);
// The valid places of the database's cities table, zones resolved through the links, in row
// order; nothing at all when the file cannot be opened or queried, or a row fails to step.
std::vector<WorldClockCity> readSystemCityDatabase(const std::filesystem::path& database, const TimeZoneLinks& links);
std::vector<WorldClockCity> parseZoneTab(std::string_view text);
std::optional<WorldClockCity> parseZoneTabLine(std::string_view line);
// ±DDMM±DDDMM or ±DDMMSS±DDDMMSS.
std::optional<ISO6709Coordinates> parseISO6709Coordinates(std::string_view text);
std::optional<double> parseISO6709Component(std::string_view text, int degreeDigits);
// Valid places only, the first of each identity kept, stably sorted by name and then zone in
// code-point order of the composed texts.
std::vector<WorldClockCity> uniqueSortedCities(const std::vector<WorldClockCity>& cities);

}  // namespace pelorix

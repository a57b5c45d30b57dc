/*
 * Builds one sorted list of cities from a location database, a city database read through a
 * loadable module, and the zone table. loadWorldClockCities reads the time-zone links first,
 * because the readers of both databases take them to replace alias zone names. The three results
 * are appended in a fixed order and uniqueSortedCities keeps the first entry of each place, so
 * that order decides which source wins. A source that cannot be read adds nothing and does not
 * stop the others. Parsing is equally lenient: a bad line or row is skipped on its own.
 */
#include "Pelorix/world-clocks/WorldClockCatalog.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <variant>

#include "Pelorix/readers/UTF8Text.h"
#include "Pelorix/world-clocks/LocationDatabase.h"
#include "Pelorix/world-clocks/WorldClockText.h"
#include "Pelorix/world-clocks/city-database/CityDatabaseRows.h"
#include "platform/SharedModule.h"

namespace pelorix {

namespace {

// The file's text, or none when it cannot be read or is not UTF-8.
std::optional<std::string> readUTF8File(const std::filesystem::path& path) {
    std::ifstream stream(path, std::ios::binary);
    if (!stream) return std::nullopt;
    std::string text{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    if (stream.bad() || !isValidUTF8(text)) return std::nullopt;
    return text;
}

// A row that names a place, or none. Texts that are not UTF-8 are left out too: such a name could
// be shown but never stored, so a clock for it would make every later edit of the list fail to save.
std::optional<WorldClockCity> cityFromRow(const CityDatabaseRow& row, const TimeZoneLinks& links) {
    if (!row.name || !row.timeZone) return std::nullopt;
    // The link is resolved before the city is checked, so rows that name one zone by its alias and
    // by its target get the same identity. A missing country code becomes empty, which is still
    // valid.
    WorldClockCity city{*row.name, resolveTimeZoneLink(*row.timeZone, links), row.countryCode.value_or(""),
                        row.latitude, row.longitude};
    if (!isValidUTF8(city.name) || !isValidUTF8(city.timeZoneIdentifier) || !isValidUTF8(city.countryCode)) {
        return std::nullopt;
    }
    if (!city.isValid()) return std::nullopt;
    return city;
}

// Empty text gives 0, which parseISO6709Component relies on when there are no seconds. There is no
// overflow check; the slices passed in are two or three digits long, or empty.
std::optional<int> decimal(std::string_view digits) {
    int value = 0;
    for (char digit : digits) {
        if (digit < '0' || digit > '9') return std::nullopt;
        value = value * 10 + (digit - '0');
    }
    return value;
}

// Empty fields are kept so that later ones hold their position: "DE", two tabs and "X" give three
// fields, the middle one empty. The views point into line and must not outlive it.
std::vector<std::string_view> tabFields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (true) {
        const auto tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos) return fields;
        start = tab + 1;
    }
}

// The last non-empty piece of the zone identifier with underscores as spaces.
std::optional<std::string> placeName(std::string_view zone) {
    std::string_view last;
    std::size_t start = 0;
    // Running up to and including size() lets the piece after the last slash be seen.
    // "America/Argentina/Buenos_Aires" ends with "Buenos_Aires", while "Europe/" keeps "Europe",
    // because an empty piece never replaces last.
    while (start <= zone.size()) {
        auto slash = zone.find('/', start);
        if (slash == std::string_view::npos) slash = zone.size();
        if (slash > start) last = zone.substr(start, slash - start);
        start = slash + 1;
    }
    if (last.empty()) return std::nullopt;
    std::string name(last);
    std::ranges::replace(name, '_', ' ');
    return name;
}

}  // namespace

const WorldClockCatalog::Sources& WorldClockCatalog::systemSources() {
    static const Sources sources{"/usr/share/pelorix/CityInfo.db", "/usr/share/zoneinfo/zone.tab",
                                 "/usr/share/zoneinfo/tzdata.zi", systemLocationDatabase};
    return sources;
}

WorldClockCatalog::WorldClockCatalog(Sources sources) : sources_(std::move(sources)) {}

std::vector<WorldClockCity> WorldClockCatalog::loadWorldClockCities() const {
    const auto linkText = readUTF8File(sources_.zoneLinks);
    // Without a link table the map is empty and zone names stay as the sources write them.
    const TimeZoneLinks links = linkText ? parseTimeZoneLinks(*linkText) : TimeZoneLinks{};
    // The city database's rows come before the zone table's, so its places win over the table's.
    std::vector<WorldClockCity> cities;
    if (auto locations = readUTF8File(sources_.locationDatabase)) cities = parseLocationDatabase(*locations, links);
    auto databaseCities = readSystemCityDatabase(sources_.cityDatabase, links);
    cities.insert(cities.end(), databaseCities.begin(), databaseCities.end());
    if (auto zoneTable = readUTF8File(sources_.zoneTable)) {
        auto zoneTableCities = parseZoneTab(*zoneTable);
        cities.insert(cities.end(), zoneTableCities.begin(), zoneTableCities.end());
    }
    return uniqueSortedCities(cities);
}

TimeZoneLinks parseTimeZoneLinks(std::string_view text) {
    TimeZoneLinks links;
    for (auto line : worldclocks::textLines(text)) {
        auto fields = worldclocks::whitespaceFields(line);
        // The target comes second and the alias third: "L Europe/Berlin Arctic/Longyearbyen" maps
        // Arctic/Longyearbyen to Europe/Berlin. If an alias appears twice, the later line replaces
        // the earlier.
        if (fields.size() != 3 || fields[0] != "L") continue;
        links.insert_or_assign(std::string(fields[2]), std::string(fields[1]));
    }
    return links;
}

// Follows links until a name has none, so chains of aliases resolve fully. The visited set ends a
// loop: with A to B and B to A, starting from A, the walk returns to A, the insert fails and A is
// the result. The views refer to identifier and to strings in links, neither of which changes
// meanwhile.
std::string resolveTimeZoneLink(const std::string& identifier, const TimeZoneLinks& links) {
    std::set<std::string_view> visited;
    std::string_view current = identifier;
    while (visited.insert(current).second) {
        auto target = links.find(current);
        if (target == links.end()) break;
        current = target->second;
    }
    return std::string(current);
}

std::vector<WorldClockCity> readSystemCityDatabase(const std::filesystem::path& database, const TimeZoneLinks& links) {
    // Loaded once, on the first read; a module that cannot be loaded reads like a missing file.
    static const auto entry =
        platform::loadModuleEntry<CityDatabaseModuleEntry>(cityDatabaseModuleName, cityDatabaseModuleEntry);
    // The outcome of the first load is kept for the life of the program, a failed one included, so
    // later calls do not try again.
    const auto* readRows = std::get_if<CityDatabaseModuleEntry*>(&entry);
    if (!readRows) return {};
    // The module is given the addresses of the path and of this result; if it leaves the result
    // without a value, the read counts as failed.
    std::optional<std::vector<CityDatabaseRow>> rows;
    (*readRows)(&database, &rows);
    // A table that breaks off part-way gives nothing rather than a list missing unknown places.
    if (!rows) return {};
    std::vector<WorldClockCity> cities;
    for (const auto& row : *rows) {
        if (auto city = cityFromRow(row, links)) cities.push_back(std::move(*city));
    }
    return cities;
}

// Two lines for the same place collapse to the earlier one, and the result is in name order, not
// file order.
std::vector<WorldClockCity> parseZoneTab(std::string_view text) {
    std::vector<WorldClockCity> cities;
    for (auto line : worldclocks::textLines(text)) {
        if (auto city = parseZoneTabLine(line)) cities.push_back(std::move(*city));
    }
    return uniqueSortedCities(cities);
}

// A line with the fields "DE", "+5230+01322" and "Europe/Berlin" gives Berlin at 52.5, 13.3667.
// Fields after the third are ignored. The zone is kept as the table writes it, without going
// through the links.
std::optional<WorldClockCity> parseZoneTabLine(std::string_view line) {
    if (line.starts_with('#')) return std::nullopt;
    auto fields = tabFields(line);
    if (fields.size() < 3) return std::nullopt;
    auto coordinates = parseISO6709Coordinates(fields[1]);
    if (!coordinates) return std::nullopt;
    const std::string zone(fields[2]);
    if (!worldclocks::isRecognisedTimeZone(zone)) return std::nullopt;
    auto name = placeName(zone);
    if (!name) return std::nullopt;
    WorldClockCity city{std::move(*name), zone, std::string(fields[0]), coordinates->latitude, coordinates->longitude};
    if (!city.isValid()) return std::nullopt;
    return city;
}

std::optional<ISO6709Coordinates> parseISO6709Coordinates(std::string_view text) {
    if (text.empty() || (text.front() != '+' && text.front() != '-')) return std::nullopt;
    // The search starts after the leading sign, so it finds the one that opens the longitude:
    // "+5230+01322" splits into "+5230" and "+01322".
    const auto split = text.find_first_of("+-", 1);
    if (split == std::string_view::npos) return std::nullopt;
    // Latitude has two degree digits and longitude three; the count is what tells
    // parseISO6709Component where the minutes begin.
    auto latitude = parseISO6709Component(text.substr(0, split), 2);
    auto longitude = parseISO6709Component(text.substr(split), 3);
    if (!latitude || !longitude) return std::nullopt;
    return ISO6709Coordinates{*latitude, *longitude};
}

std::optional<double> parseISO6709Component(std::string_view text, int degreeDigits) {
    if (text.empty() || (text.front() != '+' && text.front() != '-')) return std::nullopt;
    const double sign = text.front() == '-' ? -1 : 1;
    const auto digits = text.substr(1);
    const auto degreeCount = std::size_t(degreeDigits);
    // The length alone selects degrees and minutes or degrees, minutes and seconds. It also keeps
    // the substr calls below within the text, as substr throws when it starts past the end.
    if (digits.size() != degreeCount + 2 && digits.size() != degreeCount + 4) return std::nullopt;
    auto degrees = decimal(digits.substr(0, degreeCount));
    auto minutes = decimal(digits.substr(degreeCount, 2));
    auto seconds = decimal(digits.substr(degreeCount + 2));  // empty: 0
    if (!degrees || !minutes || !seconds || *minutes >= 60 || *seconds >= 60) return std::nullopt;
    // The sign applies to the whole sum, so minutes count away from zero: "-0740023" with three
    // degree digits is -(74 + 0/60 + 23/3600), about -74.0064. Taking it from the text also keeps
    // "-0030" negative, at -0.5. Degrees are not limited here; isValid refuses a latitude of 99
    // later.
    return sign * (*degrees + *minutes / 60.0 + *seconds / 3600.0);
}

// Sorts by canonical name, then by zone; entries equal in both, such as two that differ only in
// country code, keep their input order. The sort keys are computed once for each kept city, not
// again at every comparison.
std::vector<WorldClockCity> uniqueSortedCities(const std::vector<WorldClockCity>& cities) {
    struct Keyed {
        std::string name;
        std::string zone;
        // Points into the caller's list, which stays unchanged until the copies are made at the
        // end.
        const WorldClockCity* city;
    };
    std::vector<Keyed> kept;
    std::set<std::string> identities;
    for (const auto& city : cities) {
        // Validity is tested first, so an invalid entry does not claim its identity and block a
        // valid one for the same place further on.
        if (!city.isValid() || !identities.insert(city.identityKey()).second) continue;
        kept.push_back(
            {worldclocks::canonicalText(city.name), worldclocks::canonicalText(city.timeZoneIdentifier), &city});
    }
    // Byte order of UTF-8 is code-point order.
    std::ranges::stable_sort(
        kept, [](const Keyed& a, const Keyed& b) { return a.name != b.name ? a.name < b.name : a.zone < b.zone; });
    std::vector<WorldClockCity> sorted;
    sorted.reserve(kept.size());
    for (const auto& entry : kept) sorted.push_back(*entry.city);
    return sorted;
}

}  // namespace pelorix

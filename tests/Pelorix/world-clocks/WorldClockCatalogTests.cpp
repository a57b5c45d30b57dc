/*
 * Checks how a list of world clock cities is put together from an SQLite city database, a zone
 * table, a file of zone links and an XML location database. The parsers are first fed literal text
 * one at a time; later tests write small source files into a temporary directory and run
 * WorldClockCatalog over them, so that merging, precedence and absent sources show in the result.
 * Zone links run through all of it, because two sources can only agree on a place once old zone
 * names have been replaced. Two tests read the running machine's own data and skip when the file
 * they need is missing.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Pelorix/world-clocks/LocationDatabase.h"
#include "Pelorix/world-clocks/WorldClockCatalog.h"
#include "Pelorix/world-clocks/WorldClockCityPickerModel.h"
#include "tests/support/TemporaryDirectory.h"

namespace pelorix {
namespace {

using pelorix::testing::TemporaryDirectory;
using pelorix::testing::writeText;

// The zone is joined to the name because one name can stand for several places: the two zones of
// Springfield below would look alike by name alone. Order is kept, so comparing the result checks
// sorting as well as content.
std::vector<std::string> namesOf(const std::vector<WorldClockCity>& cities) {
    std::vector<std::string> names;
    for (const auto& city : cities) names.push_back(city.name + " " + city.timeZoneIdentifier);
    return names;
}

// A city database made the way the system's is read: a cities table with the five columns.
void makeCityDatabase(const std::filesystem::path& path, const std::string& rows) {
    // A failed ASSERT returns from this helper only, and the calling test carries on. It also
    // requires the function to return void.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // The rows argument is raw SQL placed between the two CREATE statements, so it must be whole
    // statements, each ending in a semicolon; an empty string gives an empty cities view. Since
    // the data sits in places and cities is only a view on it, a test can drop or replace the view
    // and leave the rows alone.
    const std::string sql =
        "CREATE TABLE places (name TEXT, timezonename TEXT, locale_code TEXT, latitude REAL, longitude REAL);" + rows +
        "CREATE VIEW cities AS SELECT * FROM places;";
    // On failure sqlite3_exec allocates the message, which the caller must release with
    // sqlite3_free; that call does nothing for null. The check is an EXPECT so that the release
    // and the close still run after a failure.
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

TEST(WorldClockCatalog, ZoneLinksAreThreeFieldLLines) {
    // Besides line feed and carriage return, the text ends lines with a vertical tab, U+0085 and
    // U+2028, and separates fields with tabs or runs of spaces. The Belfast line has a fourth
    // field and the Lutetia line a small l, so neither gives a link.
    auto links = parseTimeZoneLinks(
        "# tzdb data\nL Asia/Kolkata Asia/Calcutta\r\nL\tEurope/Kyiv \t Europe/Kiev\x0B"
        "L Europe/London Europe/Belfast extra\nl Europe/Paris Europe/Lutetia\n"
        "L America/Old Atlantis/Gone\xC2\x85L America/New Atlantis/Gone\xE2\x80\xA8Z Asia/Tokyo 9:00 - JST\n");
    // The third field, the old name, is the key and the second its replacement. Atlantis/Gone is
    // linked twice and the later line wins, giving America/New.
    EXPECT_EQ(links, (TimeZoneLinks{{"Asia/Calcutta", "Asia/Kolkata"},
                                    {"Europe/Kiev", "Europe/Kyiv"},
                                    {"Atlantis/Gone", "America/New"}}));

    // Links are followed to the end, so A goes through B to C. X and Y point at each other; a name
    // caught in such a loop comes back as it was given, which also shows that the walk ends.
    const TimeZoneLinks chain{{"A", "B"}, {"B", "C"}, {"X", "Y"}, {"Y", "X"}};
    EXPECT_EQ(resolveTimeZoneLink("A", chain), "C");
    EXPECT_EQ(resolveTimeZoneLink("X", chain), "X");
    EXPECT_EQ(resolveTimeZoneLink("Y", chain), "Y");
    EXPECT_EQ(resolveTimeZoneLink("C", chain), "C");
    EXPECT_EQ(resolveTimeZoneLink("Asia/Calcutta", {}), "Asia/Calcutta");
}

TEST(WorldClockCatalog, ISO6709Coordinates) {
    struct Case {
        const char* text;
        std::optional<ISO6709Coordinates> expected;
    };
    // Latitude takes two digits of degrees and longitude three, each followed by minutes and
    // perhaps seconds. In -3436-05827 that is 34 + 36/60 = 34.6 and 58 + 27/60 = 58.45, and the
    // sign covers the whole sum, not just the degrees.
    const std::vector<Case> cases{
        {"-3436-05827", ISO6709Coordinates{-(34 + 36 / 60.0), -(58 + 27 / 60.0)}},
        {"+404251-0740023", ISO6709Coordinates{40 + 42 / 60.0 + 51 / 3600.0, -(74 + 0 / 60.0 + 23 / 3600.0)}},
        {"+0000+00000", ISO6709Coordinates{0, 0}},
        {"+9500+18000", ISO6709Coordinates{95, 180}},  // out of range is validity's business
        {"+3560+13942", std::nullopt},                 // 60 minutes
        {"+354260+1394200", std::nullopt},             // 60 seconds
        {"+351+13942", std::nullopt},                  // too few digits
        {"+35400+13942", std::nullopt},                // five digits
        {"+3540+1394", std::nullopt},
        {"3540+13942", std::nullopt},  // no leading sign
        {"+3540", std::nullopt},       // no longitude
        {"+35a0+13942", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& testCase : cases) {
        auto parsed = parseISO6709Coordinates(testCase.text);
        // This has to stop the test on a mismatch: once it passes, a parsed value implies an
        // expected one, so both can be dereferenced below.
        ASSERT_EQ(parsed.has_value(), testCase.expected.has_value()) << testCase.text;
        if (!parsed) continue;
        EXPECT_DOUBLE_EQ(parsed->latitude, testCase.expected->latitude) << testCase.text;
        EXPECT_DOUBLE_EQ(parsed->longitude, testCase.expected->longitude) << testCase.text;
    }
}

TEST(WorldClockCatalog, ZoneTableLines) {
    // The name comes from the last part of the zone, with underscores turned into spaces. The
    // fourth column is optional, as the next line parsed has only three.
    auto buenosAires = parseZoneTabLine("AR\t-3436-05827\tAmerica/Argentina/Buenos_Aires\tBuenos Aires (BA, CF)");
    ASSERT_TRUE(buenosAires);
    EXPECT_EQ(buenosAires->name, "Buenos Aires");
    EXPECT_EQ(buenosAires->countryCode, "AR");
    EXPECT_EQ(buenosAires->timeZoneIdentifier, "America/Argentina/Buenos_Aires");
    EXPECT_DOUBLE_EQ(buenosAires->latitude, -34.6);
    EXPECT_DOUBLE_EQ(buenosAires->longitude, -58.45);

    // An empty first field must survive the split; dropping it would move the coordinates into the
    // country's place.
    auto noCountry = parseZoneTabLine("\t+3541+13946\tAsia/Tokyo");
    ASSERT_TRUE(noCountry);
    EXPECT_EQ(noCountry->countryCode, "");

    // In order: a comment line, a missing zone, spaces instead of tabs, 60 minutes, an unknown
    // zone, a zone with a trailing slash, and latitude 91. The coordinate parser accepts degrees
    // out of range, as its own test shows with +9500, so the last line is turned down by the later
    // range check.
    for (const char* line : {"# JP\t+3541+13946\tAsia/Tokyo", "JP\t+3541+13946", "JP +3541+13946 Asia/Tokyo",
                             "JP\t+3560+13946\tAsia/Tokyo", "XX\t+0000+00000\tMars/Olympus_Mons",
                             "JP\t+3541+13946\tAsia/Calcutta/", "JP\t+9100+13946\tAsia/Tokyo"}) {
        EXPECT_FALSE(parseZoneTabLine(line)) << line;
    }
}

TEST(WorldClockCatalog, PlacesAreUniqueAndSortedByCodePoints) {
    const std::vector<WorldClockCity> cities{
        {"Springfield", "America/Chicago", "US", 39.8, -89.6}, {"\u00C5re", "Europe/Stockholm", "SE", 63.4, 13.1},
        {"Springfield", "America/Chicago", "US", 1, 1},  // same place again: the first wins
        {"aachen", "Europe/Berlin", "DE", 50.8, 6.1},          {"Springfield", "America/New_York", "US", 42.1, -72.6},
        {"Zurich", "Europe/Zurich", "CH", 47.4, 8.5},          {"", "Europe/Zurich", "CH", 47.4, 8.5},
        {"Springfield", "America/Chicago", "CA", 2, 2},  // another country: kept after the first
    };
    auto sorted = uniqueSortedCities(cities);
    EXPECT_EQ(namesOf(sorted), (std::vector<std::string>{"Springfield America/Chicago", "Springfield America/Chicago",
                                                         "Springfield America/New_York", "Zurich Europe/Zurich",
                                                         "aachen Europe/Berlin", "\u00C5re Europe/Stockholm"}));
    // The first two entries print the same through namesOf, so their fields tell them apart. US
    // stays ahead of CA, which is the input order and not the alphabetical one.
    EXPECT_EQ(sorted[0].countryCode, "US");
    EXPECT_EQ(sorted[0].latitude, 39.8);
    EXPECT_EQ(sorted[1].countryCode, "CA");
}

TEST(WorldClockCatalog, CityDatabaseRows) {
    TemporaryDirectory folder;
    const auto database = folder / "CityInfo.db";
    // Seven rows go in and two come out. A NULL name or zone, latitude 91, text that is not UTF-8
    // and an unknown zone each drop their row, while a NULL country only becomes an empty string.
    makeCityDatabase(database,
                     "INSERT INTO places VALUES ('Mumbai', 'Asia/Calcutta', 'IN', 19.07, 72.88);"
                     "INSERT INTO places VALUES ('Nowhere', NULL, 'XX', 0, 0);"
                     "INSERT INTO places VALUES (NULL, 'Asia/Tokyo', 'JP', 0, 0);"
                     "INSERT INTO places VALUES ('Osaka', 'Asia/Tokyo', NULL, 34.69, 135.5);"
                     "INSERT INTO places VALUES ('Pole', 'UTC', '', 91, 0);"
                     "INSERT INTO places VALUES (CAST(X'FF41' AS TEXT), 'UTC', '', 0, 0);"
                     "INSERT INTO places VALUES ('Atlantis', 'Atlantic/Atlantis', '', 0, 0);");
    auto cities = readSystemCityDatabase(database, {{"Asia/Calcutta", "Asia/Kolkata"}});
    ASSERT_EQ(cities.size(), 2u);
    EXPECT_EQ(cities[0], (WorldClockCity{"Mumbai", "Asia/Kolkata", "IN", 19.07, 72.88}));
    EXPECT_EQ(cities[1], (WorldClockCity{"Osaka", "Asia/Tokyo", "", 34.69, 135.5}));
}

TEST(WorldClockCatalog, UnreadableDatabasesGiveNoCities) {
    TemporaryDirectory folder;
    writeText(folder / "text.db", "not a database, just text that is long enough to have a header of sorts");
    makeCityDatabase(folder / "nocities.db", "");
    {
        // With the view gone the file is still a sound SQLite database, so opening it succeeds and
        // the failure comes only when cities is queried.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((folder / "nocities.db").c_str(), &db), SQLITE_OK);
        sqlite3_exec(db, "DROP VIEW cities;", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    // A table that fails on a later row: what was read before it is not kept either.
    const auto failing = folder / "failing.db";
    // Both rows are valid as stored; the failure is built into the view that replaces cities
    // below.
    makeCityDatabase(failing,
                     "INSERT INTO places VALUES ('Mumbai', 'Asia/Kolkata', 'IN', 19.07, 72.88);"
                     "INSERT INTO places VALUES ('Boom', 'UTC', '', 0, 0);");
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(failing.c_str(), &db), SQLITE_OK);
        // In SQLite, abs of the smallest 64-bit integer raises an overflow error, because its
        // positive counterpart does not fit. The view computes it only for Boom and lists Mumbai
        // first, so a good row is available before the query breaks.
        sqlite3_exec(db,
                     "DROP VIEW cities; CREATE VIEW cities AS SELECT name, timezonename, locale_code, latitude,"
                     " CASE WHEN name = 'Boom' THEN abs(-9223372036854775807 - 1) ELSE longitude END AS longitude"
                     " FROM places ORDER BY rowid;",
                     nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    for (const auto& path : {folder / "missing.db", folder / "text.db", folder / "nocities.db", failing}) {
        EXPECT_TRUE(readSystemCityDatabase(path, {}).empty()) << path;
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "missing.db"));  // opened read-only, never created
}

TEST(WorldClockCatalog, LoadJoinsDatabaseAndZoneTable) {
    TemporaryDirectory folder;
    // The fields are filled by position: city database, zone table, zone links. The location
    // database is left out here.
    const WorldClockCatalog::Sources sources{folder / "CityInfo.db", folder / "zone.tab", folder / "tzdata.zi"};
    // Kolkata is stored under the old zone name. Only after the link turns it into Asia/Kolkata
    // does it match the table's row, so that one Kolkata is listed instead of two.
    makeCityDatabase(sources.cityDatabase,
                     "INSERT INTO places VALUES ('Tokyo', 'Asia/Tokyo', 'JP', 35.68, 139.69);"
                     "INSERT INTO places VALUES ('Kolkata', 'Asia/Calcutta', 'IN', 22.57, 88.36);");
    writeText(sources.zoneTable,
              "# comment\nJP\t+353916+1394441\tAsia/Tokyo\nIN\t+2232+08822\tAsia/Kolkata\n"
              "PE\t-1203-07703\tAmerica/Lima\nXX\t+0000+00000\tMars/Olympus_Mons\n");
    writeText(sources.zoneLinks, "L Asia/Kolkata Asia/Calcutta\n");

    auto cities = WorldClockCatalog(sources).loadWorldClockCities();
    EXPECT_EQ(namesOf(cities),
              (std::vector<std::string>{"Kolkata Asia/Kolkata", "Lima America/Lima", "Tokyo Asia/Tokyo"}));
    // The sources differ slightly so that the winner shows: the table's Tokyo latitude is 35 +
    // 39/60 + 16/3600, about 35.654, and its Kolkata longitude is 88 + 22/60, about 88.367.
    EXPECT_EQ(cities[2].latitude, 35.68);  // the database's place wins over the table's
    EXPECT_EQ(cities[0].longitude, 88.36);

    // One bad byte discards the whole table, so even Lima disappears, while the database's cities
    // remain.
    writeText(sources.zoneTable, "PE\t-1203-07703\tAmerica/Lima\xFF\n");  // not UTF-8: no table places
    std::filesystem::remove(sources.zoneLinks);                           // no links: zones as stored
    EXPECT_EQ(namesOf(WorldClockCatalog(sources).loadWorldClockCities()),
              (std::vector<std::string>{"Kolkata Asia/Calcutta", "Tokyo Asia/Tokyo"}));
    // With all three files missing the load still returns normally, with an empty list.
    EXPECT_TRUE(WorldClockCatalog({folder / "a", folder / "b", folder / "c"}).loadWorldClockCities().empty());
}

TEST(WorldClockCatalog, ThisMachinesZoneTableGivesAPlaceForEachZoneWithAZoneFile) {
    const auto& system = WorldClockCatalog::systemSources();
    std::ifstream table(system.zoneTable);
    if (!table) GTEST_SKIP() << "needs file " << system.zoneTable.string() << ": no zone table on this machine";
    // The expected count is taken from the table itself, so the test holds whatever release of the
    // zone data is installed. A line counts when its zone has a file under the zoneinfo directory.
    std::size_t expected = 0;
    std::string line;
    while (std::getline(table, line)) {
        if (line.empty() || line.starts_with('#')) continue;
        std::stringstream fields(line);
        std::string country, coordinates, zone;
        std::getline(fields, country, '\t');
        std::getline(fields, coordinates, '\t');
        std::getline(fields, zone, '\t');
        if (std::filesystem::is_regular_file(std::filesystem::path("/usr/share/zoneinfo") / zone)) ++expected;
    }
    // The city database path does not exist and no location database is given, so each city
    // counted here comes from the zone table.
    auto cities =
        WorldClockCatalog({"/nonexistent/CityInfo.db", system.zoneTable, system.zoneLinks}).loadWorldClockCities();
    EXPECT_EQ(cities.size(), expected) << "zones newer than the formatting library's own data included";
    // Guards against a nearly empty table, with which the equality above would prove little.
    EXPECT_GT(expected, 300u);
}

TEST(WorldClockCatalog, LocationDatabaseCities) {
    // PELORIX_FIXTURES has to be a string literal, since it is joined to the path at compile time.
    // If the file cannot be opened, xml is empty and the list comparison fails.
    std::ifstream file(PELORIX_FIXTURES "/world-clocks/Locations.xml");
    const std::string xml{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const TimeZoneLinks links{{"Asia/Calcutta", "Asia/Kolkata"}};
    const auto cities = parseLocationDatabase(xml, links);
    // Document order; a weather station is no place; a city takes its own zone hint, else its
    // state's, else its country's; the untranslated name over a localised one.
    EXPECT_EQ(namesOf(cities),
              (std::vector<std::string>{"Mumbai Asia/Kolkata", "Delhi Asia/Kolkata",
                                        "San Francisco America/Los_Angeles", "Washington America/New_York",
                                        "New York & Co America/New_York", "Quito America/Guayaquil"}));
    // The comparison above does not stop the test, so the size is asserted before entries are
    // indexed.
    ASSERT_EQ(cities.size(), 6u);
    EXPECT_EQ(cities[0].countryCode, "IN");
    EXPECT_EQ(cities[2].countryCode, "US");
    EXPECT_EQ(cities[5].countryCode, "EC");
    EXPECT_DOUBLE_EQ(cities[2].latitude, 37.774929);
    EXPECT_DOUBLE_EQ(cities[2].longitude, -122.419415);

    // Malformed XML gives no cities at all, even where complete cities stood before the break.
    EXPECT_TRUE(parseLocationDatabase(xml.substr(0, xml.size() / 2), links).empty()) << "cut short";
    EXPECT_TRUE(parseLocationDatabase("<gweather><region><country></region></gweather>", links).empty());
    EXPECT_TRUE(parseLocationDatabase("", links).empty());
}

TEST(WorldClockCatalog, LocationDatabaseRowsComeBeforeTheZoneTablesAndItsAbsenceKeepsTheTable) {
    TemporaryDirectory folder;
    const WorldClockCatalog::Sources sources{folder / "CityInfo.db", folder / "zone.tab", folder / "tzdata.zi",
                                             PELORIX_FIXTURES "/world-clocks/Locations.xml"};
    // A table place is named after its zone, so both lines yield a Guayaquil in the same zone and
    // country, and one is kept. The fixture's six cities and this one make seven.
    writeText(sources.zoneTable, "EC\t-0210-07950\tAmerica/Guayaquil\nEC\t-0013-07830\tAmerica/Guayaquil\n");
    writeText(sources.zoneLinks, "L Asia/Kolkata Asia/Calcutta\n");
    auto cities = WorldClockCatalog(sources).loadWorldClockCities();
    EXPECT_EQ(cities.size(), 7u) << "six cities and Guayaquil";
    // Found by name because its index depends on how the merged list sorts. The check on the end
    // iterator must come before the dereference.
    auto quito = std::find_if(cities.begin(), cities.end(), [](const auto& city) { return city.name == "Quito"; });
    ASSERT_NE(quito, cities.end());
    EXPECT_DOUBLE_EQ(quito->latitude, -0.216667);

    // A copy with one path changed, so the difference in the result can only come from the
    // location database.
    auto withoutDatabase = sources;
    withoutDatabase.locationDatabase = folder / "missing.xml";
    EXPECT_EQ(namesOf(WorldClockCatalog(withoutDatabase).loadWorldClockCities()),
              (std::vector<std::string>{"Guayaquil America/Guayaquil"}));
}

// The places a new user looked for, in this machine's own location database.
TEST(WorldClockCatalog, ThisMachinesCityListFindsCitiesBesideTheZoneTable) {
    if (!std::filesystem::exists(systemLocationDatabase)) {
        GTEST_SKIP() << "needs file " << systemLocationDatabase.string() << ": libgweather-4-common is not installed";
    }
    // Built without arguments, the catalog reads this machine's own sources.
    const auto cities = WorldClockCatalog().loadWorldClockCities();
    EXPECT_GT(cities.size(), 4000u);
    const std::pair<const char*, const char*> wanted[] = {
        {"Quito", "America/Guayaquil"},
        {"Mumbai", "Asia/Kolkata"},
        {"Delhi", "Asia/Kolkata"},
        {"Beijing", "Asia/Shanghai"},
        {"San Francisco", "America/Los_Angeles"},
        {"Washington", "America/New_York"},
        {"Munich", "Europe/Berlin"},
        {"Frankfurt", "Europe/Berlin"},
        {"Montreal", "America/Toronto"},
        {"Cape Town", "Africa/Johannesburg"},
    };
    for (const auto& [name, zone] : wanted) {
        WorldClockCityPickerModel picker{cities, name};
        const auto found = picker.filteredCities();
        // Any result in the wanted zone will do, since the list may hold several places of one
        // name and the picker also matches on zone and country.
        EXPECT_TRUE(std::any_of(found.begin(), found.end(),
                                [&](const WorldClockCity& city) { return city.timeZoneIdentifier == zone; }))
            << name << " in " << zone;
    }
    // Accents still count: the database writes M\u00E1laga, which Malaga does not find.
    const auto isMalaga = [](const WorldClockCity& city) { return city.name == "M\u00E1laga"; };
    const auto withoutAccent = WorldClockCityPickerModel{cities, "Malaga"}.filteredCities();
    const auto withAccent = WorldClockCityPickerModel{cities, "M\u00E1laga"}.filteredCities();
    EXPECT_TRUE(std::none_of(withoutAccent.begin(), withoutAccent.end(), isMalaga));
    EXPECT_TRUE(std::any_of(withAccent.begin(), withAccent.end(), isMalaga));
}

}  // namespace
}  // namespace pelorix

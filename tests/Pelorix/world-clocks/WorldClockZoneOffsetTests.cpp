// The local times the world clocks show, compared with what the system's own `zdump` reads from
// the installed zone files, and the zone-file reading underneath.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unicode/basictz.h>
#include <unicode/tztrans.h>

#include "Pelorix/world-clocks/IcuZoneFromFile.h"
#include "Pelorix/world-clocks/TimeZoneFile.h"
#include "Pelorix/world-clocks/WorldClockCatalog.h"
#include "Pelorix/world-clocks/WorldClockPresentation.h"
#include "platform/SystemTimeZone.h"

namespace pelorix {
namespace {

using std::chrono::sys_days;
using std::chrono::sys_seconds;

// A zone's offset from UTC over a range: the one in force at its start, then each change.
struct OffsetHistory {
    std::int32_t initial = 0;
    std::vector<std::pair<std::int64_t, std::int32_t>> changes;  // UTC seconds, new offset

    std::int32_t at(std::int64_t second) const {
        std::int32_t offset = initial;
        for (const auto& [when, after] : changes) {
            if (when <= second) offset = after;
        }
        return offset;
    }
};

// "+05", "-0330", "+054517".
std::int32_t zdumpOffset(const std::string& text) {
    const int sign = text.at(0) == '-' ? -1 : 1;
    const std::string digits = text.substr(1);
    const int hours = std::stoi(digits.substr(0, 2));
    const int minutes = digits.size() >= 4 ? std::stoi(digits.substr(2, 2)) : 0;
    const int seconds = digits.size() >= 6 ? std::stoi(digits.substr(4, 2)) : 0;
    return sign * (hours * 3600 + minutes * 60 + seconds);
}

// "03", "03:30", "01:00:00".
std::int32_t zdumpTimeOfDay(const std::string& text) {
    std::int32_t seconds = 0;
    int scale = 3600;
    std::istringstream pieces(text);
    for (std::string piece; std::getline(pieces, piece, ':'); scale /= 60) seconds += std::stoi(piece) * scale;
    return seconds;
}

std::vector<std::string> tabFields(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream stream(line);
    for (std::string field; std::getline(stream, field, '\t');) fields.push_back(field);
    return fields;
}

// `zdump -i` lists, per zone, the offset at the range's start and each change with the new local
// date and time; the instant of a change is that local time less the new offset.
std::map<std::string, OffsetHistory> zdumpHistories(const std::set<std::string>& zones, int fromYear, int toYear) {
    std::string command = "zdump -i -c " + std::to_string(fromYear) + "," + std::to_string(toYear);
    for (const auto& zone : zones) command += " '" + zone + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return {};
    std::string output;
    char buffer[4096];
    for (std::size_t read; (read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, read);
    ::pclose(pipe);

    std::map<std::string, OffsetHistory> histories;
    OffsetHistory* current = nullptr;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("TZ=\"")) {
            current = &histories[line.substr(4, line.size() - 5)];
            continue;
        }
        const auto fields = tabFields(line);
        if (current == nullptr || fields.size() < 3) continue;
        const std::int32_t offset = zdumpOffset(fields[2]);
        if (fields[0] == "-") {
            current->initial = offset;
            continue;
        }
        int year = 0;
        unsigned month = 0, day = 0;
        std::sscanf(fields[0].c_str(), "%d-%u-%u", &year, &month, &day);
        const auto localMidnight = sys_days(std::chrono::year(year) / month / day).time_since_epoch();
        const std::int64_t local =
            std::chrono::duration_cast<std::chrono::seconds>(localMidnight).count() + zdumpTimeOfDay(fields[1]);
        current->changes.emplace_back(local - offset, offset);
    }
    return histories;
}

std::string twoDigits(long value) {
    return (value < 10 ? "0" : "") + std::to_string(value);
}

// What the menu bar shows for a clock, for a viewer in UTC with 24-hour times.
std::string expectedMenuBarText(std::int64_t second, std::int32_t offset) {
    const std::int64_t local = second + offset;
    const auto localDay = std::chrono::floor<std::chrono::days>(sys_seconds(std::chrono::seconds(local)));
    const auto utcDay = std::chrono::floor<std::chrono::days>(sys_seconds(std::chrono::seconds(second)));
    const long secondOfDay =
        long(local - std::chrono::duration_cast<std::chrono::seconds>(localDay.time_since_epoch()).count());
    std::string text = "Z " + twoDigits(secondOfDay / 3600) + ":" + twoDigits(secondOfDay / 60 % 60);
    const auto days = (localDay - utcDay).count();
    if (days > 0) text += " +" + std::to_string(days);
    if (days < 0) text += " " + std::to_string(days);
    return text;
}

std::int64_t unixSeconds(int year, unsigned month, unsigned day, int hour = 0) {
    return std::chrono::duration_cast<std::chrono::seconds>(
               (sys_days(std::chrono::year(year) / month / day) + std::chrono::hours(hour)).time_since_epoch())
        .count();
}

// Every zone a user can pick, at midday on the 1st and 16th of each month of 2026 and 2027 and a
// minute either side of each change, and in 2045, where only the files' yearly rules reach.
TEST(WorldClockZoneOffsets, EveryCatalogZoneShowsTheSystemZoneFilesOffset) {
    std::set<std::string> zones;
    for (const auto& city : WorldClockCatalog().loadWorldClockCities()) zones.insert(city.timeZoneIdentifier);
    ASSERT_GT(zones.size(), 300u);
    for (const char* newer : {"Asia/Almaty", "America/Ciudad_Juarez", "America/Coyhaique"}) {
        EXPECT_TRUE(zones.contains(newer)) << newer << " is in the system's zone table";
    }

    const CalendarSettings viewer{"gregorian", "UTC", 1};
    const LocaleSettings format{"en_GB"};
    for (const auto& [fromYear, toYear] : {std::pair{2026, 2028}, std::pair{2045, 2046}}) {
        const auto histories = zdumpHistories(zones, fromYear, toYear);
        ASSERT_EQ(histories.size(), zones.size()) << "zdump answered for every zone";
        int mismatches = 0;
        for (const auto& [zone, history] : histories) {
            std::vector<std::int64_t> instants;
            for (int year = fromYear; year < toYear; ++year) {
                for (unsigned month = 1; month <= 12; ++month) {
                    instants.push_back(unixSeconds(year, month, 1, 12));
                    instants.push_back(unixSeconds(year, month, 16, 12));
                }
            }
            for (const auto& [when, offset] : history.changes) {
                instants.push_back(when - 60);
                instants.push_back(when + 60);
            }
            const WorldClock clock{platform::Uuid::random(), {"Z", zone, "", 0, 0}, "", true};
            for (std::int64_t second : instants) {
                const WorldClockMenuBarPresentation shown(clock, Instant(std::chrono::seconds(second)), viewer, format);
                const std::string expected = expectedMenuBarText(second, history.at(second));
                if (shown.text != expected && ++mismatches <= 20) {
                    ADD_FAILURE() << zone << " at " << second << ": shows \"" << shown.text << "\", zone file \""
                                  << expected << "\"";
                }
            }
        }
        EXPECT_EQ(mismatches, 0) << fromYear << "–" << toYear;
    }
}

// "2038-10-02 15:30:00 UTC".
std::string utcText(std::int64_t second) {
    const std::time_t time = second;
    std::tm parts{};
    char text[32] = "";
    if (gmtime_r(&time, &parts) != nullptr) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &parts);
    return text;
}

// Every zone and link name the installed zone data defines, as its source summary lists them.
std::set<std::string> everySystemZoneName() {
    std::ifstream summary(platform::systemZoneDirectory / "tzdata.zi");
    std::set<std::string> names;
    for (std::string line; std::getline(summary, line);) {
        std::istringstream fields(line);
        std::string kind, name, alias;
        fields >> kind >> name;
        if (kind == "Z") names.insert(name);
        if (kind == "L" && fields >> alias) names.insert(alias);
    }
    return names;
}

// The zones built from the system's files give the file's offset on both sides of every change
// from 1970 to 2040: the listed changes, the no-change entries the files end with, and the years
// after 2037 that only the files' yearly rules reach.
TEST(IcuZoneFromFile, EveryZoneHasTheFilesOffsetOnBothSidesOfEveryChangeFrom1970To2040) {
    const std::set<std::string> zones = everySystemZoneName();
    ASSERT_GT(zones.size(), 400u) << "the zone data lists its zones in tzdata.zi";
    const auto histories = zdumpHistories(zones, 1970, 2041);
    ASSERT_EQ(histories.size(), zones.size()) << "zdump answered for every zone";
    int changes = 0;
    int mismatches = 0;
    for (const auto& [name, history] : histories) {
        const auto zone = worldclocks::icuZoneFromSystemFile(name, platform::systemZoneDirectory);
        if (!zone) {
            ADD_FAILURE() << name << " forms no zone";
            continue;
        }
        std::vector<std::int64_t> instants{unixSeconds(1970, 1, 1)};
        for (const auto& [when, offset] : history.changes) {
            instants.push_back(when - 1);
            instants.push_back(when);
        }
        changes += int(history.changes.size());
        // And both sides of every change the built zone makes, so a change the file does not list
        // (an offset wrong for months in between) is caught too.
        if (const auto* basic = dynamic_cast<const icu::BasicTimeZone*>(zone.get())) {
            icu::TimeZoneTransition transition;
            for (UDate after = double(unixSeconds(1970, 1, 1)) * 1000;
                 basic->getNextTransition(after, false, transition) && transition.getTime() < unixSeconds(2041, 1, 1) * 1000.0;
                 after = transition.getTime()) {
                const auto second = std::int64_t(transition.getTime() / 1000);
                instants.push_back(second - 1);
                instants.push_back(second);
            }
        }
        for (std::int64_t second : instants) {
            UErrorCode status = U_ZERO_ERROR;
            std::int32_t raw = 0;
            std::int32_t savings = 0;
            zone->getOffset(double(second) * 1000, false, raw, savings, status);
            const std::int32_t built = (raw + savings) / 1000;
            if ((U_FAILURE(status) || built != history.at(second)) && ++mismatches <= 30) {
                ADD_FAILURE() << name << " at " << second << " (" << utcText(second) << "): built " << built << " s, zone file " << history.at(second) << " s";
            }
        }
    }
    EXPECT_GT(changes, 10000) << "zdump listed the changes of every zone";
    EXPECT_EQ(mismatches, 0);
}

std::string systemFileBytes(const char* name) {
    std::ifstream stream(platform::systemZoneDirectory / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

TEST(TimeZoneFile, ReadsTheSystemsFilesAndRefusesDamagedOnes) {
    const std::string berlin = systemFileBytes("Europe/Berlin");
    const auto file = parseTimeZoneFile(berlin);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->footer, "CET-1CEST,M3.5.0,M10.5.0/3");
    EXPECT_TRUE(std::find(file->types.begin(), file->types.end(), TimeZoneFile::LocalTimeType{7200, true, "CEST"}) !=
                file->types.end());
    for (std::size_t i = 1; i < file->transitions.size(); ++i) {
        ASSERT_LT(file->transitions[i - 1].at, file->transitions[i].at);
    }

    // Every cut short of the whole file is refused, never read past its end.
    for (std::size_t length = 0; length + 1 < berlin.size(); length += 7) {
        EXPECT_FALSE(parseTimeZoneFile(std::string_view(berlin).substr(0, length))) << length;
    }
    std::string wrongMagic = berlin;
    wrongMagic[0] = 'X';
    EXPECT_FALSE(parseTimeZoneFile(wrongMagic));
    // Leap-second files count TAI seconds; their offsets would be off by half a minute.
    EXPECT_FALSE(parseTimeZoneFile(systemFileBytes("right/Europe/Berlin")));
    EXPECT_FALSE(readSystemZoneFile("../zoneinfo/Europe/Berlin", platform::systemZoneDirectory));
    EXPECT_FALSE(readSystemZoneFile("zone.tab", platform::systemZoneDirectory));
    EXPECT_FALSE(hasSystemZoneFile("zone.tab", platform::systemZoneDirectory));
    EXPECT_TRUE(hasSystemZoneFile("America/Ciudad_Juarez", platform::systemZoneDirectory));
}

TEST(TimeZoneFile, PosixRules) {
    using Rule = PosixTimeZoneRule;
    struct Case {
        const char* text;
        std::optional<Rule> rule;
    };
    const Case cases[] = {
        {"CET-1CEST,M3.5.0,M10.5.0/3",
         Rule{"CET", 3600, Rule::Daylight{"CEST", 7200, {3, 5, 0, 7200}, {10, 5, 0, 10800}}}},
        {"<+0330>-3:30", Rule{"+0330", 12600, std::nullopt}},
        {"<-03>3", Rule{"-03", -10800, std::nullopt}},
        // Irish standard time is summer time; its "daylight saving" is winter, an hour behind.
        {"IST-1GMT0,M10.5.0,M3.5.0/1", Rule{"IST", 3600, Rule::Daylight{"GMT", 0, {10, 5, 0, 7200}, {3, 5, 0, 3600}}}},
        {"<-02>2<-01>,M3.5.0/-1,M10.5.0/0",
         Rule{"-02", -7200, Rule::Daylight{"-01", -3600, {3, 5, 0, -3600}, {10, 5, 0, 0}}}},
        {"EET-2EEST,M3.4.4/50,M10.4.4/50",
         Rule{"EET", 7200, Rule::Daylight{"EEST", 10800, {3, 4, 4, 180000}, {10, 4, 4, 180000}}}},
        {"NST3:30NDT,M3.2.0,M11.1.0",
         Rule{"NST", -12600, Rule::Daylight{"NDT", -9000, {3, 2, 0, 7200}, {11, 1, 0, 7200}}}},
        {"", std::nullopt},
        {"CE-1", std::nullopt},
        {"CET-1CEST,J60,J300", std::nullopt},
        {"CET-1CEST,M13.1.0,M10.5.0", std::nullopt},
        {"CET-1CEST,M3.6.0,M10.5.0", std::nullopt},
        {"CET-1CEST,M3.5.0", std::nullopt},
        {"CET-1CEST,M3.5.0,M10.5.0/200", std::nullopt},
        {"<+03-3", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parsePosixTimeZoneRule(c.text), c.rule) << c.text;
}

}  // namespace
}  // namespace pelorix

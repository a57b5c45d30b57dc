/*
 * Builds the shown and spoken texts for a single clock at fixed Unix instants and compares them
 * with literals. Apart from the table of day offsets, each test makes a WorldClock from a city,
 * zone and label, then hands it to presentation code with a viewer and a locale. The viewer's zone
 * decides the day offset, and the locale decides how the time is written. Giving one clock to
 * several types pins down that they agree on wording. Nothing mutable is shared, so the tests can
 * run in any order.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "Pelorix/world-clocks/WorldClockPresentation.h"

namespace pelorix {
namespace {

Instant at(std::int64_t unixSeconds) {
    return Instant(std::chrono::seconds(unixSeconds));
}

// The id is random on each call, so a test that checks ids has to keep the clock it built. The
// label is stored as given, spaces included, which leaves trimming to the code under test.
WorldClock clockIn(const char* name, const char* zone, double latitude = 0, double longitude = 0,
                   std::string label = "") {
    return WorldClock{platform::Uuid::random(), {name, zone, "", latitude, longitude}, std::move(label), false};
}

const LocaleSettings english{"en_US"};

TEST(WorldClockPresentation, DayOffsetsAcrossTheDateLine) {
    struct Case {
        const char* name;
        const char* viewerZone;
        WorldClock clock;
        std::int64_t now;
        std::string menuBarText;
        // Has no value when both zones are on the same date; an empty string would fail the
        // comparison.
        std::optional<std::string> compact;
        std::string accessibilityLabel;
    };
    // The instant 1740877200 is 01:00 UTC on 2 March: still 1 March in New York but 10:00 on 2
    // March in Tokyo, hence one day ahead. The last two cases are at noon UTC, on one date in
    // London and Paris, so no day part appears. They cover a label that needs trimming and one
    // that trims to nothing and yields to the city name.
    const std::vector<Case> cases{
        {"New York evening, Tokyo next morning", "America/New_York", clockIn("Tokyo", "Asia/Tokyo"),
         1740877200,  // 2025-03-01 20:00 in New York
         "Tokyo 10:00 AM +1", "+1 day", "City Tokyo, label Tokyo, local time 10:00 AM, 1 day ahead."},
        {"Tokyo early morning, Honolulu the day before", "Asia/Tokyo", clockIn("Honolulu", "Pacific/Honolulu"),
         1740862800,  // 2025-03-02 06:00 in Tokyo
         "Honolulu 11:00 AM -1", "-1 day", "City Honolulu, label Honolulu, local time 11:00 AM, 1 day behind."},
        {"same date", "Europe/London", clockIn("Paris", "Europe/Paris", 0, 0, "  Office\n"), 1740830400,
         "Office 1:00 PM", std::nullopt, "City Paris, label Office, local time 1:00 PM."},
        {"a label of spaces", "Europe/London", clockIn("Paris", "Europe/Paris", 0, 0, "   "), 1740830400,
         "Paris 1:00 PM", std::nullopt, "City Paris, label Paris, local time 1:00 PM."},
    };
    for (const auto& testCase : cases) {
        const CalendarSettings viewer{"gregorian", testCase.viewerZone};
        WorldClockTimePresentation time(testCase.clock, at(testCase.now), viewer, english);
        EXPECT_EQ(time.relativeDayOffsetText, testCase.compact) << testCase.name;
        EXPECT_EQ(time.accessibilityLabel, testCase.accessibilityLabel) << testCase.name;
        WorldClockMenuBarPresentation menuBar(testCase.clock, at(testCase.now), viewer, english);
        EXPECT_EQ(menuBar.text, testCase.menuBarText) << testCase.name;
        EXPECT_EQ(menuBar.accessibilityLabel, testCase.accessibilityLabel) << testCase.name;
    }
}

TEST(WorldClockPresentation, OffsetTexts) {
    struct Case {
        int offset;
        std::optional<std::string> compact;
        std::optional<std::string> spoken;
    };
    // The sign picks ahead or behind in the spoken form, and the size alone picks the plural, so
    // -1 still takes the singular.
    for (const auto& [offset, compact, spoken] : std::vector<Case>{{0, std::nullopt, std::nullopt},
                                                                   {1, "+1 day", "1 day ahead"},
                                                                   {2, "+2 days", "2 days ahead"},
                                                                   {-1, "-1 day", "1 day behind"},
                                                                   {-3, "-3 days", "3 days behind"}}) {
        EXPECT_EQ(compactDayOffsetText(offset), compact) << offset;
        EXPECT_EQ(spokenDayOffsetText(offset), spoken) << offset;
    }
}

TEST(WorldClockPresentation, TimesFollowTheLocaleWithPlainSpaces) {
    const auto tokyo = clockIn("Tokyo", "Asia/Tokyo");
    const CalendarSettings viewer{"gregorian", "UTC"};
    const auto now = at(1740877200);  // 10:00 in Tokyo
    const auto english = worldClockTimeText(now, "Asia/Tokyo", viewer, {"en_US"});
    ASSERT_TRUE(english);
    EXPECT_EQ(*english, "10:00 AM");  // the locale writes a narrow no-break space before AM
    EXPECT_EQ(worldClockTimeText(now, "Asia/Tokyo", viewer, {"de_DE"}), "10:00");
    // An unknown zone gives no text at all, rather than the time in the viewer's zone.
    EXPECT_EQ(worldClockTimeText(now, "Mars/Olympus_Mons", viewer, {"en_US"}), std::nullopt);
    EXPECT_EQ(WorldClockSettingsPresentation(tokyo, now, viewer, {"de_DE"}).timeText, "10:00");
}

TEST(WorldClockPresentation, PopoverRowSpeaksMissingEventsAsUnavailable) {
    // 7 January 2025 in Tokyo: the Moon rises in the morning and sets only after midnight.
    auto tokyo = clockIn("Tokyo", "Asia/Tokyo", 35.6895, 139.6917);
    const CalendarSettings viewer{"gregorian", "Asia/Tokyo"};
    WorldClockPresentation row(tokyo, at(1736218800), viewer, english);
    EXPECT_EQ(row.id, tokyo.id);
    EXPECT_EQ(row.timeText, "12:00 PM");
    EXPECT_EQ(row.relativeDayOffsetText, std::nullopt);
    EXPECT_EQ(row.sunriseText, "6:51 AM");
    EXPECT_EQ(row.sunsetText, "4:43 PM");
    EXPECT_EQ(row.moonriseText, "11:17 AM");
    EXPECT_EQ(row.moonsetText, "\u2014");
    EXPECT_EQ(row.accessibilityLabel,
              "City Tokyo, label Tokyo, local time 12:00 PM. Sun rise 6:51 AM, set 4:43 PM. Moon rise 11:17 AM, set "
              "unavailable.");
}

TEST(WorldClockPresentation, UnknownZoneIsUnavailableEverywhere) {
    // The coordinates are in range, so the missing Sun and Moon times follow from the zone that
    // cannot be resolved.
    auto lost = clockIn("Olympus", "Mars/Olympus_Mons", 18, -134, "Base");
    const CalendarSettings viewer{"gregorian", "UTC"};
    WorldClockPresentation row(lost, at(1740877200), viewer, english);
    EXPECT_EQ(row.timeText, "Unavailable");
    EXPECT_EQ(row.relativeDayOffsetText, std::nullopt);
    for (const auto& text : {row.sunriseText, row.sunsetText, row.moonriseText, row.moonsetText}) {
        EXPECT_EQ(text, "\u2014");
    }
    EXPECT_EQ(row.accessibilityLabel,
              "City Olympus, label Base, local time unavailable. Sun rise unavailable, set unavailable. Moon rise "
              "unavailable, set unavailable.");
    WorldClockSettingsPresentation settings(lost, at(1740877200), viewer, english);
    EXPECT_EQ(settings.timeZoneText, "Mars/Olympus_Mons");
    EXPECT_EQ(settings.accessibilityLabel, "City Olympus, label Base, local time unavailable.");
    EXPECT_EQ(WorldClockMenuBarPresentation(lost, at(1740877200), viewer, english).text, "Base Unavailable");
}

TEST(WorldClockPresentation, SettingsRowNamesTheZoneGenerically) {
    const CalendarSettings viewer{"gregorian", "Asia/Tokyo"};
    // The clock is a temporary that ends with this statement, so the row has to hold its own
    // texts. The instant is 17:00 on 1 March in Los Angeles and 10:00 on 2 March in Tokyo, which
    // puts the clock a day behind.
    WorldClockSettingsPresentation row(clockIn("Los Angeles", "America/Los_Angeles"), at(1740877200), viewer, english);
    EXPECT_EQ(row.timeZoneText, "Pacific Time");
    EXPECT_EQ(row.timeText, "5:00 PM");
    EXPECT_EQ(row.relativeDayOffsetText, "-1 day");
}

}  // namespace
}  // namespace pelorix

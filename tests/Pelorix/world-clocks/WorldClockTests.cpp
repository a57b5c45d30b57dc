/*
 * Checks when a city is valid, when two cities or clocks count as the same, how a list is thinned
 * to one clock per id and place, and how clocks pass to and from JSON. Most values start from two
 * sample cities with single fields changed, so a failure points at one rule. The storage tests
 * read fixtures under PELORIX_FIXTURES, whose contents are part of the expected result. Reading
 * drops a damaged element and keeps the rest, whereas a text that is no array gives no list.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Pelorix/world-clocks/WorldClock.h"
#include "tests/support/TemporaryDirectory.h"

namespace pelorix {
namespace {

WorldClockCity tokyo() {
    return {"Tokyo", "Asia/Tokyo", "JP", 35.68, 139.69};
}
WorldClockCity paris() {
    return {"Paris", "Europe/Paris", "FR", 48.85, 2.35};
}

// The default id is made afresh for each call, so two clocks for one city differ in id and only
// the place can mark them as duplicates.
WorldClock clockAt(const WorldClockCity& city, platform::Uuid id = platform::Uuid::random()) {
    return WorldClock{id, city, "", false};
}

TEST(WorldClockCity, Validity) {
    struct Case {
        const char* name;
        WorldClockCity city;
        bool valid;
    };
    const double infinity = std::numeric_limits<double>::infinity();
    // Latitude may reach 90 and longitude 180 either way, ends included. NaN needs its own case
    // because every ordered comparison with it is false, so a check for values outside the range
    // would let it through. A name of white space counts as blank, the no-break space included.
    const std::vector<Case> cases{
        {"a catalog city", tokyo(), true},
        {"empty country code", {"Tokyo", "Asia/Tokyo", "", 35, 139}, true},
        {"blank name", {" \t\n", "Asia/Tokyo", "JP", 35, 139}, false},
        {"no-break space name", {"\u00A0", "Asia/Tokyo", "JP", 35, 139}, false},
        {"unknown zone", {"Atlantis", "Atlantic/Atlantis", "", 0, 0}, false},
        {"empty zone", {"Nowhere", "", "", 0, 0}, false},
        {"latitude 90", {"North Pole", "UTC", "", 90, 0}, true},
        {"latitude -90", {"South Pole", "UTC", "", -90, 180}, true},
        {"longitude -180", {"Date line", "UTC", "", 0, -180}, true},
        {"latitude above 90", {"North", "UTC", "", 90.000001, 0}, false},
        {"infinite longitude", {"East", "UTC", "", 0, infinity}, false},
        {"NaN latitude", {"Nowhere", "UTC", "", std::nan(""), 0}, false},
    };
    for (const auto& testCase : cases) EXPECT_EQ(testCase.city.isValid(), testCase.valid) << testCase.name;
}

TEST(WorldClockCity, IdentityJoinsCountryNameAndZone) {
    // The literal is split because a hex escape takes in every hex digit that follows, and the A
    // of Asia is one.
    EXPECT_EQ(tokyo().id(), std::string("JP\x1FTokyo\x1F"
                                        "Asia/Tokyo"));
    // One name has a single code point for the umlaut, the other a u with a combining mark. Equal
    // cities must hash alike or hashed containers could fail to find them, so both equality and
    // hash are checked.
    WorldClockCity composed{"Z\u00FCrich", "Europe/Zurich", "CH", 47.37, 8.54};
    WorldClockCity decomposed{"Zu\u0308rich", "Europe/Zurich", "CH", 47.37, 8.54};
    EXPECT_EQ(composed.identityKey(), decomposed.identityKey());
    EXPECT_EQ(composed, decomposed);
    EXPECT_EQ(std::hash<WorldClockCity>{}(composed), std::hash<WorldClockCity>{}(decomposed));
    // Negative and positive zero compare equal but differ in their bits, so a hash taken from the
    // raw bits would break the same rule.
    WorldClockCity southOfZero{"Null Island", "UTC", "", -0.0, 0.0};
    WorldClockCity zero{"Null Island", "UTC", "", 0.0, -0.0};
    EXPECT_EQ(southOfZero, zero);
    EXPECT_EQ(std::hash<WorldClockCity>{}(southOfZero), std::hash<WorldClockCity>{}(zero));
    auto id = platform::Uuid::random();
    EXPECT_EQ(std::hash<WorldClock>{}(WorldClock{id, composed, "Caf\u00E9", true}),
              std::hash<WorldClock>{}(WorldClock{id, decomposed, "Cafe\u0301", true}));
}

TEST(WorldClock, NormalisationKeepsFirstValidClockPerIdAndPlace) {
    auto x = platform::Uuid::random();
    auto sameID = platform::Uuid::random();
    WorldClockCity invalid{"", "Asia/Tokyo", "JP", 0, 0};
    WorldClockCity tokyoElsewhere = tokyo();
    tokyoElsewhere.countryCode = "XX";
    WorldClockCity paddedTokyo = tokyo();
    paddedTokyo.name = " Tokyo";

    std::vector<WorldClock> clocks{
        clockAt(invalid, x),       // dropped, and its id stays free
        clockAt(tokyo(), x),       // kept
        clockAt(tokyo()),          // same place: dropped
        clockAt(tokyoElsewhere),   // another country: kept
        clockAt(paddedTokyo),      // untrimmed name is another place: kept
        clockAt(paris(), sameID),  // kept
        clockAt(paris(), sameID),  // same id: dropped
    };
    auto normalized = WorldClock::normalizedList(clocks);
    ASSERT_EQ(normalized.size(), 4u);
    EXPECT_EQ(normalized[0], clocks[1]);
    EXPECT_EQ(normalized[1], clocks[3]);
    EXPECT_EQ(normalized[2], clocks[4]);
    EXPECT_EQ(normalized[3], clocks[5]);
    EXPECT_TRUE(WorldClock::normalizedList({}).empty());
}

TEST(WorldClock, StoredFormIsTheFixtureArray) {
    WorldClock tokyoClock{*platform::Uuid::fromString("e621e1f8-c36c-495a-93fc-0c247a3e6e5f"),
                          {"Tokyo", "Asia/Tokyo", "JP", 35.65, 139.7333},
                          "",
                          true};
    WorldClock home{*platform::Uuid::fromString("0B9C2D4E-1F3A-4B5C-8D6E-7F8091A2B3C4"),
                    {"S\u00E3o Paulo", "America/Sao_Paulo", "", -23.5333, -46.6167},
                    "  Home ",
                    false};
    const std::string fixture = testing::readText(std::string(PELORIX_FIXTURES) + "/world-clocks/encoded.json");

    auto encoded = encodeWorldClocks({tokyoClock, home});
    ASSERT_TRUE(encoded);
    // Compared as text, so key order, spacing and number format count as well as the values.
    EXPECT_EQ(*encoded, fixture);
    auto decoded = decodeWorldClocks(fixture);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, (std::vector<WorldClock>{tokyoClock, home}));
}

TEST(WorldClock, DamagedElementsAreLeftOutAlone) {
    // Keys in any order, a lower-case id and unknown keys are fine; a missing label, a bad id,
    // a latitude written as text and a bare string each lose only their own element.
    auto decoded = decodeWorldClocks(testing::readText(std::string(PELORIX_FIXTURES) + "/world-clocks/damaged.json"));
    ASSERT_TRUE(decoded);
    std::vector<std::string> names;
    for (const auto& clock : *decoded) names.push_back(clock.city.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Paris", "Auckland"}));
    EXPECT_EQ(decoded->front().id.string(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(decoded->front().customLabel, "Office");
    EXPECT_EQ(decoded->back().customLabel, "Family");
    EXPECT_TRUE(decoded->back().showsInMenuBar);

    // An object, plain words, an empty text and a cut-off array give no result, which a caller can
    // tell apart from the empty list that [] gives.
    for (const char* unusable : {"{}", "garbage", "", "[1,"}) EXPECT_FALSE(decodeWorldClocks(unusable)) << unusable;
    auto empty = decodeWorldClocks("[]");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
}

TEST(WorldClock, TextsThatAreNotUTF8CannotBeEncoded) {
    auto clock = clockAt(tokyo());
    // The byte FF never occurs in UTF-8. The encoding fails as a whole, rather than replacing the
    // text or leaving the clock out.
    clock.customLabel = "\xFF\xFE";
    EXPECT_FALSE(encodeWorldClocks({clock}));
}

}  // namespace
}  // namespace pelorix

/*
 * Covers two separate steps in arranging world clocks: finding a city in the picker, and working
 * out where a dragged row would be dropped. The picker tests go from plain filtering, through
 * merging double spellings and the search over the merged list, to the texts shown for an empty
 * result and for a single city. The drop test maps a pointer position to a row and one of its
 * halves. The two parts share no state, and the expected values are written out in tables.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Pelorix/world-clocks/WorldClockCityPickerModel.h"
#include "Pelorix/world-clocks/WorldClockDropTarget.h"

namespace pelorix {
namespace {

// Names alone are enough here; where two entries share a name, the test also checks a zone or a
// coordinate.
std::vector<std::string> namesOf(const std::vector<WorldClockCity>& cities) {
    std::vector<std::string> names;
    for (const auto& city : cities) names.push_back(city.name);
    return names;
}

// The list is deliberately easy to tell apart: it is not in alphabetical order, so a filter that
// sorted its results would fail, Reykjavik has no country, and Japan Town lies in the US.
const std::vector<WorldClockCity> offered{
    {"Kolkata", "Asia/Kolkata", "IN", 22.57, 88.36},       {"Osaka", "Asia/Tokyo", "JP", 34.69, 135.5},
    {"Tokyo", "Asia/Tokyo", "JP", 35.68, 139.69},          {"Z\u00FCrich", "Europe/Zurich", "CH", 47.37, 8.54},
    {"Reykjavik", "Atlantic/Reykjavik", "", 64.15, -21.9}, {"Japan Town", "America/Los_Angeles", "US", 37.8, -122.4},
    {"M\u00E1laga", "Europe/Madrid", "ES", 36.72, -4.42},
};

TEST(WorldClockCityPicker, FiltersByNameZoneOrCountryInCatalogOrder) {
    struct Case {
        std::string search;
        std::vector<std::string> expected;
    };
    // The text is trimmed, compared without regard to case, and may match any part of a name, zone
    // or country code. So jp finds the two cities coded JP, while japan finds only a name, because
    // country names are not searched. Malaga finds nothing, as neither the accented name nor the
    // zone Europe/Madrid contains it.
    const std::vector<Case> cases{
        {"", {"Kolkata", "Osaka", "Tokyo", "Z\u00FCrich", "Reykjavik", "Japan Town", "M\u00E1laga"}},
        {"   \n", {"Kolkata", "Osaka", "Tokyo", "Z\u00FCrich", "Reykjavik", "Japan Town", "M\u00E1laga"}},
        {"Asia/", {"Kolkata", "Osaka", "Tokyo"}},
        {"jp", {"Osaka", "Tokyo"}},
        {" TOKYO ", {"Osaka", "Tokyo"}},  // Osaka's zone is Asia/Tokyo
        {"japan", {"Japan Town"}},
        {"Zurich", {"Z\u00FCrich"}},  // through its zone
        {"Malaga", {}},               // accents count
        {"m\u00C1LAGA", {"M\u00E1laga"}},
        {"ma\u0301laga", {"M\u00E1laga"}},  // the same letter written with a combining mark
    };
    for (const auto& testCase : cases) {
        WorldClockCityPickerModel model{offered, testCase.search};
        EXPECT_EQ(namesOf(model.filteredCities()), testCase.expected) << testCase.search;
    }
}

// The desktop's place list names some places twice, under an accented and a plain spelling; the
// picker offers each once, under the accented name, where the first of the two stood.
TEST(WorldClockCityPicker, APlaceListedUnderAnAccentedAndAPlainSpellingIsOfferedOnceAccented) {
    // Ten entries become six. Two entries are one place when zone and country agree and the names
    // differ only in accents or case; small differences in coordinates do not keep them apart. The
    // Zurich in America/Chicago therefore stays.
    const std::vector<WorldClockCity> listed{
        {"Zurich", "Europe/Zurich", "CH", 47.37, 8.55},
        {"Sao Paulo", "America/Sao_Paulo", "BR", -23.53, -46.62},
        {"S\u00E3o Paulo", "America/Sao_Paulo", "BR", -23.55, -46.63},
        {"Z\u00FCrich", "Europe/Zurich", "CH", 47.38, 8.54},
        {"Malaga", "Europe/Madrid", "ES", 36.72, -4.42},          // plain only
        {"Bogot\u00E1", "America/Bogota", "CO", 4.6, -74.08},     // accented first
        {"Bogota", "America/Bogota", "CO", 4.61, -74.08},
        {"Zurich", "America/Chicago", "US", 41.0, -88.0},          // another place of that name
        {"London", "Europe/London", "GB", 51.5, -0.12},
        {"london", "Europe/London", "GB", 51.5, -0.12},            // differing in case only: the first stays
    };
    // Inside this test, offered is the merged list and hides the list of the same name at the top.
    const auto [offered, plainSpellings] = WorldClockCityPickerModel::withoutPlainSpellings(listed);
    EXPECT_EQ(namesOf(offered), (std::vector<std::string>{"Z\u00FCrich", "S\u00E3o Paulo", "Malaga", "Bogot\u00E1",
                                                          "Zurich", "London"}));
    EXPECT_EQ(offered[0].latitude, 47.38) << "the accented entry whole, not only its name";
    EXPECT_EQ(offered[4].timeZoneIdentifier, "America/Chicago");
    // This list runs parallel to offered: entry i holds the plain spelling merged into city i, or
    // an empty string. The dropped london leaves no entry, since a search that ignores case finds
    // London anyway.
    EXPECT_EQ(plainSpellings, (std::vector<std::string>{"Zurich", "Sao Paulo", "", "Bogota", "", ""}));

    // The plain spelling still finds the place; elsewhere accents count as before.
    const WorldClockCitySearch search(offered, plainSpellings);
    // Results are indexes into offered, in its order. For zurich, 0 is the accented city and 4 the
    // one in America/Chicago. Malaga is listed only without its accent, so the accented search
    // does not find it.
    EXPECT_EQ(search.matches("sao paulo"), (std::vector<std::size_t>{1}));
    EXPECT_EQ(search.matches("S\u00C3O"), (std::vector<std::size_t>{1}));
    EXPECT_EQ(search.matches("zurich"), (std::vector<std::size_t>{0, 4}));
    EXPECT_EQ(search.matches("m\u00E1laga"), (std::vector<std::size_t>{}));
    EXPECT_EQ(search.matches(" "), (std::vector<std::size_t>{0, 1, 2, 3, 4, 5}));
}

TEST(WorldClockCityPicker, EmptyStatesTellNothingLeftFromNothingFound) {
    const WorldClockCityPickerEmptyState noMore{"No More Cities", "globe",
                                                "Every available city is already configured."};
    const WorldClockCityPickerEmptyState noMatch{"No Matching Cities", "magnifyingglass",
                                                 "Try another city or time-zone name."};
    // The choice depends on the raw search text: with no cities left, an empty string means
    // nothing remains to add, while two spaces count as a search that failed. When anything
    // matches there is no empty state, and blank text matches the whole list.
    EXPECT_EQ((WorldClockCityPickerModel{{}, ""}.emptyState()), noMore);
    EXPECT_EQ((WorldClockCityPickerModel{{}, "  "}.emptyState()), noMatch);  // untrimmed text is not empty
    EXPECT_EQ((WorldClockCityPickerModel{offered, "Atlantis"}.emptyState()), noMatch);
    EXPECT_EQ((WorldClockCityPickerModel{offered, "  "}.emptyState()), std::nullopt);

    // With no country the separator and its trailing space remain.
    EXPECT_EQ(WorldClockCityPickerModel::detailText(offered[4]), "Atlantic/Reykjavik \u00B7 ");
    EXPECT_EQ(WorldClockCityPickerModel::detailText(offered[2]), "Asia/Tokyo \u00B7 JP");
    EXPECT_EQ(WorldClockCityPickerModel::accessibilityLabel(offered[2]), "Add Tokyo, Asia/Tokyo");
}

TEST(WorldClockDropTarget, RowUnderThePointerAndItsHalf) {
    // The map is ordered by these random ids and not by position on screen, so the result must not
    // rely on the order in which rows are visited.
    const auto first = platform::Uuid::random();
    const auto second = platform::Uuid::random();
    const auto dragged = platform::Uuid::random();
    // Rows 44 high with 8 of spacing between them.
    const std::map<platform::Uuid, platform::Rect> rows{
        {first, {0, 0, 300, 44}}, {second, {0, 52, 300, 44}}, {dragged, {0, 104, 300, 44}}};
    using E = WorldClockInsertionEdge;
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        platform::Point location;
        std::optional<WorldClockDropTarget> expected;
    };
    // A row includes its top edge but not its bottom or right edge: the first covers y from 0 up
    // to but not including 44. Its middle, 22, already counts as the lower half. The second row
    // runs from 52 to 96 with its middle at 74, so y = 90 gives after. Comparisons with
    // not-a-number are false, so code that only tested for being outside a row would let that case
    // through.
    const std::vector<Case> cases{
        {"top edge", {10, 0}, WorldClockDropTarget{first, E::before}},
        {"upper half", {299, 21.9}, WorldClockDropTarget{first, E::before}},
        {"exact middle", {10, 22}, WorldClockDropTarget{first, E::after}},
        {"bottom edge belongs to no row", {10, 44}, std::nullopt},
        {"in the spacing", {10, 48}, std::nullopt},
        {"next row's top edge", {10, 52}, WorldClockDropTarget{second, E::before}},
        {"lower half of the next row", {10, 90}, WorldClockDropTarget{second, E::after}},
        {"over the dragged row", {10, 110}, std::nullopt},
        {"right of the rows", {300, 10}, std::nullopt},
        {"infinite x", {infinity, 10}, std::nullopt},
        {"not-a-number y", {10, std::nan("")}, std::nullopt},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(WorldClockDropTarget::at(testCase.location, rows, dragged), testCase.expected) << testCase.name;
    }
    // An id of no row excludes nothing.
    EXPECT_EQ(WorldClockDropTarget::at({10, 110}, rows, platform::Uuid::random()),
              (WorldClockDropTarget{dragged, E::before}));
}

}  // namespace
}  // namespace pelorix

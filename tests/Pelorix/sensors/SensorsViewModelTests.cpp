/*
 * Checks the logic behind the sensor popover and the settings picker without building a widget.
 * Where a test needs readings, it turns the shared machine snapshot into catalog rows, adds a
 * SensorsState where a function wants one, and compares the returned pages, texts and IDs with
 * literals. Navigation keeps its page, its way back and its search between calls, so its checks
 * depend on the calls made before them. The presentation and picker functions are static and get
 * rows and state handed in.
 */
#include <gtest/gtest.h>

#include "Pelorix/sensors/SensorsCatalogNavigation.h"
#include "Pelorix/sensors/SensorsPopoverPresentation.h"
#include "Pelorix/sensors/SensorsSettingsPicker.h"
#include "tests/Pelorix/sensors/PackageCoreAndDriveMachine.h"

namespace pelorix {
namespace {

TEST(SensorsCatalogNavigationTest, NavigationClearsTheSearch) {
    SensorsCatalogNavigation navigation;
    // Both setters report whether they changed something, so a repeated call returns false. The
    // repeated show also keeps the typed search, while a move to another page empties it.
    EXPECT_TRUE(navigation.show("catalog"));
    EXPECT_TRUE(navigation.setSearch("cpu"));
    EXPECT_FALSE(navigation.setSearch("cpu"));
    EXPECT_FALSE(navigation.show("catalog"));
    EXPECT_EQ(navigation.search(), "cpu") << "opening the page already shown changes nothing";
    navigation.show("cpu0");
    EXPECT_EQ(navigation.search(), "");
    // The way back is now overview, catalog, cpu0, with ssd open. Each back takes one step off it:
    // cpu0, catalog, then no page, which stands for the overview.
    navigation.show("ssd");
    navigation.setSearch("x");
    navigation.back();
    EXPECT_EQ(navigation.page(), "cpu0");
    EXPECT_EQ(navigation.search(), "") << "going back clears it too";
    navigation.back();
    EXPECT_EQ(navigation.page(), "catalog");
    navigation.back();
    EXPECT_EQ(navigation.page(), std::nullopt);
    navigation.back();
    EXPECT_EQ(navigation.page(), std::nullopt) << "back from the overview stays there";

    navigation.show("catalog");
    navigation.show("cpu0");
    navigation.reset();
    navigation.back();
    EXPECT_EQ(navigation.page(), std::nullopt) << "a reset forgets the way back";
}

TEST(SensorsCatalogNavigationTest, MenuBarChoiceOnlyForTemperatures) {
    const auto rows = SensorMeasurement::catalog(packageCoreAndDriveMachine(5000), 5000);
    using Choice = std::optional<std::optional<std::string>>;
    // The result is an optional inside an optional. An empty outer one means the row cannot be
    // chosen; a filled outer one with an empty inner one means it is a valid choice that has no ID
    // of its own.
    EXPECT_EQ(SensorsCatalogNavigation::menuBarChoice(rows, "cpu0"), Choice(std::string("cpu0")));
    EXPECT_EQ(SensorsCatalogNavigation::menuBarChoice(rows, "summary:temperature:hottest"),
              Choice(std::optional<std::string>()))
        << "the hottest is the default: nothing stored";
    for (const char* id : {"frequency:cpu:performance", "smc:F0", "gone"}) {
        EXPECT_EQ(SensorsCatalogNavigation::menuBarChoice(rows, id), std::nullopt) << "only temperatures can be chosen: " << id;
    }
}

TEST(SensorsCatalogNavigationTest, TrendAndPopoverHeight) {
    std::vector<SensorMeasurement> rows = SensorMeasurement::catalog(packageCoreAndDriveMachine(5000), 5000);
    SensorHistoryStore histories;
    // Two captures of the same machine, at 5000 and 8000, become the two trend points expected
    // below.
    histories.record(rows, 5000);
    histories.record(SensorMeasurement::catalog(packageCoreAndDriveMachine(8000), 8000), 8000);
    const auto trend = SensorsCatalogNavigation::hottestTemperatureTrend(rows, histories, false);
    EXPECT_EQ(trend.points.size(), 2u);
    ASSERT_TRUE(trend.measurement.has_value());
    EXPECT_EQ(trend.measurement->value, 60);
    EXPECT_TRUE(SensorsCatalogNavigation::hottestTemperatureTrend({}, {}, true).collecting);
    EXPECT_FALSE(SensorsCatalogNavigation::hottestTemperatureTrend({}, {}, true).measurement.has_value());

    SensorsCatalogNavigation navigation;
    EXPECT_EQ(navigation.popoverContentHeight(SensorsState::unsupported()), 132);
    const auto known = SensorsState::known(packageCoreAndDriveMachine(9000));
    // The uncapped height must exceed 250, or the cap of 250 set next would change nothing and its
    // check would prove little.
    const double natural = navigation.popoverContentHeight(known);
    EXPECT_GT(natural, 250);
    EXPECT_TRUE(navigation.setMaximumPopoverContentHeight(250));
    EXPECT_FALSE(navigation.setMaximumPopoverContentHeight(250));
    EXPECT_EQ(navigation.popoverContentHeight(known), 250) << "limited by the room on screen";
    EXPECT_TRUE(navigation.setMaximumPopoverContentHeight(0));
    EXPECT_EQ(navigation.popoverContentHeight(known), natural) << "0: the framework cannot tell, no limit";
}

TEST(SensorsPopoverPresentationTest, PagesTilesAndTexts) {
    using P = SensorsPopoverPresentation;
    const auto rows = SensorMeasurement::catalog(packageCoreAndDriveMachine(0), 0);
    EXPECT_EQ(P::page(std::nullopt, rows), P::Page::overview);
    EXPECT_EQ(P::page("catalog", rows), P::Page::catalog);
    EXPECT_EQ(P::page("summary:fans", rows), P::Page::fans);
    EXPECT_EQ(P::page("cpu0", rows), P::Page::detail);
    // The hottest temperature keeps a page of its own when its row is absent, while another ID
    // without a row, such as gone, gets the missing page.
    EXPECT_EQ(P::page("summary:temperature:hottest", {}), P::Page::hottestFallback);
    EXPECT_EQ(P::page("gone", rows), P::Page::missing);
    EXPECT_EQ(P::headerTitle(std::nullopt), "Sensors");
    EXPECT_EQ(P::headerTitle("catalog"), "All Sensors");
    EXPECT_EQ(P::headerTitle("cpu0"), "Sensor Detail");

    // Reversed rows show that overviewTiles sets the tile order itself and does not take it from
    // the input: temperature first, then fans.
    auto reversed = rows;
    std::reverse(reversed.begin(), reversed.end());
    const auto tiles = P::overviewTiles(reversed);
    ASSERT_EQ(tiles.size(), 2u);
    EXPECT_EQ(tiles[0].id, "summary:temperature:cpu");
    EXPECT_EQ(tiles[1].id, "summary:fans");
    EXPECT_EQ(P::tileSubtitle(tiles[0], rows, 1), "P-cores 3.20 GHz");
    // The last argument is the number of fans: 1 gives the plain text, 3 is named in it. The
    // processor tile takes its clock from the rows instead.
    EXPECT_EQ(P::tileSubtitle(tiles[1], rows, 1), "Actual speed");
    EXPECT_EQ(P::tileSubtitle(tiles[1], rows, 3), "Fastest of 3");
    EXPECT_EQ(P::splitValueText("\u2014"), (std::pair<std::string, std::optional<std::string>>{"\u2014", std::nullopt}));
    EXPECT_EQ(P::splitValueText("45.0 °C").second, "°C");

    EXPECT_EQ(P::overviewStateText({}, SensorsState::Kind::collecting), "Collecting sensor readings…");
    EXPECT_EQ(P::overviewStateText({}, SensorsState::Kind::unsupported), "Sensors require hardware-monitoring chips or thermal zones.");
    EXPECT_EQ(P::overviewStateText({}, SensorsState::Kind::unavailable), "Sensor readings unavailable.");
    // State text appears where there are no rows. A known state without rows therefore reads like
    // an unavailable one, and with rows there is no text.
    EXPECT_EQ(P::overviewStateText({}, SensorsState::Kind::known), "Sensor readings unavailable.");
    EXPECT_EQ(P::overviewStateText(rows, SensorsState::Kind::known), std::nullopt);

    for (const auto& row : P::sectionRows(rows, SensorSection::temperature)) EXPECT_FALSE(row.isRaw) << row.id;

    const auto* cpu = findMeasurement(rows, "summary:temperature:cpu");
    EXPECT_EQ(P::rowTooltip(*cpu), "CPU Temperature · 1/2 sources readable");
    EXPECT_EQ(P::rowTooltip(*findMeasurement(rows, "cpu0")), "Package · Temperature");
    // The partial note belongs between the ends: 2 of 3 gets it, while 0 of 3 and 3 of 3 show the
    // bare count.
    const std::pair<SensorCoverage, std::string> coverages[] = {
        {{0, 3}, "0/3 sources readable"}, {{2, 3}, "2/3 sources readable · Partial coverage"}, {{3, 3}, "3/3 sources readable"}};
    for (const auto& [coverage, text] : coverages) {
        auto m = *cpu;
        m.coverage = coverage;
        EXPECT_EQ(P::detailCoverageLine(m), text);
    }
    const auto* clock = findMeasurement(rows, "frequency:cpu:performance");
    EXPECT_EQ(P::detailIntervalLine(*clock), "Measurement interval: 0.25 s");
    EXPECT_FALSE(P::showsMenuBarButton(*clock));
    EXPECT_TRUE(P::showsMenuBarButton(*cpu));
    const auto sources = P::sourceLines(*cpu, rows);
    // Two lines although the tooltip counted 1/2 readable: a source that gave no value is still
    // listed.
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_TRUE(sources[0].row.has_value()) << "a member in the catalog opens its own detail";
    EXPECT_FALSE(P::sourceLines(*findMeasurement(rows, "cpu0"), rows)[0].row) << "its own identifier is text";
}

TEST(SensorsSettingsPickerTest, ItemsFollowTheReadings) {
    using Picker = SensorsSettingsPicker;
    auto snapshot = packageCoreAndDriveMachine(0);
    snapshot.sensors[1].component = SensorComponent::memory;
    const auto state = SensorsState::known(snapshot);
    const auto rows = SensorMeasurement::catalog(snapshot, 0);
    const auto items = Picker::items(std::nullopt, rows, state);
    std::vector<std::string> texts;
    // Each item is flattened to text@group, for example Package@CPU; an item without a group stays
    // bare, as the summaries do.
    for (const auto& item : items) texts.push_back(item.text + (item.group ? "@" + *item.group : ""));
    EXPECT_EQ(texts, (std::vector<std::string>{"Hottest Temperature", "CPU Temperature", "GPU Temperature",
                                               "Memory Proximity Temperature", "Package@CPU", "Core 0@CPU",
                                               "Drive bay@Storage"}));
    // An empty result means the selection needs no extra entry. An ID found nowhere, such as gone,
    // gets one at the end of the list that keeps the ID, so the picker can still show it.
    EXPECT_EQ(Picker::unavailableSelectionID("summary:temperature:gpu", rows, state), std::nullopt);
    EXPECT_EQ(Picker::unavailableSelectionID("cpu1", rows, state), std::nullopt);
    EXPECT_EQ(Picker::items("gone", rows, state).back(),
              (Picker::Item{"Selected Sensor (Currently Unavailable)", "gone", std::nullopt}));
    EXPECT_TRUE(Picker::sensorGroups(SensorsState::unsupported()).empty());
    EXPECT_EQ(Picker::unavailableSelectionID("cpu0", rows, SensorsState::collecting()), std::nullopt)
        << "a catalog row carries it even without a snapshot";
    EXPECT_FALSE(Picker::isEnabled(ModulePlacement::hidden));
    EXPECT_TRUE(Picker::isEnabled(ModulePlacement::inAmbrel));
}

}  // namespace
}  // namespace pelorix

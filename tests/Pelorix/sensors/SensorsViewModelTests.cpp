#include <gtest/gtest.h>

#include "Pelorix/sensors/SensorsCatalogViewModel.h"
#include "Pelorix/sensors/SensorsPopoverPresentation.h"
#include "Pelorix/sensors/SensorsSettingsPicker.h"

namespace pelorix {
namespace {

TemperatureSensorSnapshot machine(std::int64_t capture) {
    TemperatureSensorSnapshot snapshot;
    snapshot.sensors = {{"cpu0", "Package", TemperatureSensorCategory::cpu, 60, SensorComponent::cpu, std::nullopt},
                        {"cpu1", "Core 0", TemperatureSensorCategory::cpu, std::nullopt, SensorComponent::cpu, std::nullopt},
                        {"ssd", "Drive bay", TemperatureSensorCategory::storage, 35, std::nullopt, std::nullopt}};
    snapshot.fans = {{"smc:F0", "Fan 1", 1200, 600, 2400}};
    SensorMeasurement clock;
    clock.id = "frequency:cpu:performance";
    clock.name = "CPU Performance";
    clock.section = SensorSection::frequency;
    clock.value = 3.2;
    clock.sourceIDs = {"PCPU"};
    clock.capturedAt = capture;
    clock.intervalMilliseconds = 250;
    snapshot.additionalMeasurements = {clock};
    snapshot.capture = FanControlSampleCapture{1, capture};
    return snapshot;
}

TEST(SensorsCatalogViewModelTest, CatalogHistoryAndTrend) {
    std::int64_t now = 5000;
    SensorsCatalogViewModel model([&] { return now; });
    int changes = 0;
    auto subscription = model.subscribeChanges([&] { ++changes; });
    EXPECT_TRUE(model.hottestTemperatureSummary().collecting);

    model.publish(SensorsState::known(machine(5000)));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(model.observedFans().size(), 1u);
    ASSERT_NE(findMeasurement(model.sensorMeasurements(), "summary:temperature:cpu"), nullptr);
    auto trend = model.hottestTemperatureSummary();
    EXPECT_EQ(trend.liveReading(), 60);
    EXPECT_FALSE(trend.collecting);

    now = 8000;
    model.publish(SensorsState::known(machine(8000)));
    EXPECT_EQ(model.sensorHistories().points("summary:temperature:hottest").size(), 2u);

    model.publish(SensorsState::unavailable());
    EXPECT_FALSE(model.sensorMeasurements().empty()) << "unavailable keeps the last rows";
    model.systemWillSleep();
    EXPECT_TRUE(model.sensorHistories().isEmpty());
    EXPECT_TRUE(model.hottestTemperatureSummary().collecting);
    model.publish(SensorsState::unsupported());
    EXPECT_TRUE(model.sensorMeasurements().empty());
    EXPECT_TRUE(model.observedFans().empty());

    EXPECT_EQ(model.popoverContentSize(0).height, 132);
    model.publish(SensorsState::known(machine(9000)));
    EXPECT_EQ(model.popoverContentSize(250).height, 250) << "limited by the room on screen";
}

TEST(SensorsCatalogViewModelTest, NavigationClearsTheSearch) {
    SensorsCatalogViewModel model([] { return std::int64_t{0}; });
    model.showSensorDetail("catalog");
    model.setSensorSearch("cpu");
    model.showSensorDetail("catalog");
    EXPECT_EQ(model.sensorSearch(), "cpu") << "opening the page already shown changes nothing";
    model.showSensorDetail("cpu0");
    EXPECT_EQ(model.sensorSearch(), "");
    model.showSensorDetail("ssd");
    model.navigateBack();
    EXPECT_EQ(model.selectedSensorDetailID(), "cpu0");
    model.navigateBack();
    EXPECT_EQ(model.selectedSensorDetailID(), "catalog");
    model.navigateBack();
    EXPECT_EQ(model.selectedSensorDetailID(), std::nullopt);
    model.navigateBack();
    EXPECT_EQ(model.selectedSensorDetailID(), std::nullopt) << "back from the overview stays there";
}

TEST(SensorsCatalogViewModelTest, MenuBarSensorFromThePopover) {
    SensorsCatalogViewModel model([] { return std::int64_t{5000}; });
    model.publish(SensorsState::known(machine(5000)));
    model.setMenuBarSensor("cpu0");
    EXPECT_EQ(model.menuBarPresentation().selectedSensorID, "cpu0");
    model.setMenuBarSensor("summary:temperature:hottest");
    EXPECT_EQ(model.menuBarPresentation().selectedSensorID, std::nullopt);
    model.setMenuBarSensor("cpu0");
    model.setMenuBarSensor("frequency:cpu:performance");
    model.setMenuBarSensor("smc:F0");
    EXPECT_EQ(model.menuBarPresentation().selectedSensorID, "cpu0") << "only temperatures can be chosen";
}

TEST(SensorsPopoverPresentationTest, PagesTilesAndTexts) {
    using P = SensorsPopoverPresentation;
    const auto rows = SensorMeasurement::catalog(machine(0), 0);
    EXPECT_EQ(P::page(std::nullopt, rows), P::Page::overview);
    EXPECT_EQ(P::page("catalog", rows), P::Page::catalog);
    EXPECT_EQ(P::page("summary:fans", rows), P::Page::fans);
    EXPECT_EQ(P::page("cpu0", rows), P::Page::detail);
    EXPECT_EQ(P::page("summary:temperature:hottest", {}), P::Page::hottestFallback);
    EXPECT_EQ(P::page("gone", rows), P::Page::missing);
    EXPECT_EQ(P::headerTitle(std::nullopt), "Sensors");
    EXPECT_EQ(P::headerTitle("catalog"), "All Sensors");
    EXPECT_EQ(P::headerTitle("cpu0"), "Sensor Detail");

    auto reversed = rows;
    std::reverse(reversed.begin(), reversed.end());
    const auto tiles = P::overviewTiles(reversed);
    ASSERT_EQ(tiles.size(), 2u);
    EXPECT_EQ(tiles[0].id, "summary:temperature:cpu");
    EXPECT_EQ(tiles[1].id, "summary:fans");
    EXPECT_EQ(P::tileSubtitle(tiles[0], rows, 1), "P-cores 3.20 GHz");
    EXPECT_EQ(P::tileSubtitle(tiles[1], rows, 1), "Actual speed");
    EXPECT_EQ(P::tileSubtitle(tiles[1], rows, 3), "Fastest of 3");
    EXPECT_EQ(P::splitValueText("\u2014"), (std::pair<std::string, std::optional<std::string>>{"\u2014", std::nullopt}));
    EXPECT_EQ(P::splitValueText("45.0 °C").second, "°C");

    EXPECT_EQ(P::overviewStateText({}, SensorsState::Kind::collecting), "Collecting sensor readings…");
    EXPECT_EQ(P::overviewStateText({}, SensorsState::Kind::unsupported), "Sensors require Apple silicon.");
    EXPECT_EQ(P::overviewStateText({}, SensorsState::Kind::unavailable), "Sensor readings unavailable.");
    EXPECT_EQ(P::overviewStateText({}, SensorsState::Kind::known), "Sensor readings unavailable.");
    EXPECT_EQ(P::overviewStateText(rows, SensorsState::Kind::known), std::nullopt);

    for (const auto& row : P::sectionRows(rows, SensorSection::temperature)) EXPECT_FALSE(row.isRaw) << row.id;

    const auto* cpu = findMeasurement(rows, "summary:temperature:cpu");
    EXPECT_EQ(P::rowTooltip(*cpu), "CPU Temperature · 1/2 sources readable");
    EXPECT_EQ(P::rowTooltip(*findMeasurement(rows, "cpu0")), "Package · Temperature");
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
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_TRUE(sources[0].row.has_value()) << "a member in the catalog opens its own detail";
    EXPECT_FALSE(P::sourceLines(*findMeasurement(rows, "cpu0"), rows)[0].row) << "its own identifier is text";
}

TEST(SensorsSettingsPickerTest, ItemsFollowTheReadings) {
    using Picker = SensorsSettingsPicker;
    auto snapshot = machine(0);
    snapshot.sensors[1].component = SensorComponent::memory;
    const auto state = SensorsState::known(snapshot);
    const auto rows = SensorMeasurement::catalog(snapshot, 0);
    const auto items = Picker::items(std::nullopt, rows, state);
    std::vector<std::string> texts;
    for (const auto& item : items) texts.push_back(item.text + (item.group ? "@" + *item.group : ""));
    EXPECT_EQ(texts, (std::vector<std::string>{"Hottest Temperature", "CPU Temperature", "GPU Temperature",
                                               "Memory Proximity Temperature", "Package@CPU", "Core 0@CPU",
                                               "Drive bay@Storage"}));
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

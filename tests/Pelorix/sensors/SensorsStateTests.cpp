/*
 * Checks the rules around a snapshot once it exists: when it is valid, which fan limits can be
 * used, and what the menu bar, the fan rows and the popover make of it. The snapshots are built in
 * the tests, so no sensor files are read. SensorsState wraps a snapshot or says why there is none,
 * and the presentation classes turn that state into finished strings. SensorsIndicator builds on
 * both for the indicator, the popover size and the question of whether two snapshots show the same
 * series.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Pelorix/sensors/SensorsIndicator.h"
#include "Pelorix/sensors/SensorsMenuBarReading.h"
#include "Pelorix/sensors/TemperatureSensorSnapshot.h"

namespace pelorix {
namespace {

// The name is made from the id, so expected texts such as "Sensor a" can be read off the call.
// Category and component are separate because labels follow the first and summaries the second.
TemperatureSensorReading reading(std::string id, std::optional<double> celsius,
                                 TemperatureSensorCategory category = TemperatureSensorCategory::cpu,
                                 std::optional<SensorComponent> component = std::nullopt) {
    return {id, "Sensor " + id, category, celsius, component, std::nullopt};
}

TEST(TemperatureSnapshotValidity, WholeSnapshotRules) {
    TemperatureSensorSnapshot empty;
    EXPECT_FALSE(empty.isValid());
    TemperatureSensorSnapshot onlyHardware;
    // One additional row makes a snapshot valid without a sensor or a fan, even if that row is
    // default-built.
    onlyHardware.additionalMeasurements.push_back(SensorMeasurement{});
    EXPECT_TRUE(onlyHardware.isValid());

    struct Case {
        const char* what;
        TemperatureSensorReading sensor;
        bool valid;
    };
    // A missing temperature is allowed, but one that is present must be at least 0 and below 150.
    // Names and ids made of nothing but whitespace, newlines included, count as blank. A single
    // bad sensor makes the whole snapshot invalid.
    const Case cases[] = {
        {"no temperature", reading("a", std::nullopt), true},
        {"149.9", reading("a", 149.9), true},
        {"150", reading("a", 150), false},
        {"negative", reading("a", -0.5), false},
        {"NaN", reading("a", NAN), false},
        {"blank name", {"a", "   ", TemperatureSensorCategory::cpu, 40, std::nullopt, std::nullopt}, false},
        {"blank id", {" \n", "Name", TemperatureSensorCategory::cpu, 40, std::nullopt, std::nullopt}, false},
    };
    for (const auto& c : cases) {
        TemperatureSensorSnapshot snapshot;
        snapshot.sensors = {c.sensor};
        EXPECT_EQ(snapshot.isValid(), c.valid) << c.what;
        // Comparing two booleans checks both directions: an invalid snapshot must become
        // unavailable, and a valid one must not.
        EXPECT_EQ(SensorsState::known(snapshot).validated() == SensorsState::unavailable(), !c.valid) << c.what;
    }
    TemperatureSensorSnapshot twice;
    // Ids must be unique, because rows and menu bar choices are looked up by them.
    twice.sensors = {reading("a", 1), reading("a", 2)};
    EXPECT_FALSE(twice.isValid());
    TemperatureSensorSnapshot badFan;
    // A minimum above the maximum costs the whole snapshot, which is why the hwmon reader drops
    // such limits before it builds one.
    badFan.fans = {{"smc:F0", "Fan", 1000, 1200, 1000}};
    EXPECT_FALSE(badFan.isValid());
}

TEST(FanRules, RangeAndIndex) {
    struct Case {
        std::optional<double> minimum, maximum;
        std::optional<RPMRange> range;
    };
    // The range is rounded inwards to whole numbers, so no speed in it breaks a real limit: 1200.4
    // to 6000.9 gives 1201 to 6000. For 1200.4 to 1200.6 that would be 1201 to 1200, which is
    // empty, so there is no range. A maximum of 100000 is still accepted and a minimum of 0 is
    // not.
    const Case cases[] = {{1200.4, 6000.9, RPMRange{1201, 6000}},
                          {1200.4, 1200.6, std::nullopt},
                          {1000, 100000, RPMRange{1000, 100000}},
                          {1000, 100000.5, std::nullopt},
                          {0, 5000, std::nullopt},
                          {std::nullopt, std::nullopt, std::nullopt}};
    for (const auto& c : cases) {
        Fan fan{"smc:F0", "Fan", 2000, c.minimum, c.maximum};
        EXPECT_EQ(fan.controllableRPMRange(), c.range);
    }
    EXPECT_EQ(Fan::smcIndex("smc:F0"), 0);
    EXPECT_EQ(Fan::smcIndex("smc:F9"), 9);
    // The id must be the exact lower-case prefix and one decimal digit. Two digits, a sign, a
    // letter or nothing at all give no index.
    for (const char* bad : {"smc:F10", "smc:F01", "smc:F", "SMC:F1", "smc:F+1", "smc:Fa"}) {
        EXPECT_EQ(Fan::smcIndex(bad), std::nullopt) << bad;
    }
}

TEST(MenuBarReading, StatesAndChoices) {
    EXPECT_EQ(SensorMenuBarReadingPresentation(SensorsState::collecting(), std::nullopt).tooltip,
              "Collecting temperature Sensors");
    // The four strings are the value, the category, the tooltip and the accessibility label, which
    // here repeats the tooltip.
    EXPECT_EQ(SensorMenuBarReadingPresentation(SensorsState::unsupported(), std::nullopt),
              SensorMenuBarReadingPresentation("\u2014", "", "Temperature Sensors require hardware-monitoring chips or thermal zones",
                                               "Temperature Sensors require hardware-monitoring chips or thermal zones"));
    EXPECT_EQ(SensorMenuBarReadingPresentation(SensorsState::unavailable(), std::nullopt).tooltip,
              "Temperature Sensors unavailable");

    TemperatureSensorSnapshot snapshot;
    // Sensors a and b tie at 61 to test the tie rule. Sensor a has the gpu category but the cpu
    // component, so its label and its summary membership differ.
    snapshot.sensors = {reading("b", 61.0), reading("a", 61.0, TemperatureSensorCategory::gpu, SensorComponent::cpu),
                        reading("c", std::nullopt, TemperatureSensorCategory::soc, SensorComponent::cpu),
                        reading("d", 40, TemperatureSensorCategory::system, SensorComponent::cpu),
                        reading("e", 50, TemperatureSensorCategory::system, SensorComponent::cpu)};
    // "Beta" sorts before "Sensor a", so a tie broken by name would pick b. The result below shows
    // that the id decides.
    snapshot.sensors[0].name = "Beta";
    SensorMeasurement drive;
    drive.id = "disk-temperature:1";
    drive.name = "SSD";
    drive.value = 36.85;
    snapshot.additionalMeasurements = {drive};
    snapshot.fans = {{"smc:F0", "Fan", 1000, std::nullopt, std::nullopt}};
    const auto state = SensorsState::known(snapshot);

    const SensorMenuBarReadingPresentation hottest(state, std::nullopt);
    EXPECT_EQ(hottest.valueText, "61°");
    EXPECT_EQ(hottest.categoryText, "GPU") << "the smaller identifier wins a tie";
    EXPECT_EQ(hottest.tooltip, "Sensor a: 61.0°C");

    // A chosen sensor without a value is still shown by name and category. The hottest sensor does
    // not quietly take its place.
    const SensorMenuBarReadingPresentation unreadable(state, "c");
    EXPECT_EQ(unreadable, SensorMenuBarReadingPresentation("\u2014", "SoC", "Sensor c temperature unavailable",
                                                           "Sensor c temperature unavailable"));
    // The members are a, c, d and e, which have the cpu component. Three of them are readable and
    // the highest is 61, hence 3/4. Sensor b is left out in spite of its cpu category, because it
    // has no component.
    const SensorMenuBarReadingPresentation cpu(state, "summary:temperature:cpu");
    EXPECT_EQ(cpu.categoryText, "CPU");
    EXPECT_EQ(cpu.tooltip, "CPU Temperature: 61.0°C; 3/4 sources readable, partial coverage");
    EXPECT_EQ(cpu.accessibilityLabel,
              "CPU Temperature, 61.0 degrees Celsius; 3/4 sources readable, partial coverage");
    // The hottest summary carries a system label of its own, unlike the default choice above,
    // which takes the label of the winning sensor.
    EXPECT_EQ(SensorMenuBarReadingPresentation(state, "summary:temperature:hottest").categoryText, "SYS");
    EXPECT_EQ(SensorMenuBarReadingPresentation(state, "disk-temperature:1").categoryText, "STO");
    EXPECT_EQ(SensorMenuBarReadingPresentation(state, "b").tooltip, "Beta: 61.0°C");
    // A fan, the fan summary and an id that no longer exists are not temperatures, so each gives
    // the same unavailable text.
    for (const char* other : {"smc:F0", "summary:fans", "gone"}) {
        EXPECT_EQ(SensorMenuBarReadingPresentation(state, std::string(other)).tooltip,
                  "Temperature Sensor readings unavailable")
            << other;
    }

    // This snapshot is valid and the state is known, yet no sensor can be shown, so the text is
    // the one used for a choice that cannot be resolved.
    TemperatureSensorSnapshot nothingReadable;
    nothingReadable.sensors = {reading("a", std::nullopt)};
    EXPECT_EQ(SensorMenuBarReadingPresentation(SensorsState::known(nothingReadable), std::nullopt).tooltip,
              "Temperature Sensor readings unavailable");

    const auto presentation = SensorsIndicator::makeIndicatorPresentation(state, {});
    EXPECT_EQ(presentation.symbolName, "fan");
    ASSERT_EQ(presentation.textRows.size(), 2u);
    EXPECT_EQ(presentation.textRows[0].text, "61°");
    EXPECT_FALSE(presentation.barFraction);
    EXPECT_TRUE(presentation.graphSamples.empty());
}

TEST(MenuBarReading, CompactRounding) {
    // The text keeps to two digits: 7.2 is padded to "07" and 45.5 rounds up to 46. The limit
    // applies after rounding, so 99.49 shows as 99 while 99.5 would become 100 and turns into
    // "99+".
    const std::pair<double, const char*> cases[] = {{7.2, "07°"},   {45.5, "46°"},  {99.49, "99°"}, {99.5, "99+°"},
                                                    {100, "99+°"}, {0.4, "00°"},   {149.9, "99+°"}};
    for (const auto& [celsius, text] : cases) EXPECT_EQ(SensorMenuBarReadingPresentation::compactTemperatureText(celsius), text);
}

TEST(FanRows, Texts) {
    const FanRowPresentation full(Fan{"smc:F0", "Left", 2400.4, 1200, 6000});
    EXPECT_EQ(full.speedText, "2400 RPM");
    EXPECT_EQ(full.rangeText, "1200\u20136000 RPM");
    EXPECT_EQ(full.accessibilityLabel, "Left, 2400 revolutions per minute, minimum 1200 RPM, maximum 6000 RPM");
    const FanRowPresentation bare(Fan{"smc:F1", "Right", std::nullopt, std::nullopt, std::nullopt});
    EXPECT_EQ(bare.speedText, "\u2014");
    // Each missing limit has its own dash, and the range sign between them stays, which makes
    // three dashes in a row.
    EXPECT_EQ(bare.rangeText, "\u2014\u2013\u2014 RPM");
    EXPECT_EQ(bare.accessibilityLabel, "Right, speed unavailable, minimum unavailable, maximum unavailable");
}

TEST(SensorsIndicatorAnswers, PopoverSizeAndSeries) {
    EXPECT_EQ(SensorsIndicator::popoverContentSize(SensorsState::collecting()), (platform::Size{320, 132}));
    EXPECT_EQ(SensorsIndicator::popoverContentSize(SensorsState::unsupported()), (platform::Size{320, 132}));
    TemperatureSensorSnapshot snapshot;
    snapshot.sensors = {reading("a", 40, TemperatureSensorCategory::cpu, SensorComponent::cpu),
                        reading("b", 41, TemperatureSensorCategory::cpu, SensorComponent::cpu), reading("c", 42),
                        reading("d", 43)};
    snapshot.fans = {{"smc:F0", "A", 1, std::nullopt, std::nullopt}, {"smc:F1", "B", 1, std::nullopt, std::nullopt}};
    // Four sensors and two fans give this height, while a state without a snapshot gets the small
    // fixed size above.
    EXPECT_EQ(SensorsIndicator::popoverContentSize(SensorsState::known(snapshot)), (platform::Size{320, 390}));
    for (int i = 0; i < 10; ++i) {
        SensorMeasurement m;
        m.id = "power:" + std::to_string(i);
        // The first five rows are power and the other five frequency, so the popover gains two
        // sections as well as ten rows.
        m.section = i < 5 ? SensorSection::power : SensorSection::frequency;
        snapshot.additionalMeasurements.push_back(m);
    }
    EXPECT_EQ(SensorsIndicator::popoverContentSize(SensorsState::known(snapshot)).height, 600);

    auto reordered = snapshot;
    // Swapping two sensors with the same name pattern, category and component already makes a
    // different series, so the order of the ids counts.
    std::swap(reordered.sensors[0], reordered.sensors[1]);
    EXPECT_FALSE(SensorsIndicator::isSameMeasurement(snapshot, reordered));
    auto warmer = snapshot;
    // New temperatures and missing fans leave the series the same, because neither changes which
    // sensors are measured.
    warmer.sensors[0].celsius = 90;
    warmer.fans.clear();
    EXPECT_TRUE(SensorsIndicator::isSameMeasurement(snapshot, warmer));
}

}  // namespace
}  // namespace pelorix

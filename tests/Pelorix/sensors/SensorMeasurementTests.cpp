/*
 * Checks how a single SensorMeasurement is worded, cleaned and identified, and how a snapshot
 * turns into the full list of rows. The text tests cover display strings, spoken strings and the
 * number format, also under a locale with a decimal comma. The sanitizing and key tests cover
 * which values are removed and which fields make up a history definition. The catalog tests build
 * a TemperatureSensorSnapshot by hand and look up the resulting rows by id with findMeasurement,
 * checking order, summaries, coverage and capture stamps.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

#include "Pelorix/sensors/SensorMeasurement.h"
#include "Pelorix/sensors/SensorNumberText.h"
#include "Pelorix/sensors/TemperatureSensorSnapshot.h"

namespace pelorix {
namespace {

// The sources are out of order so that the history key test can see them sorted.
SensorMeasurement row(SensorSection section, std::optional<double> value, std::string name = "Row") {
    SensorMeasurement m;
    m.id = "id";
    m.name = std::move(name);
    m.section = section;
    m.value = value;
    m.sourceIDs = {"b", "a"};
    m.explanation = "Explained.";
    m.capturedAt = 5;
    return m;
}

TEST(SensorMeasurementText, ValuesWithUnitsWhateverTheLocale) {
    // A German process locale must not turn the decimal point into a comma.
    const char* previous = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    struct Case {
        SensorSection section;
        std::optional<double> value;
        const char* text;
    };
    // Power below one watt switches to milliwatts, except zero, which stays in watts. The unit is
    // chosen before rounding: 0.9996 W is 999.6 mW and prints as "1000 mW", not "1.0 W". A missing
    // or infinite value prints as a dash.
    const Case cases[] = {
        {SensorSection::temperature, 45, "45.0 °C"},
        {SensorSection::power, 1.5, "1.5 W"},
        {SensorSection::power, 0, "0.0 W"},
        {SensorSection::power, 1, "1.0 W"},
        {SensorSection::power, 0.25, "250 mW"},
        {SensorSection::power, 0.9996, "1000 mW"},
        {SensorSection::fans, 2400, "2400 RPM"},
        {SensorSection::frequency, 3.228, "3.23 GHz"},
        {SensorSection::temperature, std::nullopt, "\u2014"},
        {SensorSection::temperature, std::numeric_limits<double>::infinity(), "\u2014"},
    };
    for (const auto& c : cases) EXPECT_EQ(row(c.section, c.value).formattedValue(), c.text);
    // The setlocale call above returns null when the German locale is not installed. Nothing was
    // changed then, and the cases have simply run under the locale already in force. Otherwise the
    // numeric locale goes back to "C", so that later tests do not inherit the comma.
    if (previous) std::setlocale(LC_NUMERIC, "C");
}

TEST(SensorMeasurementText, SpokenDescriptionSpellsUnitsAndCoverage) {
    auto hottest = row(SensorSection::temperature, 45, "Hottest Temperature");
    hottest.coverage = SensorCoverage{3, 4};
    EXPECT_EQ(hottest.spokenDescription(), "Hottest Temperature, 45.0 degrees Celsius, 3/4 sources readable");
    // Taking the value away must leave the coverage in the sentence, since a listener still needs
    // to know how many sources were readable.
    hottest.value.reset();
    EXPECT_EQ(hottest.spokenDescription(), "Hottest Temperature, unavailable, 3/4 sources readable");
    EXPECT_EQ(row(SensorSection::power, 0.25, "CPU").spokenDescription(), "CPU, 250 milliwatts");
    EXPECT_EQ(row(SensorSection::power, 2, "CPU").spokenDescription(), "CPU, 2.0 watts");
    EXPECT_EQ(row(SensorSection::frequency, 1.2, "GPU").spokenDescription(), "GPU, 1.20 gigahertz");
    EXPECT_EQ(row(SensorSection::fans, 1200, "Fan").spokenDescription(), "Fan, 1200 revolutions per minute");
}

// The text has the fewest digits that read back as the same double, with ".0" added to whole
// numbers. Small and large values use an exponent: 0.0001 is still written out while 0.00001 is
// not. The sum 0.1 + 0.2 needs seventeen digits because it is not the double nearest to 0.3.
TEST(SensorMeasurementText, ShortestDecimals) {
    EXPECT_EQ(shortestDecimalText(45), "45.0");
    EXPECT_EQ(shortestDecimalText(46.75), "46.75");
    EXPECT_EQ(shortestDecimalText(2400), "2400.0");
    EXPECT_EQ(shortestDecimalText(0.00001), "1e-05");
    EXPECT_EQ(shortestDecimalText(0.0001), "0.0001");
    EXPECT_EQ(shortestDecimalText(1e16), "1e+16");
    EXPECT_EQ(shortestDecimalText(0.1 + 0.2), "0.30000000000000004");
}

TEST(SensorMeasurementSanitizing, OnlyImpossibleValuesGo) {
    struct Case {
        SensorSection section;
        double value;
        bool kept;
    };
    // The temperature range includes 0 and excludes 150. Power has no such upper limit at 150, but
    // negative, infinite and NaN values are refused.
    const Case cases[] = {{SensorSection::temperature, 150, false}, {SensorSection::temperature, 149.9, true},
                          {SensorSection::power, 150, true},        {SensorSection::frequency, -1, false},
                          {SensorSection::fans, -1, false},         {SensorSection::power, INFINITY, false},
                          {SensorSection::temperature, NAN, false}, {SensorSection::temperature, 0, true}};
    for (const auto& c : cases) {
        auto m = row(c.section, c.value);
        m.coverage = SensorCoverage{1, 2};
        auto sanitized = SensorMeasurement::sanitizedTemperature(m);
        EXPECT_EQ(sanitized.value.has_value(), c.kept) << c.value;
        // Putting the original value back makes the comparison below cover just the remaining
        // fields.
        sanitized.value = m.value;
        // NaN is unequal to itself, so with that value restored the two rows could not compare
        // equal even if nothing else had changed.
        if (!std::isnan(c.value)) {
            EXPECT_EQ(sanitized, m) << "other fields unchanged";
        }
    }
}

TEST(SensorMeasurementHistoryKey, SortedSourcesAndExplanation) {
    auto m = row(SensorSection::power, 1);
    // The key is the section title, the explanation and the sorted sources, parted by \x1E, with
    // \x1F between sources. The literals are split because a hex escape takes in each hex digit
    // that follows it: in one piece, \x1E followed by "Explained" would read the E as part of the
    // escape.
    EXPECT_EQ(m.historyDefinitionKey(), "Power\x1E" "Explained.\x1E" "a\x1F" "b");
    auto reordered = m;
    reordered.sourceIDs = {"a", "b"};
    EXPECT_EQ(reordered.historyDefinitionKey(), m.historyDefinitionKey());
    auto explained = m;
    explained.explanation = "Other.";
    EXPECT_NE(explained.historyDefinitionKey(), m.historyDefinitionKey());
    // Without sources the second separator still ends the key, so the number of parts stays the
    // same.
    m.sourceIDs.clear();
    EXPECT_EQ(m.historyDefinitionKey(), "Power\x1E" "Explained.\x1E");
    // Titles are matched with their exact case, so "fans" finds no section.
    EXPECT_EQ(sensorSectionFromTitle("Fans"), SensorSection::fans);
    EXPECT_EQ(sensorSectionFromTitle("fans"), std::nullopt);
    EXPECT_EQ(sensorComponentFromName("Memory Proximity Temperature"), SensorComponent::memory);
}

// The category is cpu for each sensor while the component is optional. This lets the catalog tests
// show that component summaries go by component: a sensor without one stays out of the CPU
// summary.
TemperatureSensorReading sensor(std::string id, std::optional<double> celsius,
                                std::optional<SensorComponent> component = std::nullopt) {
    return {id, "Name " + id, TemperatureSensorCategory::cpu, celsius, component, std::nullopt};
}

TEST(SensorCatalog, RowsSummariesAndFansInOrder) {
    TemperatureSensorSnapshot snapshot;
    snapshot.sensors = {sensor("t2", 60, SensorComponent::cpu), sensor("t1", std::nullopt, SensorComponent::cpu),
                        sensor("t3", 40)};
    // A source name replaces the sensor's own name in its row, appears in the explanation and
    // marks the row as raw.
    snapshot.sensors[2].sourceName = "PMU tdie";
    snapshot.fans = {{"smc:F0", "Left", 2000, 1200, 6000}, {"smc:F1", "Right", 2500, 1200, 6000},
                     {"smc:F2", "Back", std::nullopt, std::nullopt, std::nullopt}};
    SensorMeasurement power;
    power.id = "power:CPU Energy";
    power.section = SensorSection::power;
    power.value = 200;
    power.capturedAt = 77;
    SensorMeasurement hotDrive = power;
    hotDrive.id = "disk-temperature:x";
    hotDrive.section = SensorSection::temperature;
    // The drive row is one degree past the highest excluded limit and must lose its value, while
    // the power row keeps its 200.
    hotDrive.value = 151;
    snapshot.additionalMeasurements = {power, hotDrive};
    snapshot.capture = FanControlSampleCapture{1, 1000};

    // The second argument is a fallback stamp, used when the snapshot has no capture. Here the
    // capture's 1000 wins over 99999.
    const auto rows = SensorMeasurement::catalog(snapshot, 99999);
    std::vector<std::string> ids;
    for (const auto& r : rows) ids.push_back(r.id);
    // Sensors keep the snapshot's order, followed by the temperature summaries, the fan summary,
    // the fans and finally the additional rows.
    EXPECT_EQ(ids, (std::vector<std::string>{"t2", "t1", "t3", "summary:temperature:hottest", "summary:temperature:cpu",
                                             "summary:fans", "smc:F0", "smc:F1", "smc:F2", "power:CPU Energy",
                                             "disk-temperature:x"}));
    const auto* cpu = findMeasurement(rows, "summary:temperature:cpu");
    EXPECT_EQ(cpu->value, 60);
    // Two sensors have the cpu component, and t2 is the readable one, so coverage is 1/2 and the
    // value is its 60. The hottest summary also counts t3, which gives 2/3.
    EXPECT_EQ(cpu->coverage, (SensorCoverage{1, 2}));
    // The sources are sorted by id, although the snapshot lists t2 before t1.
    EXPECT_EQ(cpu->sourceIDs, (std::vector<std::string>{"t1", "t2"}));
    EXPECT_EQ(cpu->explanation,
              "Highest current readable value from the verified CPU Temperature sources. Unavailable members reduce "
              "coverage.");
    EXPECT_EQ(findMeasurement(rows, "summary:temperature:hottest")->coverage, (SensorCoverage{2, 3}));
    const auto* named = findMeasurement(rows, "t3");
    EXPECT_EQ(named->name, "PMU tdie");
    EXPECT_EQ(named->explanation, "Hardware source: PMU tdie");
    EXPECT_TRUE(named->isRaw);
    const auto* fans = findMeasurement(rows, "summary:fans");
    // The fan summary shows the fastest readable fan, 2500 out of 2000 and 2500. The third fan has
    // no speed and just lowers the coverage to 2/3.
    EXPECT_EQ(fans->value, 2500);
    EXPECT_EQ(fans->coverage, (SensorCoverage{2, 3}));
    EXPECT_FALSE(findMeasurement(rows, "smc:F2")->value);
    EXPECT_EQ(rows[0].capturedAt, 1000) << "built rows carry the capture stamp";
    EXPECT_EQ(findMeasurement(rows, "power:CPU Energy")->value, 200);
    // Additional rows keep their own capture time and do not take over the snapshot's 1000.
    EXPECT_EQ(findMeasurement(rows, "power:CPU Energy")->capturedAt, 77);
    EXPECT_FALSE(findMeasurement(rows, "disk-temperature:x")->value);

    snapshot.capture.reset();
    EXPECT_EQ(SensorMeasurement::catalog(snapshot, 99999)[0].capturedAt, 99999);
}

TEST(SensorCatalog, FansOnlyAndUnreadableSummaries) {
    TemperatureSensorSnapshot fansOnly;
    fansOnly.fans = {{"smc:F0", "Fan", 1000, std::nullopt, std::nullopt}};
    // Without sensors there are no temperature summaries, so the fan summary opens the list ahead
    // of the fan itself.
    EXPECT_EQ(SensorMeasurement::catalog(fansOnly, 0).front().id, "summary:fans");

    TemperatureSensorSnapshot unreadable;
    unreadable.sensors = {sensor("a", std::nullopt, SensorComponent::gpu), sensor("b", std::nullopt)};
    const auto rows = SensorMeasurement::catalog(unreadable, 0);
    // One member is enough for a component summary to exist, even when it cannot be read. With no
    // cpu member there is no CPU row, not an empty one.
    const auto* gpu = findMeasurement(rows, "summary:temperature:gpu");
    ASSERT_NE(gpu, nullptr);
    EXPECT_FALSE(gpu->value);
    EXPECT_EQ(gpu->coverage, (SensorCoverage{0, 1}));
    EXPECT_EQ(findMeasurement(rows, "summary:temperature:cpu"), nullptr);
}

}  // namespace
}  // namespace pelorix

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelorix {

// The sections of the measurement catalog, in display order. Their titles are part of the
// history definition key.
enum class SensorSection { temperature, power, fans, frequency };

inline constexpr SensorSection allSensorSections[] = {SensorSection::temperature, SensorSection::power,
                                                      SensorSection::fans, SensorSection::frequency};

std::string_view sensorSectionTitle(SensorSection section);  // "Temperature", "Power", "Fans", "Frequency"
std::optional<SensorSection> sensorSectionFromTitle(std::string_view title);
// The unit of a section's values: "°C", "W", "RPM", "GHz".
std::string_view sensorSectionUnit(SensorSection section);

// The component a raw temperature is verified to measure; its name is the name of the
// component's summary row.
enum class SensorComponent { cpu, gpu, memory };

std::string_view sensorComponentName(SensorComponent component);
std::optional<SensorComponent> sensorComponentFromName(std::string_view name);

struct SensorCoverage {
    std::int64_t readable = 0;
    std::int64_t expected = 0;

    // "3/4 sources readable".
    std::string readableSourcesText() const { return readableSourcesText(readable, expected); }
    static std::string readableSourcesText(std::int64_t readable, std::int64_t expected);
    // Some but not all members were readable.
    bool isPartial() const { return readable > 0 && readable < expected; }

    friend bool operator==(const SensorCoverage&, const SensorCoverage&) = default;
};

class TemperatureSensorSnapshot;
struct TemperatureSensorReading;

// One number the sensors module shows: a temperature, a summary, a fan speed, a clock, a power
// draw or a drive temperature. Values are in the section's unit; an absent value is unavailable.
struct SensorMeasurement {
    std::string id;
    std::string name;
    SensorSection section = SensorSection::temperature;
    std::optional<double> value;
    std::vector<std::string> sourceIDs;
    std::string explanation;
    std::int64_t capturedAt = 0;  // milliseconds of the continuous clock
    std::optional<std::int64_t> intervalMilliseconds;
    std::optional<SensorCoverage> coverage;
    bool isSummary = false;
    bool isRaw = false;
    bool canSelectInMenuBar = false;

    // Values compare as numbers: absent equals absent and NaN equals nothing.
    friend bool operator==(const SensorMeasurement&, const SensorMeasurement&) = default;

    // The measurement with a value that cannot be shown (not finite, negative, or a temperature
    // of 150 °C or more) removed; nothing else changes.
    static SensorMeasurement sanitizedTemperature(SensorMeasurement measurement);

    // "45.0 °C", "1.5 W", "250 mW", "2400 RPM", "3.23 GHz", or "—" without a value.
    std::string formattedValue() const;
    // "Hottest Temperature, 45.0 degrees Celsius, 3/4 sources readable".
    std::string spokenDescription() const;
    // Section title, explanation and sorted sources joined by record and unit separators:
    // two rows whose keys differ measure different things.
    std::string historyDefinitionKey() const;

    // The measurement as it reads once it can no longer be trusted: no value, captured now, no
    // interval, no readable member.
    SensorMeasurement madeUnavailable(std::int64_t now) const;

    // The ordered catalog of a valid snapshot: raw temperatures, the temperature summaries, the
    // fan summary and fans, then the snapshot's hardware measurements.
    static std::vector<SensorMeasurement> catalog(const TemperatureSensorSnapshot& snapshot, std::int64_t now);
    static void appendTemperatureSummary(const std::string& id, const std::string& name,
                                         const std::vector<const TemperatureSensorReading*>& members,
                                         const std::string& explanation, std::vector<SensorMeasurement>& into,
                                         std::int64_t capturedAt);
};

// Identifiers every producer and consumer share.
namespace sensor_ids {
inline constexpr std::string_view summaryPrefix = "summary:";
inline constexpr std::string_view temperatureSummaryPrefix = "summary:temperature:";
inline constexpr std::string_view hottestTemperature = "summary:temperature:hottest";
inline constexpr std::string_view cpuTemperature = "summary:temperature:cpu";
inline constexpr std::string_view gpuTemperature = "summary:temperature:gpu";
inline constexpr std::string_view memoryTemperature = "summary:temperature:memory";
inline constexpr std::string_view fans = "summary:fans";
inline constexpr std::string_view diskTemperaturePrefix = "disk-temperature:";
}  // namespace sensor_ids

// The first row with the identifier; none when the list has none.
const SensorMeasurement* findMeasurement(const std::vector<SensorMeasurement>& measurements, std::string_view id);

}  // namespace pelorix

/*
 * Checks temperature snapshots and picks single readings from them, and supplies the titles and
 * short tags of the sensor categories. Validity covers sensors and fans, while additional
 * measurements only count towards the snapshot not being empty. A reading is found either by
 * identifier or, without one, by the highest temperature. A state uses the validity check to
 * replace a malformed known snapshot with the unavailable state.
 */
#include "Pelorix/sensors/TemperatureSensorSnapshot.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

namespace pelorix {

namespace {

// Empty text counts as blank, since all_of holds for an empty range. The unsigned char parameter
// matters because isspace is undefined for negative values, which bytes of UTF-8 text can have as
// plain char.
bool isBlank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

TemperatureSensorCategory summaryCategory(std::string_view id) {
    if (id == sensor_ids::cpuTemperature) return TemperatureSensorCategory::cpu;
    if (id == sensor_ids::gpuTemperature) return TemperatureSensorCategory::gpu;
    if (id == sensor_ids::memoryTemperature) return TemperatureSensorCategory::soc;
    return TemperatureSensorCategory::system;
}

}  // namespace

std::optional<TemperatureSensorCategory> temperatureSensorCategoryFromRawValue(std::int64_t rawValue) {
    // The bounds keep the cast to the six values 0 to 5: both -1 and 6 give none. They have to
    // follow any change to the range of categories.
    if (rawValue < 0 || rawValue > 5) return std::nullopt;
    return static_cast<TemperatureSensorCategory>(rawValue);
}

std::string_view temperatureSensorCategoryTitle(TemperatureSensorCategory category) {
    switch (category) {
        case TemperatureSensorCategory::cpu: return "CPU";
        case TemperatureSensorCategory::gpu: return "GPU";
        case TemperatureSensorCategory::soc: return "SoC";
        case TemperatureSensorCategory::storage: return "Storage";
        case TemperatureSensorCategory::battery: return "Battery";
        case TemperatureSensorCategory::system: return "System";
    }
    return "System";
}

std::string_view temperatureSensorCategoryTag(TemperatureSensorCategory category) {
    switch (category) {
        case TemperatureSensorCategory::cpu: return "CPU";
        case TemperatureSensorCategory::gpu: return "GPU";
        case TemperatureSensorCategory::soc: return "SoC";
        case TemperatureSensorCategory::storage: return "STO";
        case TemperatureSensorCategory::battery: return "BAT";
        case TemperatureSensorCategory::system: return "SYS";
    }
    return "SYS";
}

bool TemperatureSensorSnapshot::isValid() const {
    if (sensors.empty() && fans.empty() && additionalMeasurements.empty()) return false;
    std::set<std::string_view> sensorIDs;
    for (const auto& sensor : sensors) {
        // insert reports false for an identifier already present, so one duplicate rejects the
        // whole snapshot. The set holds views into the sensors' strings, which outlive it here.
        if (!sensorIDs.insert(sensor.id).second) return false;
        if (isBlank(sensor.id) || isBlank(sensor.name)) return false;
        // An absent temperature is valid. A present one must be finite, from 0 up to but not
        // including 150, so 149.9 passes and 150 fails.
        if (sensor.celsius && !(std::isfinite(*sensor.celsius) && *sensor.celsius >= 0 && *sensor.celsius < 150)) {
            return false;
        }
    }
    std::set<std::string_view> fanIDs;
    for (const auto& fan : fans) {
        if (!fanIDs.insert(fan.id).second || !fan.isValid()) return false;
    }
    return true;
}

std::optional<TemperatureSensorReading> TemperatureSensorSnapshot::reading(
    const std::optional<std::string>& sensorID) const {
    if (!sensorID) {
        const TemperatureSensorReading* hottest = nullptr;
        for (const auto& sensor : sensors) {
            if (!sensor.celsius) continue;
            // Equal temperatures go to the smaller identifier, so the choice doesn't depend on the
            // order of the sensors: with "a" and "b" both at 60, "a" wins.
            if (!hottest || *sensor.celsius > *hottest->celsius ||
                (*sensor.celsius == *hottest->celsius && sensor.id < hottest->id)) {
                hottest = &sensor;
            }
        }
        if (!hottest) return std::nullopt;
        return *hottest;
    }
    const std::string& id = *sensorID;
    // Summaries are not stored in the snapshot, so the catalog is built to find them. One the
    // catalog lacks falls through to the searches below.
    if (id.starts_with(sensor_ids::temperatureSummaryPrefix)) {
        const auto rows = SensorMeasurement::catalog(*this, 0);
        if (const auto* row = findMeasurement(rows, id)) {
            return TemperatureSensorReading{id, row->name, summaryCategory(id), row->value, std::nullopt, std::nullopt};
        }
    }
    // Searched before the sensors, so an identifier present in both lists resolves to the
    // additional measurement. Matches are reported under the storage category.
    for (const auto& measurement : additionalMeasurements) {
        if (measurement.id == id && measurement.section == SensorSection::temperature) {
            return TemperatureSensorReading{id,           measurement.name, TemperatureSensorCategory::storage,
                                            measurement.value, std::nullopt,     std::nullopt};
        }
    }
    for (const auto& sensor : sensors) {
        if (sensor.id == id) return sensor;
    }
    return std::nullopt;
}

std::optional<TemperatureSensorSnapshot> SensorsState::measurement() const {
    if (const auto* valid = validSnapshot()) return *valid;
    return std::nullopt;
}

SensorsState SensorsState::validated() const {
    // Only a known state can fail here; the other kinds have no snapshot to check and are returned
    // unchanged.
    if (kind_ == Kind::known && !snapshot_.isValid()) return unavailable();
    return *this;
}

}  // namespace pelorix

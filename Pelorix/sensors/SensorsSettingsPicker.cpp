/*
 * Builds the menu-bar sensor choices from the measurement catalog and the sensors of the current
 * state. The fixed choices come first, then the selectable catalog rows, then the snapshot's
 * sensors under their category titles. A stored selection found in neither source is added last,
 * so the picker can still show it.
 */
#include "Pelorix/sensors/SensorsSettingsPicker.h"

#include <algorithm>

namespace pelorix {

std::vector<TemperatureSensorReading> SensorsSettingsPicker::snapshotSensors(const SensorsState& state) {
    const auto* snapshot = state.validSnapshot();
    return snapshot ? snapshot->sensors : std::vector<TemperatureSensorReading>{};
}

std::vector<SensorsSettingsPicker::Group> SensorsSettingsPicker::sensorGroups(const SensorsState& state) {
    const auto sensors = snapshotSensors(state);
    std::vector<Group> groups;
    // Walking the categories instead of the sensors gives groups in category order while sensors
    // keep their snapshot order within each. Categories without a sensor produce no group.
    for (auto category : allTemperatureSensorCategories) {
        Group group{category, {}};
        for (const auto& sensor : sensors) {
            if (sensor.category == category) group.sensors.push_back(sensor);
        }
        if (!group.sensors.empty()) groups.push_back(std::move(group));
    }
    return groups;
}

std::vector<SensorMeasurement> SensorsSettingsPicker::pickerMeasurements(
    const std::vector<SensorMeasurement>& measurements) {
    std::vector<SensorMeasurement> rows;
    for (const auto& row : measurements) {
        if (row.section != SensorSection::temperature || row.isRaw || !row.canSelectInMenuBar) continue;
        // These three summaries already have fixed items, so passing them through would list them
        // twice.
        if (row.id == sensor_ids::hottestTemperature || row.id == sensor_ids::cpuTemperature ||
            row.id == sensor_ids::gpuTemperature) {
            continue;
        }
        rows.push_back(row);
    }
    return rows;
}

std::optional<std::string> SensorsSettingsPicker::unavailableSelectionID(
    const std::optional<std::string>& selection, const std::vector<SensorMeasurement>& measurements,
    const SensorsState& state) {
    if (!selection) return std::nullopt;
    // The CPU and GPU choices have fixed items even when no such row exists, so they never count
    // as unavailable.
    if (*selection == sensor_ids::cpuTemperature || *selection == sensor_ids::gpuTemperature) return std::nullopt;
    if (findMeasurement(measurements, *selection)) return std::nullopt;
    const auto sensors = snapshotSensors(state);
    if (std::any_of(sensors.begin(), sensors.end(), [&](const auto& s) { return s.id == *selection; })) {
        return std::nullopt;
    }
    return selection;
}

std::vector<SensorsSettingsPicker::Item> SensorsSettingsPicker::items(
    const std::optional<std::string>& selection, const std::vector<SensorMeasurement>& measurements,
    const SensorsState& state) {
    // The hottest choice carries no tag, matching an absent selection, while the other two store
    // their identifiers.
    std::vector<Item> items{{"Hottest Temperature", std::nullopt, std::nullopt},
                            {"CPU Temperature", std::string(sensor_ids::cpuTemperature), std::nullopt},
                            {"GPU Temperature", std::string(sensor_ids::gpuTemperature), std::nullopt}};
    for (const auto& row : pickerMeasurements(measurements)) items.push_back({row.name, row.id, std::nullopt});
    for (const auto& group : sensorGroups(state)) {
        const std::string title(temperatureSensorCategoryTitle(group.category));
        for (const auto& sensor : group.sensors) items.push_back({sensor.name, sensor.id, title});
    }
    // For a stored "x" that neither source contains, this item carries the tag "x", so the
    // selection is kept instead of matching nothing.
    if (auto unavailable = unavailableSelectionID(selection, measurements, state)) {
        items.push_back({"Selected Sensor (Currently Unavailable)", unavailable, std::nullopt});
    }
    return items;
}

}  // namespace pelorix

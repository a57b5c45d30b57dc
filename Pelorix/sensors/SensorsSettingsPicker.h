#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Pelorix/sensors/TemperatureSensorSnapshot.h"
#include "Pelorix/vocabulary/ModulePlacement.h"

namespace pelorix {

// The items of the settings page's "Menu Bar Sensor" picker.
struct SensorsSettingsPicker {
    struct Group {
        TemperatureSensorCategory category;
        std::vector<TemperatureSensorReading> sensors;
        friend bool operator==(const Group&, const Group&) = default;
    };
    struct Item {
        std::string text;
        std::optional<std::string> tag;    // what choosing it stores; none: the hottest
        std::optional<std::string> group;  // the category title of a raw sensor's section
        friend bool operator==(const Item&, const Item&) = default;
    };

    // The raw sensors of a known, valid state; none otherwise.
    static std::vector<TemperatureSensorReading> snapshotSensors(const SensorsState& state);
    static std::vector<Group> sensorGroups(const SensorsState& state);
    // The selectable temperature rows beyond the three fixed items.
    static std::vector<SensorMeasurement> pickerMeasurements(const std::vector<SensorMeasurement>& measurements);
    // The stored selection when no other item carries it.
    static std::optional<std::string> unavailableSelectionID(const std::optional<std::string>& selection,
                                                             const std::vector<SensorMeasurement>& measurements,
                                                             const SensorsState& state);
    static std::vector<Item> items(const std::optional<std::string>& selection,
                                   const std::vector<SensorMeasurement>& measurements, const SensorsState& state);
    static bool isEnabled(ModulePlacement placement) { return placement != ModulePlacement::hidden; }
};

}  // namespace pelorix

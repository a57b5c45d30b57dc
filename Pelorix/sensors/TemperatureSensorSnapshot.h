#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Pelorix/fan-control/ObservedFan.h"
#include "Pelorix/sensors/SensorMeasurement.h"

namespace pelorix {

// Where a raw temperature sensor sits; fan-control records store the number.
enum class TemperatureSensorCategory { cpu = 0, gpu = 1, soc = 2, storage = 3, battery = 4, system = 5 };

inline constexpr TemperatureSensorCategory allTemperatureSensorCategories[] = {
    TemperatureSensorCategory::cpu,     TemperatureSensorCategory::gpu,     TemperatureSensorCategory::soc,
    TemperatureSensorCategory::storage, TemperatureSensorCategory::battery, TemperatureSensorCategory::system};

std::optional<TemperatureSensorCategory> temperatureSensorCategoryFromRawValue(std::int64_t rawValue);
std::string_view temperatureSensorCategoryTitle(TemperatureSensorCategory category);  // "CPU" … "System"
std::string_view temperatureSensorCategoryTag(TemperatureSensorCategory category);    // "CPU" … "SYS"

struct TemperatureSensorReading {
    std::string id;
    std::string name;
    TemperatureSensorCategory category = TemperatureSensorCategory::system;
    std::optional<double> celsius;
    std::optional<SensorComponent> component;
    std::optional<std::string> sourceName;

    friend bool operator==(const TemperatureSensorReading&, const TemperatureSensorReading&) = default;
};

// The sensors module's fans are the ones fan control drives: one type for both.
using Fan = ObservedFan;

// The capture stamp fan curves use to refuse stale or repeated input.
struct FanControlSampleCapture {
    std::int64_t sequence = 0;
    std::int64_t milliseconds = 0;

    friend bool operator==(const FanControlSampleCapture&, const FanControlSampleCapture&) = default;
};

class TemperatureSensorSnapshot {
public:
    std::vector<TemperatureSensorReading> sensors;
    std::vector<Fan> fans;
    std::vector<SensorMeasurement> additionalMeasurements;
    std::optional<FanControlSampleCapture> capture;

    friend bool operator==(const TemperatureSensorSnapshot&, const TemperatureSensorSnapshot&) = default;

    // Something to show, unique identifiers, sensible names and temperatures, valid fans.
    bool isValid() const;

    // The reading the menu bar shows for a choice (none: the hottest readable sensor).
    std::optional<TemperatureSensorReading> reading(const std::optional<std::string>& sensorID) const;
};

// The published state of the sensors module.
class SensorsState {
public:
    enum class Kind { known, collecting, unsupported, unavailable };
    using Measurement = TemperatureSensorSnapshot;

    static SensorsState known(TemperatureSensorSnapshot snapshot) { return SensorsState(Kind::known, std::move(snapshot)); }
    static SensorsState collecting() { return SensorsState(Kind::collecting, {}); }
    static SensorsState unsupported() { return SensorsState(Kind::unsupported, {}); }
    static SensorsState unavailable() { return SensorsState(Kind::unavailable, {}); }

    Kind kind() const { return kind_; }
    // The snapshot of a known state; none otherwise.
    const TemperatureSensorSnapshot* snapshot() const { return kind_ == Kind::known ? &snapshot_ : nullptr; }
    // The snapshot of a known state that passes validation.
    const TemperatureSensorSnapshot* validSnapshot() const {
        return kind_ == Kind::known && snapshot_.isValid() ? &snapshot_ : nullptr;
    }

    std::optional<TemperatureSensorSnapshot> measurement() const;
    bool isHardwareMissing() const { return kind_ == Kind::unsupported; }
    // A known state with an invalid snapshot becomes unavailable.
    SensorsState validated() const;

    friend bool operator==(const SensorsState&, const SensorsState&) = default;

private:
    SensorsState(Kind kind, TemperatureSensorSnapshot snapshot) : kind_(kind), snapshot_(std::move(snapshot)) {}

    Kind kind_;
    TemperatureSensorSnapshot snapshot_;
};

}  // namespace pelorix

#pragma once

#include "Pelorix/sensors/TemperatureSensorSnapshot.h"

namespace pelorix {

// A small machine: a package reading 60 °C, a core without a value, a drive bay, one fan with its
// limits and a performance-core clock, captured at the given time.
inline TemperatureSensorSnapshot packageCoreAndDriveMachine(std::int64_t capture) {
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

}  // namespace pelorix

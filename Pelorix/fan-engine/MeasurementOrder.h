#pragma once

#include <vector>

#include "Pelorix/sensors/SensorMeasurement.h"

namespace pelorix {

// The popover's order of measurements: by section (temperature, power, fans, frequency), then by
// name as people read it (digits by value, so "Core 2" before "Core 10"), then by identifier.
bool measurementComesBefore(const SensorMeasurement& a, const SensorMeasurement& b);

// Sorts stably in that order.
void sortMeasurements(std::vector<SensorMeasurement>& measurements);

}  // namespace pelorix

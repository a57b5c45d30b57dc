#pragma once

#include <string>

namespace pelorix::platform {

// The system's thermal state, from the kernel's thermal zones and their trip points.
enum class ThermalState { nominal, serious, critical };

// A zone at or above a "passive" trip point is serious; at or above a "hot" or "critical" one,
// critical. The worst zone counts. No zones, or none readable, is nominal. root lets tests use a
// fixture tree; the files are small sysfs reads.
ThermalState readThermalState(const std::string& root = "/");

// Serious or critical: fan control stops what it drives.
inline bool isThermalPressure(ThermalState state) {
    return state != ThermalState::nominal;
}

}  // namespace pelorix::platform

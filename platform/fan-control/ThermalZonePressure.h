#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Clock.h"

namespace pelorix::platform {

// The system's thermal state, from the kernel's thermal zones and their trip points.
enum class ThermalState { nominal, serious, critical };

// A zone at or above a "passive" trip point is serious; at or above a "hot" or "critical" one,
// critical. The worst zone counts. No zones, or none readable, is nominal. root lets tests use a
// fixture tree; the files are small sysfs reads.
ThermalState readThermalState(const std::string& root = "/");

// The same reading, taken every few seconds at little cost: which zones exist changes only when
// a driver loads or unloads, so the zone list is kept and listed again at most every 30 seconds.
// A zone that left reads as no zone at once (its temperature is unreadable). Any thread; reads
// are serialised.
class KeptThermalZones {
public:
    explicit KeptThermalZones(std::string root = "/", const Clock& clock = SystemClock::shared());
    ~KeptThermalZones();

    ThermalState read();

private:
    std::string root_;
    std::mutex lock_;
    std::unique_ptr<class TopologyRecheck> recheck_;
    std::vector<std::filesystem::path> zones_;
};

// Serious or critical: fan control stops what it drives.
inline bool isThermalPressure(ThermalState state) {
    return state != ThermalState::nominal;
}

}  // namespace pelorix::platform

/*
 * Judges thermal pressure by comparing each zone's temperature with its trip points in sysfs. A
 * reading flows from the zone list through zoneState to worstOf, which keeps the worst result. The
 * free function lists the zones on every call, while KeptThermalZones keeps its list between calls
 * and shares the same evaluation.
 */
#include "platform/fan-control/ThermalZonePressure.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/readers/TopologyRecheck.h"

namespace pelorix::platform {

namespace {

namespace fs = std::filesystem;

std::optional<std::string> firstLine(const fs::path& path) {
    std::ifstream file(path);
    std::string line;
    if (!file || !std::getline(file, line)) return std::nullopt;
    return line;
}

// Millidegrees Celsius as the kernel writes them.
std::optional<long long> millidegrees(const fs::path& path) {
    const auto text = firstLine(path);
    if (!text) return std::nullopt;
    long long value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    // Parsing stops at the first character that is not part of the number; text without a leading
    // number, or one out of range, gives no value.
    if (error != std::errc{} || end == text->data()) return std::nullopt;
    return value;
}

ThermalState zoneState(const fs::path& zone) {
    const auto temperature = millidegrees(zone / "temp");
    if (!temperature) return ThermalState::nominal;
    ThermalState state = ThermalState::nominal;
    // Trip points are read in number order, and the first missing type file ends the search. At
    // 85000 with passive at 80000 and critical at 95000 the zone is serious; at 96000 it is
    // critical. A serious match does not end the loop, because a later trip point may be critical.
    for (int trip = 0; trip < 64; ++trip) {
        const std::string prefix = "trip_point_" + std::to_string(trip);
        const auto type = firstLine(zone / (prefix + "_type"));
        if (!type) break;
        const auto limit = millidegrees(zone / (prefix + "_temp"));
        // A trip point at 0 or below is unset on many drivers.
        if (!limit || *limit <= 0 || *temperature < *limit) continue;
        if (*type == "hot" || *type == "critical") return ThermalState::critical;
        if (*type == "passive") state = ThermalState::serious;
    }
    return state;
}

std::vector<fs::path> listZones(const std::string& root) {
    std::vector<fs::path> zones;
    std::error_code error;
    // With an error code passed, a folder that cannot be opened gives an empty loop instead of an
    // exception.
    for (const auto& entry : fs::directory_iterator(fs::path(root) / "sys/class/thermal", error)) {
        if (entry.path().filename().string().starts_with("thermal_zone")) zones.push_back(entry.path());
    }
    return zones;
}

ThermalState worstOf(const std::vector<fs::path>& zones) {
    ThermalState worst = ThermalState::nominal;
    for (const auto& zone : zones) {
        const ThermalState state = zoneState(zone);
        if (state == ThermalState::critical) return state;
        if (state == ThermalState::serious) worst = state;
    }
    return worst;
}

}  // namespace

ThermalState readThermalState(const std::string& root) { return worstOf(listZones(root)); }

KeptThermalZones::KeptThermalZones(std::string root, const Clock& clock)
    : root_(std::move(root)), recheck_(std::make_unique<TopologyRecheck>(clock)) {}

// Defined here because destroying recheck_ needs the complete TopologyRecheck, which the header
// only declares.
KeptThermalZones::~KeptThermalZones() = default;

ThermalState KeptThermalZones::read() {
    std::lock_guard guard(lock_);
    if (recheck_->isDue()) zones_ = listZones(root_);
    return worstOf(zones_);
}

}  // namespace pelorix::platform

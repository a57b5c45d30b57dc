/*
 * Turns one scan of chips, thermal zones and fans into a temperature snapshot, and turns scanned
 * drives into the devices the drive temperature reader works on. tryReadSnapshot runs the injected
 * scan, answers an empty one with an unsupported error, and otherwise hands it to snapshotOf and
 * stamps the result with a sequence number and a time. readSnapshot takes the same path but throws
 * the error. Sensors are sorted into categories by chip name or zone type, and an unknown name
 * still gives a sensor, under the system category. The reads do not take lock_ themselves.
 */
#include "Pelorix/sensors/HwmonTemperatureSource.h"

#include <algorithm>
#include <map>
#include <set>
#include <string_view>
#include <utility>

namespace pelorix {

namespace {

using platform::HwmonFanChannel;
using platform::HwmonTemperatureChannel;

// Keeps fan identifiers within smc:F0 to smc:F9; fans beyond the tenth in the scan are dropped.
constexpr std::size_t maximumFans = 10;

bool isOneOf(std::string_view name, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Drive chips belong to the drive temperature reader, which names them by the drive.
bool isDriveChip(std::string_view chip) { return isOneOf(chip, {"nvme", "drivetemp"}); }

// Names must match exactly apart from the pch_, soc and BAT prefixes, and case counts. A chip
// named "pch_skylake" lands in soc, while "acpitz" matches nothing and falls through to system.
TemperatureSensorCategory chipCategory(std::string_view chip) {
    if (isOneOf(chip, {"coretemp", "k10temp", "k8temp", "zenpower", "cpu_thermal", "via_cpu_temp"})) {
        return TemperatureSensorCategory::cpu;
    }
    if (isOneOf(chip, {"amdgpu", "radeon", "nouveau", "i915", "xe"})) return TemperatureSensorCategory::gpu;
    if (chip.starts_with("pch_") || chip.starts_with("soc") || isOneOf(chip, {"jc42", "spd5118"})) {
        return TemperatureSensorCategory::soc;
    }
    if (chip.starts_with("BAT") || chip == "battery") return TemperatureSensorCategory::battery;
    return TemperatureSensorCategory::system;
}

// The order of the tests decides mixed names: "soc-cpu" is cpu because the search for "cpu" comes
// before the soc prefix. "x86_pkg_temp" needs its own test since it does not contain "cpu".
TemperatureSensorCategory zoneCategory(std::string_view type) {
    if (type == "x86_pkg_temp" || type.find("cpu") != std::string_view::npos) return TemperatureSensorCategory::cpu;
    if (type.find("gpu") != std::string_view::npos) return TemperatureSensorCategory::gpu;
    if (type.starts_with("pch_") || type.starts_with("soc")) return TemperatureSensorCategory::soc;
    if (type.find("battery") != std::string_view::npos) return TemperatureSensorCategory::battery;
    return TemperatureSensorCategory::system;
}

// Only channels whose driver documents what they measure count as verified components.
std::optional<SensorComponent> verifiedComponent(const HwmonTemperatureChannel& channel) {
    const std::string_view label = channel.label;
    if (channel.chipName == "coretemp" && (label.starts_with("Package id") || label.starts_with("Core "))) {
        return SensorComponent::cpu;
    }
    if (isOneOf(channel.chipName, {"k10temp", "zenpower"}) &&
        (label == "Tctl" || label == "Tdie" || label.starts_with("Tccd"))) {
        return SensorComponent::cpu;
    }
    if (channel.chipName == "amdgpu" && (label == "edge" || label == "junction")) return SensorComponent::gpu;
    if (channel.chipName == "amdgpu" && label == "mem") return SensorComponent::memory;
    if (isOneOf(channel.chipName, {"jc42", "spd5118"})) return SensorComponent::memory;
    // Without a component the sensor still appears as a raw row and counts towards the hottest
    // temperature, but it joins no component summary.
    return std::nullopt;
}

// The label is left out, so a sensor keeps its identifier when its label differs. Channel 1 of
// k10temp on device D becomes "hwmon:k10temp@D:temp1".
std::string sensorID(const HwmonTemperatureChannel& channel) {
    return "hwmon:" + channel.chipName + "@" + channel.devicePath + ":temp" + std::to_string(channel.channel);
}

std::string sensorName(const HwmonTemperatureChannel& channel) {
    if (!channel.label.empty()) return channel.label;
    return channel.chipName + " temp" + std::to_string(channel.channel);
}

// A fan whose limits contradict each other keeps its speed but loses the limits, so one odd
// chip cannot make the whole snapshot invalid.
Fan fanOf(const HwmonFanChannel& channel, std::size_t index) {
    // The identifier counts from zero and the fallback name from one: index 0 without a label
    // gives smc:F0 and "Fan 1".
    Fan fan{"smc:F" + std::to_string(index),
            channel.label.empty() ? "Fan " + std::to_string(index + 1) : channel.label, channel.rpm,
            channel.minimumRPM, channel.maximumRPM};
    // Equal limits are kept, and so is a limit that stands alone, as there is nothing for it to
    // contradict.
    if (fan.minimumRPM && fan.maximumRPM && *fan.maximumRPM < *fan.minimumRPM) {
        fan.minimumRPM.reset();
        fan.maximumRPM.reset();
    }
    return fan;
}

// Text of nothing but whitespace gives an empty string, which diskTemperatureDevices relies on to
// choose its fallbacks.
std::string trimmedText(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\n\r\f\v");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\n\r\f\v");
    return std::string(text.substr(first, last - first + 1));
}

}  // namespace

TemperatureSensorSnapshot HwmonTemperatureSensorSnapshotReader::snapshotOf(const platform::HwmonSensorScan& scan) {
    TemperatureSensorSnapshot snapshot;
    std::set<std::string> ids;
    for (const auto& channel : scan.temperatures) {
        if (isDriveChip(channel.chipName)) continue;
        std::string id = sensorID(channel);
        // Two chips of one driver without a parent device would share a name; the first keeps it.
        if (!ids.insert(id).second) continue;
        snapshot.sensors.push_back({std::move(id), sensorName(channel), chipCategory(channel.chipName),
                                    channel.celsius, verifiedComponent(channel), std::nullopt});
    }
    std::map<std::string, int> zonesOfType;
    for (const auto& zone : scan.thermalZones) {
        // The post-increment yields how many zones of this type came before, so three acpitz zones
        // become thermal:acpitz, thermal:acpitz:1 and thermal:acpitz:2, in scan order.
        const int repeat = zonesOfType[zone.type]++;
        std::string id = "thermal:" + zone.type + (repeat > 0 ? ":" + std::to_string(repeat) : "");
        // A type that itself ends in ":1" can equal another type's numbered identifier; the
        // earlier zone then keeps it.
        if (!ids.insert(id).second) continue;
        snapshot.sensors.push_back({std::move(id), zone.type, zoneCategory(zone.type), zone.celsius, std::nullopt,
                                    std::nullopt});
    }
    for (std::size_t i = 0; i < scan.fans.size() && i < maximumFans; ++i) snapshot.fans.push_back(fanOf(scan.fans[i], i));
    return snapshot;
}

TemperatureSensorSnapshot HwmonTemperatureSensorSnapshotReader::readSnapshot() {
    auto read = tryReadSnapshot();
    // Depends on tryReadSnapshot setting the error whenever it leaves the snapshot empty.
    if (!read.snapshot) throw *read.error;
    return std::move(*read.snapshot);
}

TemperatureSensorSnapshotResult HwmonTemperatureSensorSnapshotReader::tryReadSnapshot() {
    const auto scan = scan_();
    if (scan.isEmpty()) {
        return {std::nullopt,
                TemperatureSourceError(TemperatureSourceError::Kind::unsupported, "no temperature or fan source")};
    }
    auto snapshot = snapshotOf(scan);
    // An empty scan returns before this point, so it uses up no sequence number; the first
    // snapshot after resetSession gets 1.
    snapshot.capture = FanControlSampleCapture{++sequence_, now_()};
    return {std::move(snapshot), std::nullopt};
}

std::vector<DiskTemperatureDevice> diskTemperatureDevices(const std::vector<platform::DriveTemperatureSource>& drives) {
    std::vector<DiskTemperatureDevice> devices;
    for (const auto& drive : drives) {
        DiskTemperatureDevice device;
        device.registryID = drive.deviceNumber;
        const std::string model = trimmedText(drive.model);
        device.name = model.empty() ? "Disk" : model;
        // The serial number is preferred and the world wide name stands in for a blank one. Model
        // "X1" with serial "77" gives "X1:77"; with neither, persistentID is not assigned, so
        // drives without an identity are not given a shared one.
        std::string identity = trimmedText(drive.serial);
        if (identity.empty()) identity = trimmedText(drive.worldWideName);
        if (!identity.empty()) device.persistentID = device.name + ":" + identity;
        // An unknown kind leaves smartKind as the device was created.
        if (drive.kind) {
            device.smartKind = *drive.kind == platform::DriveTemperatureSource::Kind::nvme
                                   ? DiskTemperatureDevice::SMARTKind::nvme
                                   : DiskTemperatureDevice::SMARTKind::ata;
        }
        device.temperatureSource = drive.temperatureInput;
        devices.push_back(std::move(device));
    }
    return devices;
}

}  // namespace pelorix

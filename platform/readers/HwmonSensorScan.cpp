#include "platform/readers/HwmonSensorScan.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <tuple>

#include "platform/readers/KernelFiles.h"

namespace pelorix::platform {

namespace {

namespace fs = std::filesystem;

// Channels that read outside what a sensor can report (unconnected inputs often read -62 °C or
// 127 °C and up) have no value rather than a wrong one.
std::optional<double> plausibleCelsius(double celsius) {
    if (!std::isfinite(celsius) || celsius < 0 || celsius >= 150) return std::nullopt;
    return celsius;
}

std::optional<double> readRPM(const std::string& path) {
    auto value = readUnsignedFile(path);
    if (!value) return std::nullopt;
    return static_cast<double>(*value);
}

std::string readText(const std::string& path) { return readTrimmedFile(path).value_or(""); }

// The chip's device below /sys/devices, from where the class entry really lives:
// ".../devices/platform/coretemp.0/hwmon/hwmon3" gives "platform/coretemp.0". A chip without
// a parent device ("virtual/hwmon/hwmon2") gives "virtual".
std::string devicePathOf(const fs::path& classEntry, const fs::path& devicesRoot) {
    std::error_code error;
    const fs::path real = fs::canonical(classEntry, error);
    if (error) return {};
    fs::path device = real.parent_path();
    if (device.filename() == "hwmon") device = device.parent_path();
    const fs::path relative = device.lexically_relative(devicesRoot);
    if (relative.empty() || *relative.begin() == "..") return {};
    return relative.generic_string();
}

// Channel numbers of files such as "temp3_input".
std::vector<unsigned> channelNumbers(const std::vector<std::string>& names, std::string_view prefix) {
    std::vector<unsigned> numbers;
    for (const auto& name : names) {
        if (!name.starts_with(prefix) || !name.ends_with("_input")) continue;
        const std::string_view digits(name.data() + prefix.size(), name.size() - prefix.size() - 6);
        if (auto number = parseUnsigned(digits); number && *number < 1000) numbers.push_back(static_cast<unsigned>(*number));
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

void scanChip(const fs::path& chip, const std::string& chipName, const std::string& devicePath, HwmonSensorScan& scan) {
    const auto names = listDirectory(chip.string()).names;
    const std::string base = chip.string() + "/";
    for (unsigned n : channelNumbers(names, "temp")) {
        const std::string stem = base + "temp" + std::to_string(n);
        std::optional<double> celsius;
        if (auto millidegrees = readTrimmedFile(stem + "_input")) {
            if (auto value = parseDouble(*millidegrees)) celsius = plausibleCelsius(*value / 1000);
        }
        scan.temperatures.push_back({chipName, devicePath, n, readText(stem + "_label"), celsius});
    }
    for (unsigned n : channelNumbers(names, "fan")) {
        const std::string stem = base + "fan" + std::to_string(n);
        scan.fans.push_back({chipName, devicePath, n, readText(stem + "_label"), readRPM(stem + "_input"),
                             readRPM(stem + "_min"), readRPM(stem + "_max")});
    }
}

std::vector<ThermalZoneReading> scanThermalZones(const std::string& classRoot, const std::set<std::string>& chipNames) {
    std::vector<ThermalZoneReading> zones;
    for (const auto& name : listDirectory(classRoot).names) {
        auto zone = numberedName(name, "thermal_zone");
        if (!zone) continue;
        const std::string folder = classRoot + "/" + name;
        const std::string type = readText(folder + "/type");
        if (type.empty() || chipNames.contains(type)) continue;
        std::optional<double> celsius;
        if (auto text = readTrimmedFile(folder + "/temp")) {
            if (auto value = parseDouble(*text)) celsius = plausibleCelsius(*value / 1000);
        }
        zones.push_back({type, static_cast<unsigned>(*zone), celsius});
    }
    std::sort(zones.begin(), zones.end(), [](const auto& a, const auto& b) { return std::tie(a.type, a.zone) < std::tie(b.type, b.zone); });
    return zones;
}

bool isWholeDiskName(const std::string& name) {
    for (std::string_view prefix : {"loop", "ram", "zram", "dm-", "md", "sr", "nbd"}) {
        if (name.starts_with(prefix)) return false;
    }
    return true;
}

// The hwmon chip directly below a device folder, with its name.
std::optional<std::pair<std::string, std::string>> chipBelow(const std::string& deviceFolder) {
    for (const auto& entry : listDirectory(deviceFolder + "/hwmon").names) {
        if (!numberedName(entry, "hwmon")) continue;
        const std::string chip = deviceFolder + "/hwmon/" + entry;
        return std::pair{chip, readText(chip + "/name")};
    }
    return std::nullopt;
}

}  // namespace

HwmonSensorScan scanHwmonSensors(const std::string& sysRoot) {
    HwmonSensorScan scan;
    const fs::path sys = sysRoot;
    std::error_code error;
    fs::path devicesRoot = fs::canonical(sys / "devices", error);
    if (error) devicesRoot = sys / "devices";
    const std::string classRoot = (sys / "class" / "hwmon").string();
    std::set<std::string> chipNames;
    for (const auto& name : listDirectory(classRoot).names) {
        if (!numberedName(name, "hwmon")) continue;
        const fs::path chip = fs::path(classRoot) / name;
        const std::string chipName = readText((chip / "name").string());
        if (chipName.empty()) continue;
        chipNames.insert(chipName);
        scanChip(chip, chipName, devicePathOf(chip, devicesRoot), scan);
    }
    std::sort(scan.temperatures.begin(), scan.temperatures.end(), [](const auto& a, const auto& b) {
        return std::tie(a.devicePath, a.chipName, a.channel) < std::tie(b.devicePath, b.chipName, b.channel);
    });
    std::sort(scan.fans.begin(), scan.fans.end(), [](const auto& a, const auto& b) {
        return std::tie(a.devicePath, a.chipName, a.channel) < std::tie(b.devicePath, b.chipName, b.channel);
    });
    scan.thermalZones = scanThermalZones((sys / "class" / "thermal").string(), chipNames);
    return scan;
}

std::optional<std::vector<DriveTemperatureSource>> scanDriveTemperatureSources(const std::string& sysRoot) {
    const std::string blockRoot = (fs::path(sysRoot) / "block").string();
    auto listing = listDirectory(blockRoot);
    if (listing.error != 0) return std::nullopt;
    std::sort(listing.names.begin(), listing.names.end());
    std::vector<DriveTemperatureSource> drives;
    for (const auto& name : listing.names) {
        if (!isWholeDiskName(name)) continue;
        const std::string block = blockRoot + "/" + name;
        const std::string device = block + "/device";
        if (!pathExists(device)) continue;
        DriveTemperatureSource drive;
        if (auto number = parseDeviceNumber(readText(block + "/dev"))) {
            drive.deviceNumber = (static_cast<std::uint64_t>(number->first) << 20) | number->second;
        }
        drive.model = readText(device + "/model");
        drive.serial = readText(device + "/serial");
        drive.worldWideName = readText(block + "/wwid");
        if (drive.worldWideName.empty()) drive.worldWideName = readText(device + "/wwid");
        // An NVMe namespace's device is its controller, which carries the nvme chip; an ATA
        // disk's device carries a drivetemp chip when that driver is loaded.
        if (auto chip = chipBelow(device)) {
            if (chip->second == "nvme") drive.kind = DriveTemperatureSource::Kind::nvme;
            if (chip->second == "drivetemp") drive.kind = DriveTemperatureSource::Kind::ata;
            if (drive.kind) drive.temperatureInput = chip->first + "/temp1_input";
        }
        drives.push_back(std::move(drive));
    }
    return drives;
}

std::optional<double> readMillidegreeFile(const std::string& path) {
    auto text = readTrimmedFile(path);
    if (!text) return std::nullopt;
    auto value = parseDouble(*text);
    if (!value) return std::nullopt;
    return plausibleCelsius(*value / 1000);
}

}  // namespace pelorix::platform

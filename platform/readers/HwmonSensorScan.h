#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pelorix::platform {

// One temperature channel of a hardware-monitoring chip (tempN_input).
struct HwmonTemperatureChannel {
    std::string chipName;    // the chip's driver name ("coretemp", "nvme", "amdgpu")
    std::string devicePath;  // the chip's device below /sys/devices ("platform/coretemp.0"); the same every boot
    unsigned channel = 0;    // N of tempN_input
    std::string label;       // tempN_label, empty without one
    std::optional<double> celsius;  // none when the channel cannot be read

    friend bool operator==(const HwmonTemperatureChannel&, const HwmonTemperatureChannel&) = default;
};

// One fan of a chip (fanN_input with its limits).
struct HwmonFanChannel {
    std::string chipName;
    std::string devicePath;
    unsigned channel = 0;
    std::string label;
    std::optional<double> rpm;
    std::optional<double> minimumRPM;
    std::optional<double> maximumRPM;

    friend bool operator==(const HwmonFanChannel&, const HwmonFanChannel&) = default;
};

// A thermal zone that its type does not already name among the chips.
struct ThermalZoneReading {
    std::string type;
    unsigned zone = 0;
    std::optional<double> celsius;

    friend bool operator==(const ThermalZoneReading&, const ThermalZoneReading&) = default;
};

// Everything /sys/class/hwmon and /sys/class/thermal offer, ordered by device path, chip and
// channel (never by the hwmonN or zone numbering alone, which can change between boots).
struct HwmonSensorScan {
    std::vector<HwmonTemperatureChannel> temperatures;
    std::vector<HwmonFanChannel> fans;
    std::vector<ThermalZoneReading> thermalZones;

    bool isEmpty() const { return temperatures.empty() && fans.empty() && thermalZones.empty(); }
};

// Reads the sensors below sysRoot (normally "/sys"). Missing folders give an empty scan; an
// unreadable channel gives a channel without a value.
HwmonSensorScan scanHwmonSensors(const std::string& sysRoot = "/sys");

// A drive's temperature source: an NVMe controller's hwmon chip, or the drivetemp chip of an
// ATA disk.
struct DriveTemperatureSource {
    enum class Kind { nvme, ata };

    std::uint64_t deviceNumber = 0;  // major << 20 | minor of the block device
    std::string model;               // trimmed; empty when unknown
    std::string serial;              // trimmed; empty when unknown
    std::string worldWideName;       // trimmed; empty when unknown
    std::optional<Kind> kind;        // none when the drive reports no temperature
    std::string temperatureInput;    // the chip's temp1_input file

    friend bool operator==(const DriveTemperatureSource&, const DriveTemperatureSource&) = default;
};

// The whole disks of /sys/block (loop, ram, zram, device-mapper, RAID and optical devices left
// out), in name order; none when /sys/block cannot be listed.
std::optional<std::vector<DriveTemperatureSource>> scanDriveTemperatureSources(const std::string& sysRoot = "/sys");

// A chip's temperature file in degrees Celsius; none when unreadable or implausible.
std::optional<double> readMillidegreeFile(const std::string& path);

}  // namespace pelorix::platform

#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/Clock.h"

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

    friend bool operator==(const HwmonSensorScan&, const HwmonSensorScan&) = default;
};

// Reads the sensors below sysRoot (normally "/sys"). Missing folders give an empty scan; an
// unreadable channel gives a channel without a value.
HwmonSensorScan scanHwmonSensors(const std::string& sysRoot = "/sys");

// The same scan, sampled every tick at little cost: which chips, channels, labels and zones exist
// changes only when a driver loads or a device comes or goes, so that layout is kept with the
// channels' value files open, and each scan only reads the values again. The layout is listed
// afresh when a kept file reports that its device went away, and otherwise at most every 30
// seconds (which catches a chip that appeared). Any thread; scans are serialised.
class KeptHwmonSensors {
public:
    explicit KeptHwmonSensors(std::string sysRoot = "/sys", const Clock& clock = SystemClock::shared());
    ~KeptHwmonSensors();

    HwmonSensorScan scan();

    struct Layout;

private:
    std::string sysRoot_;
    std::mutex lock_;
    std::unique_ptr<class TopologyRecheck> recheck_;
    std::unique_ptr<Layout> layout_;
};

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

// The drive list above, listed again at most every 30 seconds: drives come and go by hot-plug
// only, and their temperatures are read only every 30 seconds anyway. A failed listing is tried
// again on the next call. Any thread.
class KeptDriveTemperatureSources {
public:
    explicit KeptDriveTemperatureSources(std::string sysRoot = "/sys", const Clock& clock = SystemClock::shared());
    ~KeptDriveTemperatureSources();

    std::optional<std::vector<DriveTemperatureSource>> drives();

private:
    std::string sysRoot_;
    std::mutex lock_;
    std::unique_ptr<class TopologyRecheck> recheck_;
    std::optional<std::vector<DriveTemperatureSource>> drives_;
};

// A chip's temperature file in degrees Celsius; none when unreadable or implausible.
std::optional<double> readMillidegreeFile(const std::string& path);

}  // namespace pelorix::platform

// A hardware-monitoring chip, a thermal zone and a drive of /sys, as the sensor scans read them.
#include "platform/readers/HwmonSensorScan.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

// The files the input fills, in the order of its NUL-separated parts.
constexpr const char* files[] = {
    "class/hwmon/hwmon0/name",       "class/hwmon/hwmon0/temp1_input", "class/hwmon/hwmon0/temp1_label",
    "class/hwmon/hwmon0/fan1_input", "class/hwmon/hwmon0/fan1_min",    "class/hwmon/hwmon0/fan1_max",
    "class/thermal/thermal_zone0/type", "class/thermal/thermal_zone0/temp", "block/nvme0n1/dev",
    "block/nvme0n1/device/model",    "block/nvme0n1/device/serial",    "block/nvme0n1/device/hwmon/hwmon1/name",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pelorix;
    const auto parts = fuzz::partsOf(fuzz::textOf(data, size), std::size(files));
    const auto sys = fuzz::ScratchFolder::freshSubfolder("sys");
    for (std::size_t i = 0; i < std::size(files); ++i) fuzz::writeFile(sys / files[i], parts[i]);
    const auto scan = platform::scanHwmonSensors(sys.string());
    for (const auto& channel : scan.temperatures) {
        if (channel.celsius) fuzz::require(*channel.celsius >= 0 && *channel.celsius < 150, "temperatures are plausible");
    }
    (void)platform::scanDriveTemperatureSources(sys.string());
    (void)platform::readMillidegreeFile((sys / files[1]).string());
    return 0;
}

// A battery and a mains adapter of /sys/class/power_supply, as the battery reader reads them.
#include "platform/readers/LinuxPowerSupplySource.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

// The files the input fills, in the order of its NUL-separated parts.
constexpr const char* files[] = {
    "BAT0/type",        "BAT0/scope",         "BAT0/status",           "BAT0/present",
    "BAT0/capacity",    "BAT0/energy_now",    "BAT0/energy_full",      "BAT0/power_now",
    "BAT0/charge_now",  "BAT0/charge_full",   "BAT0/current_now",      "BAT0/health",
    "BAT0/time_to_full_now", "BAT0/time_to_empty_now", "BAT0/cycle_count", "AC/type",
    "AC/online",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pelorix;
    const auto parts = fuzz::partsOf(fuzz::textOf(data, size), std::size(files));
    const auto sys = fuzz::ScratchFolder::freshSubfolder("sys");
    for (std::size_t i = 0; i < std::size(files); ++i) {
        fuzz::writeFile(sys / "class/power_supply" / files[i], parts[i]);
    }
    const platform::LinuxPowerSupplySource source(sys.string());
    (void)source.powerSources();
    (void)source.smartBattery();
    return 0;
}

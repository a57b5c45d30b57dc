// /proc/stat and /proc/loadavg with the core-type lists and capacities of /sys, read together
// into processor ticks and core clusters as the processor reader does.
#include "Pelorix/readers/CPUSnapshot.h"
#include "platform/readers/LinuxCPUSnapshotReader.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

// The files the input fills, in the order of its NUL-separated parts.
constexpr const char* files[] = {
    "proc/stat", "proc/loadavg", "sys/devices/cpu_core/cpus", "sys/devices/cpu_atom/cpus",
    "sys/devices/system/cpu/cpu0/cpu_capacity", "sys/devices/system/cpu/cpu1/cpu_capacity",
    "sys/devices/system/cpu/cpu2/cpu_capacity", "sys/devices/system/cpu/cpu3/cpu_capacity",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pelorix;
    const auto parts = fuzz::partsOf(fuzz::textOf(data, size), std::size(files));
    const auto root = fuzz::ScratchFolder::freshSubfolder("root");
    for (std::size_t i = 0; i < std::size(files); ++i) {
        // An empty part leaves its file out, as on a machine without that entry.
        if (!parts[i].empty()) fuzz::writeFile(root / files[i], parts[i]);
    }
    const platform::LinuxCPUSnapshotReader reader((root / "proc").string(), (root / "sys").string());
    try {
        const auto snapshot = reader.read();
        std::int64_t clustered = 0;
        for (const auto& cluster : snapshot.clusters) clustered += cluster.coreCount;
        fuzz::require(clustered <= static_cast<std::int64_t>(snapshot.coreTicks.size()),
                      "clusters never hold more processors than there are");
    } catch (const LinuxCPUSnapshotError&) {
        // A malformed table or no load averages: the documented answers.
    }
    return 0;
}

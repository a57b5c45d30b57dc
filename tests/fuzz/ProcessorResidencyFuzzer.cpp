// cpufreq's time_in_state tables and processor lists, cpuidle times, a graphics card's idle
// residency and the powercap energy counters, as the residency reader reads them.
#include "Pelorix/readers/IOReportSnapshot.h"
#include "Pelorix/readers/SharedIOReportReader.h"
#include "platform/readers/LinuxIOReportSnapshotReader.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

// The files the input fills, in the order of its NUL-separated parts.
constexpr const char* files[] = {
    "devices/system/cpu/cpufreq/policy0/stats/time_in_state", "devices/system/cpu/cpufreq/policy0/related_cpus",
    "devices/system/cpu/cpufreq/policy4/stats/time_in_state", "devices/system/cpu/cpufreq/policy4/related_cpus",
    "devices/system/cpu/cpu0/cpu_capacity",                   "devices/system/cpu/cpu4/cpu_capacity",
    "devices/system/cpu/cpu0/cpuidle/state0/time",            "class/drm/card0/gt/gt0/rc6_residency_ms",
    "class/drm/card0/gt_act_freq_mhz",                        "class/powercap/intel-rapl:0/name",
    "class/powercap/intel-rapl:0/energy_uj",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pelorix;
    const auto parts = fuzz::partsOf(fuzz::textOf(data, size), std::size(files));
    const auto sys = fuzz::ScratchFolder::freshSubfolder("sys");
    for (std::size_t i = 0; i < std::size(files); ++i) {
        // An empty part leaves its file out, as on a machine without that entry.
        if (!parts[i].empty()) fuzz::writeFile(sys / files[i], parts[i]);
    }
    for (const auto& selection : {cpuStatsSelection, gpuStatsSelection, energyModelSelection}) {
        platform::LinuxIOReportSnapshotReader reader(selection, sys.string());
        try {
            (void)reader.snapshot();
        } catch (const IOReportReaderError&) {
            // No source of this group in the tree: the documented answer.
        }
    }
    return 0;
}

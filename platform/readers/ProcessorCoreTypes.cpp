#include "platform/readers/ProcessorCoreTypes.h"

#include "platform/readers/KernelFiles.h"

namespace pelorix::platform {

std::optional<HybridCoreLists> readHybridCoreLists(const std::string& sysRoot) {
    auto core = readKernelFile(sysRoot + "/devices/cpu_core/cpus");
    auto atom = readKernelFile(sysRoot + "/devices/cpu_atom/cpus");
    if (core.error != 0 || atom.error != 0) return std::nullopt;
    auto coreCPUs = parseCPUList(core.text);
    auto atomCPUs = parseCPUList(atom.text);
    if (!coreCPUs || !atomCPUs) return std::nullopt;
    return HybridCoreLists{std::move(*coreCPUs), std::move(*atomCPUs)};
}

std::map<std::uint32_t, std::optional<std::uint64_t>> readProcessorCapacities(const std::string& sysRoot) {
    const std::string cpuRoot = sysRoot + "/devices/system/cpu";
    std::map<std::uint32_t, std::optional<std::uint64_t>> capacities;
    for (const auto& name : listDirectory(cpuRoot).names) {
        auto cpu = numberedName(name, "cpu");
        if (!cpu || *cpu > UINT32_MAX) continue;
        capacities[static_cast<std::uint32_t>(*cpu)] = readUnsignedFile(cpuRoot + "/" + name + "/cpu_capacity");
    }
    return capacities;
}

}  // namespace pelorix::platform

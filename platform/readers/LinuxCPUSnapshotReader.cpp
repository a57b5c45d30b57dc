#include "platform/readers/LinuxCPUSnapshotReader.h"

#include <algorithm>
#include <functional>
#include <map>
#include <utility>

#include "platform/readers/KernelFiles.h"
#include "platform/readers/ProcStatParser.h"

namespace pelorix::platform {

LinuxCPUSnapshotReader::LinuxCPUSnapshotReader(std::string procRoot, std::string sysRoot, const Clock& clock)
    : procRoot_(std::move(procRoot)), sysRoot_(std::move(sysRoot)), clock_(clock) {}

CPUSnapshot LinuxCPUSnapshotReader::read() const {
    CPUSnapshot snapshot;
    snapshot.coreTicks = readCoreTicks();
    auto levels = readPerformanceLevels();
    snapshot.clusters = coreClusters(levels, static_cast<std::int64_t>(snapshot.coreTicks.size()));
    snapshot.loadAverages = readLoadAverages();
    snapshot.uptime = readUptime();
    return snapshot;
}

std::vector<CPUCoreTicks> LinuxCPUSnapshotReader::readCoreTicks() const {
    auto file = readKernelFile(procRoot_ + "/stat");
    if (file.error != 0) throw LinuxCPUSnapshotError(CPUSnapshotErrorKind::systemCall, file.error);
    return parseProcStatCoreTicks(file.text);
}

std::vector<CPUPerformanceLevel> LinuxCPUSnapshotReader::readPerformanceLevels() const {
    auto hybrid = readHybridLevels();
    if (!hybrid.empty()) return hybrid;
    return readCapacityLevels();
}

// Hybrid x86 processors list their core types as two perf event sources: "cpu_core" (the
// fast cores) and "cpu_atom" (the efficient ones). Level 0 is the fastest.
std::vector<CPUPerformanceLevel> LinuxCPUSnapshotReader::readHybridLevels() const {
    auto core = readKernelFile(sysRoot_ + "/devices/cpu_core/cpus");
    auto atom = readKernelFile(sysRoot_ + "/devices/cpu_atom/cpus");
    if (core.error != 0 || atom.error != 0) return {};
    auto coreCPUs = parseCPUList(core.text);
    auto atomCPUs = parseCPUList(atom.text);
    if (!coreCPUs || !atomCPUs) return {};
    return {{"Performance", static_cast<std::int64_t>(coreCPUs->size())},
            {"Efficiency", static_cast<std::int64_t>(atomCPUs->size())}};
}

// Elsewhere (big.LITTLE and its successors) each processor states its relative capacity;
// processors of equal capacity form one level, the largest capacity first.
std::vector<CPUPerformanceLevel> LinuxCPUSnapshotReader::readCapacityLevels() const {
    const std::string cpuRoot = sysRoot_ + "/devices/system/cpu";
    std::map<std::uint64_t, std::int64_t, std::greater<>> countByCapacity;
    for (const auto& name : listDirectory(cpuRoot).names) {
        if (name.size() <= 3 || name.compare(0, 3, "cpu") != 0 || !parseUnsigned(std::string_view(name).substr(3))) {
            continue;
        }
        if (auto capacity = readUnsignedFile(cpuRoot + "/" + name + "/cpu_capacity")) countByCapacity[*capacity] += 1;
    }
    static const std::vector<std::vector<const char*>> namesByLevelCount = {
        {}, {""}, {"Performance", "Efficiency"}, {"Super", "Performance", "Efficiency"}};
    std::vector<CPUPerformanceLevel> levels;
    std::size_t index = 0;
    for (const auto& [capacity, count] : countByCapacity) {
        std::string name;
        if (countByCapacity.size() < namesByLevelCount.size()) name = namesByLevelCount[countByCapacity.size()][index];
        levels.push_back({std::move(name), count});
        ++index;
    }
    return levels;
}

CPULoadAverages LinuxCPUSnapshotReader::readLoadAverages() const {
    auto file = readKernelFile(procRoot_ + "/loadavg");
    auto averages = file.error == 0 ? parseLoadAverages(file.text) : std::nullopt;
    if (!averages) throw LinuxCPUSnapshotError(CPUSnapshotErrorKind::loadAveragesUnavailable);
    return *averages;
}

double LinuxCPUSnapshotReader::readUptime() const {
    return std::chrono::duration<double>(clock_.now().sinceBoot).count();
}

}  // namespace pelorix::platform

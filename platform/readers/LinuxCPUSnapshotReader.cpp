#include "platform/readers/LinuxCPUSnapshotReader.h"

#include <algorithm>
#include <functional>
#include <map>
#include <utility>

#include "platform/readers/KernelFiles.h"
#include "platform/readers/ProcStatParser.h"
#include "platform/readers/ProcessorCoreTypes.h"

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

// Level 0 is the fastest.
std::vector<CPUPerformanceLevel> LinuxCPUSnapshotReader::readHybridLevels() const {
    auto hybrid = readHybridCoreLists(sysRoot_);
    if (!hybrid) return {};
    return {{"Performance", static_cast<std::int64_t>(hybrid->performance.size())},
            {"Efficiency", static_cast<std::int64_t>(hybrid->efficiency.size())}};
}

// Processors of equal capacity form one level, the largest capacity first.
std::vector<CPUPerformanceLevel> LinuxCPUSnapshotReader::readCapacityLevels() const {
    std::map<std::uint64_t, std::int64_t, std::greater<>> countByCapacity;
    for (const auto& [cpu, capacity] : readProcessorCapacities(sysRoot_)) {
        if (capacity) countByCapacity[*capacity] += 1;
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
    return clock_.secondsSinceBoot();
}

}  // namespace pelorix::platform

/*
 * Puts one processor reading together from tick counters, performance levels, load averages and
 * uptime. The ticks are read first because their number decides whether the kept levels still hold
 * and is passed on to coreClusters(). Unreadable ticks or load averages throw and end the whole
 * reading, while a processor without a readable level is only left out of the levels. Open files
 * and kept levels live in KeptState behind a pointer, so the const methods can update them.
 */
#include "platform/readers/LinuxCPUSnapshotReader.h"

#include <algorithm>
#include <functional>
#include <map>
#include <mutex>
#include <utility>

#include "platform/readers/KeptKernelFile.h"
#include "platform/readers/KernelFiles.h"
#include "platform/readers/ProcStatParser.h"
#include "platform/readers/ProcessorCoreTypes.h"
#include "platform/readers/TopologyRecheck.h"

namespace pelorix::platform {

struct LinuxCPUSnapshotReader::KeptState {
    KeptState(const std::string& procRoot, const Clock& clock)
        : stat(procRoot + "/stat", KernelFileLayout::whole), loadavg(procRoot + "/loadavg", KernelFileLayout::whole), levelsRecheck(clock) {}

    KeptKernelFile stat;
    KeptKernelFile loadavg;
    std::mutex lock;  // guards the levels below
    TopologyRecheck levelsRecheck;
    // Starts at 0, so the first reading that finds processors counts as a change and fills the
    // levels.
    std::size_t levelsProcessorCount = 0;
    std::vector<CPUPerformanceLevel> levels;
};

// KeptState is built from the member procRoot_, not from the moved-from parameter, so procRoot_
// must stay declared before kept_ in the class.
LinuxCPUSnapshotReader::LinuxCPUSnapshotReader(std::string procRoot, std::string sysRoot, const Clock& clock)
    : procRoot_(std::move(procRoot)), sysRoot_(std::move(sysRoot)), clock_(clock),
      kept_(std::make_unique<KeptState>(procRoot_, clock_)) {}

LinuxCPUSnapshotReader::~LinuxCPUSnapshotReader() = default;

CPUSnapshot LinuxCPUSnapshotReader::read() const {
    CPUSnapshot snapshot;
    snapshot.coreTicks = readCoreTicks();
    auto levels = keptPerformanceLevels(snapshot.coreTicks.size());
    snapshot.clusters = coreClusters(levels, static_cast<std::int64_t>(snapshot.coreTicks.size()));
    snapshot.loadAverages = readLoadAverages();
    snapshot.uptime = readUptime();
    return snapshot;
}

// A processor brought on or off line changes the number of tick lines at once; other changes
// of the levels (a driver loaded late) wait for the periodic recheck.
std::vector<CPUPerformanceLevel> LinuxCPUSnapshotReader::keptPerformanceLevels(std::size_t processorCount) const {
    std::lock_guard guard(kept_->lock);
    if (kept_->levelsRecheck.isDue(processorCount != kept_->levelsProcessorCount)) {
        kept_->levels = readPerformanceLevels();
        kept_->levelsProcessorCount = processorCount;
    }
    // A copy made under the lock, so a refresh by another caller cannot change the list while
    // read() uses it.
    return kept_->levels;
}

std::vector<CPUCoreTicks> LinuxCPUSnapshotReader::readCoreTicks() const {
    auto file = kept_->stat.read();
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
    // std::greater puts the largest capacity first: capacities 1024, 1024, 446, 446, 446 give
    // {1024: 2, 446: 3}, so level 0 has two processors and level 1 has three.
    std::map<std::uint64_t, std::int64_t, std::greater<>> countByCapacity;
    for (const auto& [cpu, capacity] : readProcessorCapacities(sysRoot_)) {
        if (capacity) countByCapacity[*capacity] += 1;
    }
    // Picked by the number of distinct capacities, then by rank. A single level has an empty name,
    // and so have all levels when there are four or more.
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
    auto file = kept_->loadavg.read();
    auto averages = file.error == 0 ? parseLoadAverages(file.text) : std::nullopt;
    // A failed read and a text that does not parse end in the same error, without an errno.
    if (!averages) throw LinuxCPUSnapshotError(CPUSnapshotErrorKind::loadAveragesUnavailable);
    return *averages;
}

double LinuxCPUSnapshotReader::readUptime() const {
    return clock_.secondsSinceBoot();
}

}  // namespace pelorix::platform

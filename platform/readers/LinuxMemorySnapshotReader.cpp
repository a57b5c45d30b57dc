#include "platform/readers/LinuxMemorySnapshotReader.h"

#include <map>
#include <mutex>
#include <utility>

#include "platform/readers/KeptKernelFile.h"
#include "platform/readers/KernelFiles.h"
#include "platform/readers/ProcMeminfoParser.h"
#include "platform/readers/TopologyRecheck.h"

namespace pelorix::platform {

struct LinuxMemorySnapshotReader::KeptState {
    KeptState(const std::string& procRoot, const Clock& clock)
        : meminfo(procRoot + "/meminfo", KernelFileLayout::whole),
          pressure(procRoot + "/pressure/memory", KernelFileLayout::whole), zramRecheck(clock) {}

    KeptKernelFile meminfo;
    KeptKernelFile pressure;
    std::mutex lock;  // guards the zram devices
    TopologyRecheck zramRecheck;
    std::map<std::string, std::unique_ptr<KeptKernelFile>> zramStats;  // by device name
};

LinuxMemorySnapshotReader::LinuxMemorySnapshotReader(std::string procRoot, std::string sysRoot, const Clock& clock)
    : procRoot_(std::move(procRoot)), sysRoot_(std::move(sysRoot)),
      kept_(std::make_unique<KeptState>(procRoot_, clock)) {}

LinuxMemorySnapshotReader::~LinuxMemorySnapshotReader() = default;

MemorySnapshot LinuxMemorySnapshotReader::read() const {
    auto file = kept_->meminfo.read();
    if (file.error != 0) throw LinuxMemorySnapshotError(MemorySnapshotErrorKind::systemCall, file.error);
    auto values = parseMeminfo(file.text);

    MemorySnapshot snapshot;
    auto total = values.find("MemTotal");
    if (total == values.end() || total->second == 0) {
        throw LinuxMemorySnapshotError(MemorySnapshotErrorKind::malformedInstalledMemory);
    }
    snapshot.installedMemoryBytes = total->second;
    snapshot.breakdown = memoryBreakdown(values, readZramBytes());
    snapshot.swap = swapUsage(values);
    snapshot.pressureLevel = readPressureLevel(availableMemoryShare(values, snapshot.breakdown));
    return snapshot;
}

std::uint64_t LinuxMemorySnapshotReader::readZramBytes() const {
    std::lock_guard guard(kept_->lock);
    const std::string blockRoot = sysRoot_ + "/block";
    // zram devices come and go only when an administrator or a swap service sets them up.
    if (kept_->zramRecheck.isDue()) {
        std::map<std::string, std::unique_ptr<KeptKernelFile>> devices;
        for (const auto& name : listDirectory(blockRoot).names) {
            if (name.compare(0, 4, "zram") != 0) continue;
            auto known = kept_->zramStats.find(name);
            devices[name] = known != kept_->zramStats.end() ? std::move(known->second)
                                                            : std::make_unique<KeptKernelFile>(blockRoot + "/" + name + "/mm_stat", KernelFileLayout::whole);
        }
        kept_->zramStats = std::move(devices);
    }
    std::uint64_t bytes = 0;
    for (auto& [name, file] : kept_->zramStats) {
        auto stat = file->read();
        if (stat.error != 0) continue;  // a device being reset has no statistics; count it as empty
        bytes += parseZramMemoryUsed(stat.text).value_or(0);
    }
    return bytes;
}

std::optional<MemoryPressureLevel> LinuxMemorySnapshotReader::readPressureLevel(double availableShare) const {
    // Missing without pressure accounting in the kernel, unreadable when it is switched off
    // at boot (EOPNOTSUPP): both give no level.
    auto file = kept_->pressure.read();
    if (file.error != 0) return std::nullopt;
    return parseMemoryPressure(file.text, availableShare);
}

}  // namespace pelorix::platform

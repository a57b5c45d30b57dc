#include "platform/readers/LinuxMemorySnapshotReader.h"

#include <utility>

#include "platform/readers/KernelFiles.h"
#include "platform/readers/ProcMeminfoParser.h"

namespace pelorix::platform {

LinuxMemorySnapshotReader::LinuxMemorySnapshotReader(std::string procRoot, std::string sysRoot)
    : procRoot_(std::move(procRoot)), sysRoot_(std::move(sysRoot)) {}

MemorySnapshot LinuxMemorySnapshotReader::read() const {
    auto file = readKernelFile(procRoot_ + "/meminfo");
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
    snapshot.pressureLevel = readPressureLevel();
    return snapshot;
}

std::uint64_t LinuxMemorySnapshotReader::readZramBytes() const {
    std::uint64_t bytes = 0;
    const std::string blockRoot = sysRoot_ + "/block";
    for (const auto& name : listDirectory(blockRoot).names) {
        if (name.compare(0, 4, "zram") != 0) continue;
        auto stat = readKernelFile(blockRoot + "/" + name + "/mm_stat");
        if (stat.error != 0) continue;  // a device being reset has no statistics; count it as empty
        bytes += parseZramMemoryUsed(stat.text).value_or(0);
    }
    return bytes;
}

std::optional<MemoryPressureLevel> LinuxMemorySnapshotReader::readPressureLevel() const {
    // Missing without pressure accounting in the kernel, unreadable when it is switched off
    // at boot (EOPNOTSUPP): both give no level.
    auto file = readKernelFile(procRoot_ + "/pressure/memory");
    if (file.error != 0) return std::nullopt;
    return parseMemoryPressure(file.text);
}

}  // namespace pelorix::platform

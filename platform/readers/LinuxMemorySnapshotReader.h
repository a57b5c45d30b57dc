#pragma once

#include <cstdint>
#include <string>

#include "Pelorix/readers/MemorySnapshot.h"

namespace pelorix::platform {

// Memory statistics from /proc/meminfo, /proc/pressure/memory and the zram devices in
// /sys/block. Keeps no state between reads. Swap and pressure degrade to no value; a missing
// or malformed meminfo fails the read.
class LinuxMemorySnapshotReader final : public MemorySnapshotReading {
public:
    explicit LinuxMemorySnapshotReader(std::string procRoot = "/proc", std::string sysRoot = "/sys");

    MemorySnapshot read() const override;

private:
    std::uint64_t readZramBytes() const;
    std::optional<MemoryPressureLevel> readPressureLevel() const;

    std::string procRoot_;
    std::string sysRoot_;
};

}  // namespace pelorix::platform

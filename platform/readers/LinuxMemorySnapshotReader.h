#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Pelorix/readers/MemorySnapshot.h"
#include "platform/Clock.h"

namespace pelorix::platform {

// Memory statistics from /proc/meminfo, /proc/pressure/memory and the zram devices in
// /sys/block. The files stay open between reads; the list of zram devices is looked up again
// at most every 30 seconds. Swap and pressure degrade to no value; a missing or malformed
// meminfo fails the read.
class LinuxMemorySnapshotReader final : public MemorySnapshotReading {
public:
    explicit LinuxMemorySnapshotReader(std::string procRoot = "/proc", std::string sysRoot = "/sys",
                                       const Clock& clock = SystemClock::shared());
    ~LinuxMemorySnapshotReader() override;

    MemorySnapshot read() const override;

private:
    struct KeptState;
    std::uint64_t readZramBytes() const;
    std::optional<MemoryPressureLevel> readPressureLevel(double availableShare) const;

    std::string procRoot_;
    std::string sysRoot_;
    std::unique_ptr<KeptState> kept_;
};

}  // namespace pelorix::platform

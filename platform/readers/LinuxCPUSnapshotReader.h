#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Pelorix/readers/CPUCoreClusters.h"
#include "Pelorix/readers/CPUSnapshot.h"
#include "platform/Clock.h"

namespace pelorix::platform {

// Processor statistics from /proc/stat and /proc/loadavg, performance levels from sysfs, and
// the time since boot from the continuous clock. Keeps no state between reads; the steps are
// public so that the processor sampler can run them itself, in the same order.
class LinuxCPUSnapshotReader final : public CPUSnapshotReading {
public:
    using PerformanceLevel = CPUPerformanceLevel;

    explicit LinuxCPUSnapshotReader(std::string procRoot = "/proc", std::string sysRoot = "/sys",
                                    const Clock& clock = SystemClock::shared());

    CPUSnapshot read() const override;

    std::vector<CPUCoreTicks> readCoreTicks() const;
    // Never fails: a processor whose level cannot be read is left out.
    std::vector<PerformanceLevel> readPerformanceLevels() const;
    static std::vector<CPUCoreCluster> coreClusters(const std::vector<PerformanceLevel>& levels,
                                                    std::int64_t cpuCount) {
        return pelorix::coreClusters(levels, cpuCount);
    }
    CPULoadAverages readLoadAverages() const;
    // Seconds on CLOCK_BOOTTIME: unlike wall clock minus boot time it cannot fail or jump when
    // the wall clock is set, so a clock change never fails the whole processor reading.
    double readUptime() const;

private:
    std::vector<PerformanceLevel> readHybridLevels() const;
    std::vector<PerformanceLevel> readCapacityLevels() const;

    std::string procRoot_;
    std::string sysRoot_;
    const Clock& clock_;
};

}  // namespace pelorix::platform

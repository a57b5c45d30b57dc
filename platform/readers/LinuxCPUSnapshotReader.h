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
// public so that tests can check each against its own fixture.
class LinuxCPUSnapshotReader final : public CPUSnapshotReading {
public:
    explicit LinuxCPUSnapshotReader(std::string procRoot = "/proc", std::string sysRoot = "/sys",
                                    const Clock& clock = SystemClock::shared());

    CPUSnapshot read() const override;

    std::vector<CPUCoreTicks> readCoreTicks() const;
    // Never fails: a processor whose level cannot be read is left out.
    std::vector<CPUPerformanceLevel> readPerformanceLevels() const;
    CPULoadAverages readLoadAverages() const;
    // Seconds on CLOCK_BOOTTIME: unlike wall clock minus boot time it cannot fail or jump when
    // the wall clock is set, so a clock change never fails the whole processor reading.
    double readUptime() const;

private:
    std::vector<CPUPerformanceLevel> readHybridLevels() const;
    std::vector<CPUPerformanceLevel> readCapacityLevels() const;

    std::string procRoot_;
    std::string sysRoot_;
    const Clock& clock_;
};

}  // namespace pelorix::platform

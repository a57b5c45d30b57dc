#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Pelorix/readers/CPUCoreClusters.h"
#include "Pelorix/readers/CPUSnapshot.h"
#include "platform/Clock.h"

namespace pelorix::platform {

// Processor statistics from /proc/stat and /proc/loadavg, performance levels from sysfs, and
// the time since boot from the continuous clock. The two /proc files stay open between reads.
// The performance levels change only with hardware, so `read()` keeps them and reads them
// again when the number of processors changes, and otherwise at most every 30 seconds. The
// steps are public so that tests can check each against its own fixture; they read afresh.
class LinuxCPUSnapshotReader final : public CPUSnapshotReading {
public:
    explicit LinuxCPUSnapshotReader(std::string procRoot = "/proc", std::string sysRoot = "/sys",
                                    const Clock& clock = SystemClock::shared());
    ~LinuxCPUSnapshotReader() override;

    CPUSnapshot read() const override;

    std::vector<CPUCoreTicks> readCoreTicks() const;
    // Never fails: a processor whose level cannot be read is left out.
    std::vector<CPUPerformanceLevel> readPerformanceLevels() const;
    CPULoadAverages readLoadAverages() const;
    // Seconds on CLOCK_BOOTTIME: unlike wall clock minus boot time it cannot fail or jump when
    // the wall clock is set, so a clock change never fails the whole processor reading.
    double readUptime() const;

private:
    struct KeptState;
    std::vector<CPUPerformanceLevel> keptPerformanceLevels(std::size_t processorCount) const;
    std::vector<CPUPerformanceLevel> readHybridLevels() const;
    std::vector<CPUPerformanceLevel> readCapacityLevels() const;

    std::string procRoot_;
    std::string sysRoot_;
    const Clock& clock_;
    std::unique_ptr<KeptState> kept_;
};

}  // namespace pelorix::platform

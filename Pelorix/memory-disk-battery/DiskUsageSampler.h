#pragma once

#include <chrono>
#include <memory>

#include "Pelorix/memory-disk-battery/DiskUsage.h"
#include "Pelorix/readers/ProcessUsageSnapshotReading.h"
#include "Pelorix/readers/TopProcessesModel.h"
#include "platform/Clock.h"

namespace pelorix {

// One disk sample a second: the mounted volumes, the disks' read and write rates and, while the
// popover collects, the processes with the most disk traffic. A value: the sampling engine copies
// it into every run, so each run starts without a rate baseline.
struct DiskUsageSampler {
    using State = DiskUsageState;

    std::shared_ptr<const DiskSnapshotReading> snapshotReader;
    std::shared_ptr<ProcessUsageSnapshotReading> processSnapshotReader;
    // Reads the seconds since boot the rates divide by; outlives the sampler.
    const platform::Clock* clock = &platform::SystemClock::shared();
    DiskUsageModel model;
    TopProcessesModel topProcessesModel{TopProcessesModel::Resource::disk};

    static platform::ContinuousDuration interval() { return std::chrono::seconds(1); }
    static DiskUsageState placeholderState() { return DiskUsageState::collecting(); }

    void prepare() {}
    DiskUsageState sample();
    void finish();
};

}  // namespace pelorix

#pragma once

#include <chrono>
#include <memory>

#include "Pelorix/memory-disk-battery/MemoryUsage.h"
#include "Pelorix/readers/ProcessUsageSnapshotReading.h"
#include "Pelorix/readers/TopProcessesModel.h"
#include "platform/Clock.h"

namespace pelorix {

// One memory sample every two seconds and, while the popover collects, the processes with the
// most resident memory. A value: the sampling engine copies it into every run.
struct MemoryUsageSampler {
    using State = MemoryUsageState;

    std::shared_ptr<const MemorySnapshotReading> snapshotReader;
    std::shared_ptr<ProcessUsageSnapshotReading> processSnapshotReader;
    MemoryUsageModel model;
    TopProcessesModel topProcessesModel{TopProcessesModel::Resource::memory};

    static platform::ContinuousDuration interval() { return std::chrono::seconds(2); }
    static MemoryUsageState placeholderState() { return MemoryUsageState::collecting(); }

    void prepare() {}
    MemoryUsageState sample();
    void finish();
};

}  // namespace pelorix

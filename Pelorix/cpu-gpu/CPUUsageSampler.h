#pragma once

#include <chrono>
#include <memory>

#include "Pelorix/cpu-gpu/CPUFrequency.h"
#include "Pelorix/cpu-gpu/CPUUsage.h"
#include "Pelorix/readers/CPUSnapshot.h"
#include "Pelorix/readers/IOReportSnapshot.h"
#include "Pelorix/readers/ProcessUsageSnapshotReading.h"
#include "Pelorix/readers/TopProcessesModel.h"
#include "platform/Clock.h"

namespace pelorix {

// One processor sample per second: ticks, clusters, load averages and uptime, the clusters'
// clocks and, while the popover collects, the top processes. A value: the sampling engine copies
// it into every run, so each run starts without baselines.
struct CPUUsageSampler {
    using State = CPUUsageState;

    std::shared_ptr<const CPUSnapshotReading> snapshotReader;
    // The shared reader of processor performance states; it outlives every sampler.
    IOReportSnapshotReading* frequencySnapshotReader = nullptr;
    std::shared_ptr<ProcessUsageSnapshotReading> processSnapshotReader;
    CPUUsageModel usageModel;
    CPUFrequencyModel frequencyModel;
    TopProcessesModel topProcessesModel{TopProcessesModel::Resource::cpu};

    static platform::ContinuousDuration interval() { return std::chrono::seconds(1); }
    static CPUUsageState placeholderState() { return CPUUsageState::collecting(); }

    void prepare();
    CPUUsageState sample();
    void finish();

private:
    CPUFrequencyState readFrequencies();
};

}  // namespace pelorix

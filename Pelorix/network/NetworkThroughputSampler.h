#pragma once

#include <chrono>
#include <memory>

#include "Pelorix/network/NetworkThroughput.h"
#include "Pelorix/readers/NetworkSnapshotReading.h"
#include "Pelorix/readers/NetworkTopProcessesModel.h"
#include "platform/Clock.h"

namespace pelorix {

// One network sample per second: the per-process bandwidth (while a popover wants it) and every
// interface's counters, turned into rates by the speed model. A value: the sampling engine copies
// it into every run, so each run starts without a baseline.
//
// It never acquires the per-process bandwidth reader (the popover's coordinator does), so it
// never releases it either: a run that ends while the popover stays open (sleep) leaves the
// popover's demand in place, and top processes come back after wake.
struct NetworkThroughputSampler {
    using State = NetworkThroughputState;

    std::shared_ptr<NetworkSnapshotReading> snapshotReader;
    // Uptime for the rates; the process-wide clock unless a test injects one.
    const platform::Clock* clock = &platform::SystemClock::shared();
    NetworkSpeedModel model;
    NetworkTopProcessesModel topProcessesModel;

    static platform::ContinuousDuration interval() { return std::chrono::seconds(1); }
    static NetworkThroughputState placeholderState() { return NetworkThroughputState::collecting(); }

    void prepare() {}
    NetworkThroughputState sample();
    void finish() {}

private:
    TopProcessesState readTopProcesses();
};

}  // namespace pelorix

#pragma once

#include <optional>

#include "Pelorix/readers/ProcessUsageSnapshot.h"
#include "Pelorix/readers/ProcessUsageSnapshotReading.h"
#include "Pelorix/readers/TopProcess.h"

namespace pelorix {

// Turns successive process-usage snapshots into the ranked Top Processes list of the CPU, memory
// or disk popover. CPU and disk rates are measured against the previous snapshot of the same
// collection (the baseline); memory ranks each snapshot on its own. A value owned by one sampler.
class TopProcessesModel {
public:
    enum class Resource { cpu, memory, disk };

    explicit TopProcessesModel(Resource resource) : resource_(resource) {}

    TopProcessesState update(const ProcessUsageSnapshot& snapshot);
    // Forget the baseline; samplers call it when the process-usage read fails.
    void reset();

private:
    TopProcessesState rankCPU(const ProcessUsageSnapshot& current, double interval) const;
    TopProcessesState rankDisk(const ProcessUsageSnapshot& current, double interval) const;

    Resource resource_;
    std::optional<ProcessUsageSnapshot> baseline_;
    std::optional<TopProcessesState> latestState_;
};

// One sampling step's top processes through a popover demand: the ranked snapshot while a
// collection delivers one (collectionID becomes the snapshot's), else `collecting` or
// `unavailable` with the model reset (collectionID keeps the demand's current collection).
// No reader gives `unavailable`.
TopProcessesState readTopProcesses(ProcessUsageSnapshotReading* reader, TopProcessesModel& model,
                                   std::optional<platform::Uuid>& collectionID);

}  // namespace pelorix

#include "Pelorix/memory-disk-battery/DiskUsageSampler.h"

#include <exception>

namespace pelorix {

DiskUsageState DiskUsageSampler::sample() {
    DiskSnapshot snapshot;
    try {
        // The reader lists the volumes and then the counters; counters it cannot read leave the
        // device list empty, which the model reports as activity unavailable.
        snapshot = snapshotReader->read();
    } catch (const std::exception&) {
        model = DiskUsageModel();
        topProcessesModel.reset();
        return DiskUsageState::unavailable();
    }
    std::optional<platform::Uuid> collectionID;
    TopProcessesState topProcesses = readTopProcesses(processSnapshotReader.get(), topProcessesModel, collectionID);
    DiskUsageState state =
        model.update(std::move(snapshot.volumes), snapshot.devices, std::move(topProcesses), clock->secondsSinceBoot());
    if (auto* measured = state.mutableSample()) measured->processCollectionID = collectionID;
    return state;
}

void DiskUsageSampler::finish() {
    if (processSnapshotReader) processSnapshotReader->reset();
}

}  // namespace pelorix

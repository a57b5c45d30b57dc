/*
 * Turns one memory snapshot and a process ranking into a single state. A snapshot read that throws
 * ends the sample early as unavailable, before any process is read.
 */
#include "Pelorix/memory-disk-battery/MemoryUsageSampler.h"

#include <exception>

namespace pelorix {

MemoryUsageState MemoryUsageSampler::sample() {
    MemorySnapshot snapshot;
    try {
        snapshot = snapshotReader->read();
    } catch (const std::exception&) {
        // The reason is not shown; the next sample tries again and ranks processes afresh.
        topProcessesModel.reset();
        return MemoryUsageState::unavailable();
    }
    std::optional<platform::Uuid> collectionID;
    const TopProcessesState topProcesses =
        readTopProcesses(processSnapshotReader.get(), topProcessesModel, collectionID);
    MemoryUsageState state = model.state(snapshot, topProcesses);
    // Runs after readTopProcesses(), which is handed collectionID to fill; a state without a
    // sample has nowhere to keep it.
    if (auto* measured = state.mutableSample()) measured->processCollectionID = collectionID;
    return state;
}

void MemoryUsageSampler::finish() {
    if (processSnapshotReader) processSnapshotReader->reset();
}

}  // namespace pelorix

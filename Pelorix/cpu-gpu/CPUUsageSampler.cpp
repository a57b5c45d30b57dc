#include "Pelorix/cpu-gpu/CPUUsageSampler.h"

#include <exception>
#include <variant>

namespace pelorix {

void CPUUsageSampler::prepare() {
    if (frequencySnapshotReader) frequencySnapshotReader->addConsumer();
}

void CPUUsageSampler::finish() {
    if (processSnapshotReader) processSnapshotReader->reset();
    if (frequencySnapshotReader) frequencySnapshotReader->removeConsumer();
}

CPUUsageState CPUUsageSampler::sample() {
    CPUSnapshot snapshot;
    try {
        snapshot = snapshotReader->read();
    } catch (const std::exception&) {
        // The reason is not shown; the next sample starts over from a new baseline.
        frequencyModel.clearBaseline();
        topProcessesModel.reset();
        usageModel.clearBaseline();
        return CPUUsageState::unavailable();
    }
    const CPUFrequencyState frequencies = readFrequencies();
    std::optional<platform::Uuid> collectionID;
    const TopProcessesState topProcesses = readTopProcesses(collectionID);
    CPUUsageState state = usageModel.update(snapshot, frequencies, topProcesses);
    if (auto* measured = state.mutableSample()) measured->processCollectionID = collectionID;
    return state;
}

CPUFrequencyState CPUUsageSampler::readFrequencies() {
    if (!frequencySnapshotReader) return CPUFrequencyState::unavailable();
    try {
        return frequencyModel.update(frequencySnapshotReader->snapshot());
    } catch (const std::exception&) {
        frequencyModel.clearBaseline();
        return CPUFrequencyState::unavailable();
    }
}

TopProcessesState CPUUsageSampler::readTopProcesses(std::optional<platform::Uuid>& collectionID) {
    if (!processSnapshotReader) return TopProcessesState::unavailable();
    collectionID = processSnapshotReader->collectionID();
    ProcessUsageReadResult result;
    try {
        result = processSnapshotReader->snapshot();
    } catch (const std::exception&) {
        topProcessesModel.reset();
        return TopProcessesState::unavailable();
    }
    if (const auto* snapshot = std::get_if<ProcessUsageSnapshot>(&result)) {
        collectionID = snapshot->collectionID;
        return topProcessesModel.update(*snapshot);
    }
    topProcessesModel.reset();
    return std::get<ProcessUsageSnapshotReadError>(result) == ProcessUsageSnapshotReadError::collecting
               ? TopProcessesState::collecting()
               : TopProcessesState::unavailable();
}

}  // namespace pelorix

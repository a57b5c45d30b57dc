#include "Pelorix/cpu-gpu/CPUUsageSampler.h"

#include <exception>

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
    const TopProcessesState topProcesses =
        pelorix::readTopProcesses(processSnapshotReader.get(), topProcessesModel, collectionID);
    CPUUsageState state = usageModel.update(snapshot, frequencies, topProcesses);
    if (auto* measured = state.mutableSample()) measured->processCollectionID = collectionID;
    return state;
}

CPUFrequencyState CPUUsageSampler::readFrequencies() {
    if (!frequencySnapshotReader) return CPUFrequencyState::unavailable();
    try {
        auto read = frequencySnapshotReader->trySnapshot();
        if (read.snapshot) return frequencyModel.update(*read.snapshot);
    } catch (const std::exception&) {
    }
    frequencyModel.clearBaseline();
    return CPUFrequencyState::unavailable();
}

}  // namespace pelorix

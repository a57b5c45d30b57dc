/*
 * Holds the rules that decide whether a memory sample may be shown. The model copies a snapshot
 * into a sample and validates the state, and measurement() applies the same validity check on each
 * later read, so a sample altered through mutableSample() is checked again.
 */
#include "Pelorix/memory-disk-battery/MemoryUsage.h"

#include "Pelorix/modules/UsageMenuBarPresentation.h"

namespace pelorix {

bool MemoryUsageSample::isValid() const {
    return installedMemoryBytes != 0 && breakdown.wiredBytes != 0 && memoryCountsFitInstalled(*this);
}

std::uint64_t MemoryUsageSample::usedBytes() const {
    return breakdown.appBytes + breakdown.wiredBytes + breakdown.compressedBytes;
}

double MemoryUsageSample::usedFraction() const {
    return memoryUsedFraction(*this);
}

std::optional<MemoryUsageSample> MemoryUsageState::measurement() const {
    if (kind_ != Kind::known || !sample_.isValid()) return std::nullopt;
    return sample_;
}

// Goes through measurement(), so an invalid sample yields no id even if it carries one.
std::optional<platform::Uuid> MemoryUsageState::processCollectionID() const {
    auto sample = measurement();
    return sample ? sample->processCollectionID : std::nullopt;
}

// Works on a copy. The id is cleared along with the processes it belongs to; a state without a
// sample is returned unchanged.
MemoryUsageState MemoryUsageState::withoutTopProcesses() const {
    MemoryUsageState state = *this;
    if (auto* sample = state.mutableSample()) {
        sample->topProcesses = TopProcessesState::collecting();
        sample->processCollectionID.reset();
    }
    return state;
}

MemoryUsageState MemoryUsageState::validated() const {
    if (measurement() || kind_ == Kind::collecting) return *this;
    return unavailable();
}

MemoryUsageState MemoryUsageModel::state(const MemorySnapshot& snapshot, const TopProcessesState& topProcesses) const {
    MemoryUsageSample sample;
    sample.installedMemoryBytes = snapshot.installedMemoryBytes;
    sample.breakdown = snapshot.breakdown;
    sample.swap = snapshot.swap;
    sample.pressureLevel = snapshot.pressureLevel;
    sample.topProcesses = topProcesses;
    // The collection id isn't set here. If validation fails, the result is unavailable and
    // mutableSample() returns null on it.
    return MemoryUsageState::known(std::move(sample)).validated();
}

}  // namespace pelorix

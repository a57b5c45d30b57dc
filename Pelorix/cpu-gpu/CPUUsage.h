#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "Pelorix/cpu-gpu/CPUFrequency.h"
#include "Pelorix/readers/CPUSnapshot.h"
#include "Pelorix/readers/TopProcess.h"
#include "platform/Uuid.h"

namespace pelorix {

struct CPUCoreUsage {
    std::int64_t coreIndex = 0;
    CPUCoreClusterKind clusterKind = CPUCoreClusterKind::unspecified;
    std::optional<double> busyFraction;  // none when no tick of the core elapsed

    friend bool operator==(const CPUCoreUsage&, const CPUCoreUsage&) = default;
};

// Every field of a load average is finite and not negative.
bool isValid(const CPULoadAverages& loadAverages);

struct CPUUsageSample {
    double overallBusyFraction = 0;
    std::vector<CPUCoreUsage> coreUsages;
    CPULoadAverages loadAverages;
    double uptime = 0;
    CPUFrequencyState frequencyState = CPUFrequencyState::unavailable();
    TopProcessesState topProcesses = TopProcessesState::collecting();
    std::optional<platform::Uuid> processCollectionID;

    // Cores present, load averages and uptime usable, every fraction finite within 0 to 1.
    bool isValid() const;

    friend bool operator==(const CPUUsageSample&, const CPUUsageSample&) = default;
};

class CPUUsageState {
public:
    using Measurement = CPUUsageSample;
    enum class Kind { known, collecting, unavailable };

    static CPUUsageState known(CPUUsageSample sample) { return CPUUsageState(Kind::known, std::move(sample)); }
    static CPUUsageState collecting() { return CPUUsageState(Kind::collecting); }
    static CPUUsageState unavailable() { return CPUUsageState(Kind::unavailable); }

    Kind kind() const { return kind_; }
    // The sample of a known state, valid or not.
    const CPUUsageSample* sample() const { return kind_ == Kind::known ? &sample_ : nullptr; }
    CPUUsageSample* mutableSample() { return kind_ == Kind::known ? &sample_ : nullptr; }

    // The sample when it is known and valid: what every consumer shows.
    std::optional<CPUUsageSample> measurement() const;
    bool isHardwareMissing() const { return false; }
    std::optional<platform::Uuid> processCollectionID() const;
    CPUUsageState withoutTopProcesses() const;

    friend bool operator==(const CPUUsageState&, const CPUUsageState&) = default;

private:
    explicit CPUUsageState(Kind kind, CPUUsageSample sample = {}) : kind_(kind), sample_(std::move(sample)) {}
    Kind kind_;
    CPUUsageSample sample_;
};

// Busy fractions from the tick counters of two successive snapshots. Owned by one sampler.
class CPUUsageModel {
public:
    CPUUsageState update(const CPUSnapshot& snapshot, const CPUFrequencyState& frequencyState,
                         const TopProcessesState& topProcesses);

    void clearBaseline() { baselineCoreTicks_.reset(); }
    const std::optional<std::vector<CPUCoreTicks>>& baselineCoreTicks() const { return baselineCoreTicks_; }

private:
    std::optional<std::vector<CPUCoreTicks>> baselineCoreTicks_;
};

// The kind of every core from the clusters in order; all unspecified when the clusters do not
// account for exactly coreCount cores.
std::vector<CPUCoreClusterKind> coreClusterKinds(const std::vector<CPUCoreCluster>& clusters, std::size_t coreCount);

}  // namespace pelorix

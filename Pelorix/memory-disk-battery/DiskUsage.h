#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "Pelorix/readers/DiskSnapshot.h"
#include "Pelorix/readers/TopProcess.h"
#include "platform/Uuid.h"

namespace pelorix {

// Combined rates of all physical disks over the last interval, in bytes per second.
struct DiskActivitySample {
    double readBytesPerSecond = 0;
    double writtenBytesPerSecond = 0;
    friend bool operator==(const DiskActivitySample&, const DiskActivitySample&) = default;
};

struct DiskActivityState {
    enum class Kind { known, collecting, unavailable };
    Kind kind = Kind::collecting;
    DiskActivitySample sample;  // meaningful only when known

    static DiskActivityState known(DiskActivitySample sample) { return {Kind::known, sample}; }
    static DiskActivityState collecting() { return {Kind::collecting, {}}; }
    static DiskActivityState unavailable() { return {Kind::unavailable, {}}; }

    // The rates when they are known, finite and not negative.
    std::optional<DiskActivitySample> usableRates() const;

    friend bool operator==(const DiskActivityState& a, const DiskActivityState& b) {
        return a.kind == b.kind && (a.kind != Kind::known || a.sample == b.sample);
    }
};

struct DiskUsageSample {
    std::vector<DiskVolumeSnapshot> volumes;  // in the reader's order
    DiskActivityState activity = DiskActivityState::collecting();
    // The run of comparable counter readings this sample belongs to; the history restarts with
    // every new run so rates of two runs are never mixed.
    std::uint64_t activityContinuity = 0;
    TopProcessesState topProcesses = TopProcessesState::collecting();
    std::optional<platform::Uuid> processCollectionID;

    // The first volume marked as the startup volume.
    const DiskVolumeSnapshot* startupVolume() const;

    friend bool operator==(const DiskUsageSample&, const DiskUsageSample&) = default;
};

class DiskUsageState {
public:
    using Measurement = DiskUsageSample;
    enum class Kind { known, collecting, unavailable };

    static DiskUsageState known(DiskUsageSample sample) { return DiskUsageState(Kind::known, std::move(sample)); }
    static DiskUsageState collecting() { return DiskUsageState(Kind::collecting); }
    static DiskUsageState unavailable() { return DiskUsageState(Kind::unavailable); }

    Kind kind() const { return kind_; }
    const DiskUsageSample* sample() const { return kind_ == Kind::known ? &sample_ : nullptr; }
    DiskUsageSample* mutableSample() { return kind_ == Kind::known ? &sample_ : nullptr; }

    // Every known sample counts, whatever its activity.
    std::optional<DiskUsageSample> measurement() const;
    bool isHardwareMissing() const { return false; }
    std::optional<platform::Uuid> processCollectionID() const;
    DiskUsageState withoutTopProcesses() const;

    friend bool operator==(const DiskUsageState&, const DiskUsageState&) = default;

private:
    explicit DiskUsageState(Kind kind, DiskUsageSample sample = {}) : kind_(kind), sample_(std::move(sample)) {}
    Kind kind_;
    DiskUsageSample sample_;
};

// Read and write rates from the disks' cumulative counters of successive readings. A value owned
// by one sampler; a new one starts without a baseline at continuity 0.
class DiskUsageModel {
public:
    // Always known; the activity says whether there are rates.
    DiskUsageState update(std::vector<DiskVolumeSnapshot> volumes, const std::vector<DiskDeviceCounters>& devices,
                          TopProcessesState topProcesses, double uptime);

    std::uint64_t activityContinuity() const { return activityContinuity_; }
    bool hasBaseline() const { return previousTime_.has_value(); }

private:
    DiskActivityState breakRun();
    void storeBaseline(std::map<std::uint64_t, DiskDeviceCounters> devices, double uptime);

    std::map<std::uint64_t, DiskDeviceCounters> previousDevices_;
    std::optional<double> previousTime_;
    std::uint64_t activityContinuity_ = 0;
};

}  // namespace pelorix

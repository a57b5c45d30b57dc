/*
 * Turns successive readings of per-disk byte counters into read and write rates and packs them
 * with the volumes and processes into a known state. The model keeps the last reading as a
 * baseline; a rate needs two readings of the same disks with time between them. A reading that
 * cannot be compared ends the run through breakRun, so the next good one only sets a new baseline
 * and reports collecting.
 */
#include "Pelorix/memory-disk-battery/DiskUsage.h"

#include <cmath>
#include <limits>

namespace pelorix {

namespace {

std::uint64_t saturatingAdd(std::uint64_t a, std::uint64_t b) {
    std::uint64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) return std::numeric_limits<std::uint64_t>::max();
    return sum;
}

// Compares only the ids, not the counters. With equal sizes, finding each id of one map in the
// other proves the sets equal.
bool sameDisks(const std::map<std::uint64_t, DiskDeviceCounters>& a,
               const std::map<std::uint64_t, DiskDeviceCounters>& b) {
    if (a.size() != b.size()) return false;
    for (const auto& [id, counters] : a) {
        if (!b.contains(id)) return false;
    }
    return true;
}

}  // namespace

std::optional<DiskActivitySample> DiskActivityState::usableRates() const {
    if (kind != Kind::known) return std::nullopt;
    const double r = sample.readBytesPerSecond;
    const double w = sample.writtenBytesPerSecond;
    if (!std::isfinite(r) || !std::isfinite(w) || r < 0 || w < 0) return std::nullopt;
    return sample;
}

// The first volume marked as startup wins. The pointer leads into the volumes vector and is lost
// when that changes.
const DiskVolumeSnapshot* DiskUsageSample::startupVolume() const {
    for (const auto& volume : volumes) {
        if (volume.isStartup) return &volume;
    }
    return nullptr;
}

std::optional<DiskUsageSample> DiskUsageState::measurement() const {
    if (kind_ != Kind::known) return std::nullopt;
    return sample_;
}

std::optional<platform::Uuid> DiskUsageState::processCollectionID() const {
    return kind_ == Kind::known ? sample_.processCollectionID : std::nullopt;
}

// Works on a copy. The collection id goes together with the processes it belongs to.
DiskUsageState DiskUsageState::withoutTopProcesses() const {
    DiskUsageState state = *this;
    if (auto* sample = state.mutableSample()) {
        sample->topProcesses = TopProcessesState::collecting();
        sample->processCollectionID.reset();
    }
    return state;
}

// Forgets the baseline, so no later rate spans the gap, and raises the continuity number so
// samples on either side can be told apart.
DiskActivityState DiskUsageModel::breakRun() {
    previousDevices_.clear();
    previousTime_.reset();
    ++activityContinuity_;  // wraps around at 2^64
    return DiskActivityState::unavailable();
}

void DiskUsageModel::storeBaseline(std::map<std::uint64_t, DiskDeviceCounters> devices, double uptime) {
    previousDevices_ = std::move(devices);
    previousTime_ = uptime;
}

DiskUsageState DiskUsageModel::update(std::vector<DiskVolumeSnapshot> volumes,
                                      const std::vector<DiskDeviceCounters>& devices, TopProcessesState topProcesses,
                                      double uptime) {
    auto activity = [&]() -> DiskActivityState {
        if (!std::isfinite(uptime)) return breakRun();
        std::map<std::uint64_t, DiskDeviceCounters> current;
        for (const auto& device : devices) {
            if (!current.emplace(device.id, device).second) return breakRun();  // one disk listed twice
        }
        if (current.empty()) return breakRun();
        if (!previousTime_) {
            storeBaseline(std::move(current), uptime);
            return DiskActivityState::collecting();
        }
        // A disk added or removed makes the totals incomparable. The new set becomes the baseline
        // at once, so rates can return with the next reading.
        if (!sameDisks(current, previousDevices_)) {
            ++activityContinuity_;
            storeBaseline(std::move(current), uptime);
            return DiskActivityState::collecting();
        }
        const double elapsed = uptime - *previousTime_;
        if (!std::isfinite(elapsed) || !(elapsed > 0)) return breakRun();
        std::uint64_t readTotal = 0;
        std::uint64_t writtenTotal = 0;
        for (const auto& [id, now] : current) {
            const auto& before = previousDevices_.at(id);
            // A counter that went backwards would wrap around in the unsigned subtraction below
            // and give a huge rate.
            if (now.readBytes < before.readBytes || now.writtenBytes < before.writtenBytes) return breakRun();
            readTotal = saturatingAdd(readTotal, now.readBytes - before.readBytes);
            writtenTotal = saturatingAdd(writtenTotal, now.writtenBytes - before.writtenBytes);
        }
        // Must follow the loop, which still reads the old baseline, and it empties current.
        storeBaseline(std::move(current), uptime);
        // 3,000,000 bytes over 1.5 seconds give 2,000,000 bytes per second.
        const double readRate = static_cast<double>(readTotal) / elapsed;
        const double writtenRate = static_cast<double>(writtenTotal) / elapsed;
        // A tiny elapsed time can push the division to infinity; this also drops the baseline just
        // stored.
        if (!std::isfinite(readRate) || !std::isfinite(writtenRate)) return breakRun();
        return DiskActivityState::known({readRate, writtenRate});
    }();
    DiskUsageSample sample;
    sample.volumes = std::move(volumes);
    sample.activity = activity;
    // Read after the activity is worked out, so a break in this very update already shows in its
    // sample.
    sample.activityContinuity = activityContinuity_;
    sample.topProcesses = std::move(topProcesses);
    return DiskUsageState::known(std::move(sample));
}

}  // namespace pelorix

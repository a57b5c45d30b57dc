#include "Pelorix/cpu-gpu/CPUUsage.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pelorix {

namespace {

bool isUsableAmount(double value) { return std::isfinite(value) && value >= 0; }
bool isFraction(double value) { return std::isfinite(value) && value >= 0 && value <= 1; }

constexpr std::uint64_t saturated = std::numeric_limits<std::uint64_t>::max();

std::uint64_t saturatingAdd(std::uint64_t sum, std::uint64_t value) {
    return value > saturated - sum ? saturated : sum + value;
}

bool wentBackwards(const CPUCoreTicks& baseline, const CPUCoreTicks& current) {
    return current.user < baseline.user || current.system < baseline.system || current.nice < baseline.nice ||
           current.idle < baseline.idle;
}

}  // namespace

bool isValid(const CPULoadAverages& loadAverages) {
    return isUsableAmount(loadAverages.oneMinute) && isUsableAmount(loadAverages.fiveMinutes) &&
           isUsableAmount(loadAverages.fifteenMinutes);
}

bool CPUUsageSample::isValid() const {
    if (coreUsages.empty() || !pelorix::isValid(loadAverages) || !isUsableAmount(uptime)) return false;
    if (!isFraction(overallBusyFraction)) return false;
    return std::all_of(coreUsages.begin(), coreUsages.end(), [](const CPUCoreUsage& usage) {
        return !usage.busyFraction || isFraction(*usage.busyFraction);
    });
}

std::optional<CPUUsageSample> CPUUsageState::measurement() const {
    if (kind_ == Kind::known && sample_.isValid()) return sample_;
    return std::nullopt;
}

std::optional<platform::Uuid> CPUUsageState::processCollectionID() const {
    auto sample = measurement();
    return sample ? sample->processCollectionID : std::nullopt;
}

CPUUsageState CPUUsageState::withoutTopProcesses() const {
    if (kind_ != Kind::known) return *this;
    CPUUsageSample sample = sample_;
    sample.topProcesses = TopProcessesState::collecting();
    sample.processCollectionID.reset();
    return known(std::move(sample));
}

std::vector<CPUCoreClusterKind> coreClusterKinds(const std::vector<CPUCoreCluster>& clusters, std::size_t coreCount) {
    std::vector<CPUCoreClusterKind> kinds;
    for (const auto& cluster : clusters) {
        if (cluster.coreCount < 1) continue;
        // A count beyond the cores can never add up; stop before it allocates.
        if (static_cast<std::uint64_t>(cluster.coreCount) > coreCount - std::min(coreCount, kinds.size())) {
            return std::vector<CPUCoreClusterKind>(coreCount, CPUCoreClusterKind::unspecified);
        }
        kinds.insert(kinds.end(), static_cast<std::size_t>(cluster.coreCount), cluster.kind);
    }
    if (kinds.size() != coreCount) return std::vector<CPUCoreClusterKind>(coreCount, CPUCoreClusterKind::unspecified);
    return kinds;
}

CPUUsageState CPUUsageModel::update(const CPUSnapshot& snapshot, const CPUFrequencyState& frequencyState,
                                    const TopProcessesState& topProcesses) {
    const auto& current = snapshot.coreTicks;
    const std::size_t n = current.size();
    if (n == 0) {
        baselineCoreTicks_.reset();
        return CPUUsageState::unavailable();
    }
    if (!baselineCoreTicks_ || baselineCoreTicks_->size() != n) {
        baselineCoreTicks_ = current;
        return CPUUsageState::collecting();
    }
    const auto kinds = coreClusterKinds(snapshot.clusters, n);
    const auto& baseline = *baselineCoreTicks_;
    std::uint64_t busySum = 0;
    std::uint64_t totalSum = 0;
    CPUUsageSample sample;
    sample.coreUsages.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const auto& b = baseline[i];
        const auto& c = current[i];
        if (wentBackwards(b, c)) {
            baselineCoreTicks_.reset();
            return CPUUsageState::unavailable();
        }
        const std::uint64_t busy =
            saturatingAdd(saturatingAdd(c.user - b.user, c.system - b.system), c.nice - b.nice);
        const std::uint64_t total = saturatingAdd(busy, c.idle - b.idle);
        busySum = saturatingAdd(busySum, busy);
        totalSum = saturatingAdd(totalSum, total);
        std::optional<double> fraction;
        if (total != 0) fraction = std::clamp(static_cast<double>(busy) / static_cast<double>(total), 0.0, 1.0);
        sample.coreUsages.push_back({static_cast<std::int64_t>(i), kinds[i], fraction});
    }
    if (totalSum == 0 || totalSum == saturated || busySum == saturated) {
        baselineCoreTicks_.reset();
        return CPUUsageState::unavailable();
    }
    sample.overallBusyFraction = static_cast<double>(busySum) / static_cast<double>(totalSum);
    sample.loadAverages = snapshot.loadAverages;
    sample.uptime = snapshot.uptime;
    sample.frequencyState = frequencyState;
    sample.topProcesses = topProcesses;
    if (!sample.isValid()) {
        baselineCoreTicks_.reset();
        return CPUUsageState::unavailable();
    }
    baselineCoreTicks_ = current;
    return CPUUsageState::known(std::move(sample));
}

}  // namespace pelorix

#include "Pelorix/cpu-gpu/GPUUtilization.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <set>

#include "Pelorix/cpu-gpu/PerformanceStateNames.h"

namespace pelorix {

namespace {

bool isSelected(const IOReportChannelSnapshot& channel) {
    return channel.group == "GPU Stats" && channel.subgroup == "GPU Performance States";
}

struct Growth {
    std::uint64_t total = 0;
    std::uint64_t active = 0;
};

std::optional<Growth> residencyGrowth(const GPUUtilizationModel::Reading& baseline,
                                      const GPUUtilizationModel::Reading& current) {
    if (baseline.counters.size() != current.counters.size()) return std::nullopt;
    Growth growth;
    for (std::size_t i = 0; i < current.counters.size(); ++i) {
        const auto& b = baseline.counters[i];
        const auto& c = current.counters[i];
        if (b.key != c.key || b.isActive != c.isActive || c.residency < b.residency) return std::nullopt;
        const std::uint64_t delta = c.residency - b.residency;
        if (__builtin_add_overflow(growth.total, delta, &growth.total)) return std::nullopt;
        if (c.isActive && __builtin_add_overflow(growth.active, delta, &growth.active)) return std::nullopt;
    }
    return growth;
}

}  // namespace

bool GPUUtilizationSample::isValid() const {
    return std::isfinite(utilizationFraction) && utilizationFraction >= 0 && utilizationFraction <= 1 &&
           !hardwareIdentifier.empty();
}

std::optional<GPUUtilizationSample> GPUUtilizationState::measurement() const {
    if (kind_ == Kind::known && sample_.isValid()) return sample_;
    return std::nullopt;
}

std::optional<GPUUtilizationModel::Reading> GPUUtilizationModel::reading(const IOReportSnapshot& snapshot) {
    std::vector<const IOReportChannelSnapshot*> channels;
    for (const auto& channel : snapshot.channels) {
        if (isSelected(channel)) channels.push_back(&channel);
    }
    if (channels.empty()) return std::nullopt;
    std::stable_sort(channels.begin(), channels.end(), [](const auto* a, const auto* b) { return a->name < b->name; });
    Reading reading;
    std::set<std::string> keys;
    bool hasActive = false;
    bool hasIdle = false;
    for (const auto* channel : channels) {
        if (channel->name.empty() || channel->states.empty()) return std::nullopt;
        auto states = channel->states;
        std::stable_sort(states.begin(), states.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
        for (const auto& state : states) {
            if (state.name.empty()) return std::nullopt;
            std::string key = channel->name + '\x1F' + state.name;
            if (!keys.insert(key).second) return std::nullopt;
            const bool active = !isIdlePerformanceStateName(state.name);
            hasActive = hasActive || active;
            hasIdle = hasIdle || !active;
            reading.counters.push_back({std::move(key), state.residency, active});
        }
    }
    if (!hasActive || !hasIdle) return std::nullopt;
    for (std::size_t i = 0; i < reading.counters.size(); ++i) {
        if (i > 0) reading.hardwareIdentifier += '\x1E';
        reading.hardwareIdentifier += reading.counters[i].key;
    }
    return reading;
}

GPUUtilizationState GPUUtilizationModel::update(const IOReportSnapshot& snapshot) {
    auto current = reading(snapshot);
    if (!current) {
        baseline_.reset();
        return GPUUtilizationState::unavailable();
    }
    if (!baseline_ || baseline_->hardwareIdentifier != current->hardwareIdentifier) {
        baseline_ = std::move(current);
        return GPUUtilizationState::collecting();
    }
    const auto growth = residencyGrowth(*baseline_, *current);
    if (!growth || growth->total == 0) {
        baseline_.reset();
        return GPUUtilizationState::unavailable();
    }
    GPUUtilizationSample sample{static_cast<double>(growth->active) / static_cast<double>(growth->total),
                                current->hardwareIdentifier};
    if (!sample.isValid()) {
        baseline_.reset();
        return GPUUtilizationState::unavailable();
    }
    baseline_ = std::move(current);
    return GPUUtilizationState::known(std::move(sample));
}

void GPUUtilizationSampler::prepare() {
    if (snapshotReader) snapshotReader->addConsumer();
}

GPUUtilizationState GPUUtilizationSampler::sample() {
    if (!snapshotReader) return GPUUtilizationState::unavailable();
    try {
        auto read = snapshotReader->trySnapshot();
        if (read.snapshot) return model.update(*read.snapshot);
    } catch (const std::exception&) {
    }
    model.clearBaseline();
    return GPUUtilizationState::unavailable();
}

void GPUUtilizationSampler::finish() {
    if (snapshotReader) snapshotReader->removeConsumer();
}

}  // namespace pelorix

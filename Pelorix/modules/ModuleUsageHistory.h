#pragma once

#include <cstddef>
#include <vector>

#include "Pelorix/modules/ModuleHistoryMetric.h"

namespace pelorix {

// A module's recent measurements, oldest first, never more than the metric's capacity.
// Placeholders, unusable states and a change of series restart it.
template <ModuleHistoryMetric Metric>
struct ModuleUsageHistory {
    using State = typename Metric::State;
    using Measurement = typename State::Measurement;

    std::vector<Measurement> samples;

    void record(const State& state) {
        auto measurement = state.measurement();
        if (!measurement) {
            samples.clear();
            return;
        }
        if (!samples.empty() && !Metric::isSameSeries(*measurement, samples.back())) samples.clear();
        samples.push_back(std::move(*measurement));
        const std::size_t capacity = Metric::historyCapacity;
        if (samples.size() > capacity) {
            samples.erase(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(samples.size() - capacity));
        }
    }

    void removeAll() { samples.clear(); }

    friend bool operator==(const ModuleUsageHistory&, const ModuleUsageHistory&) = default;
};

// What a coordinator publishes: the state and the history it was folded into, as one pair so
// observers never see one without the other.
template <ModuleHistoryMetric Indicator>
struct ModulePublishedState {
    typename Indicator::State usageState;
    ModuleUsageHistory<Indicator> history;

    friend bool operator==(const ModulePublishedState&, const ModulePublishedState&) = default;
};

}  // namespace pelorix

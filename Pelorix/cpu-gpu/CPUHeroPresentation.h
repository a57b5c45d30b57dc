#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Pelorix/cpu-gpu/CPUUsage.h"
#include "Pelorix/cpu-gpu/UsageHeroStage.h"

namespace pelorix {

// What the processor popover's hero stage shows, rebuilt from the state and history on every
// redraw.
struct CPUHeroPresentation {
    enum class State { collectingUsage, unavailableUsage, measured };

    State state = State::collectingUsage;
    std::string usageValueText;
    std::string usageUnitText;
    std::optional<double> usageFraction;
    std::string peakText;
    std::vector<std::optional<double>> historySlots;
    std::optional<double> peakFraction;
    std::optional<std::string> guidance;
    std::string accessibilityLabel;

    static CPUHeroPresentation make(const CPUUsageState& state, const std::vector<CPUUsageSample>& history);

    // What the shared stage draws.
    UsageHeroContent content() const;

    friend bool operator==(const CPUHeroPresentation&, const CPUHeroPresentation&) = default;
};

std::vector<std::optional<double>> heroFractionSlots(int count, const std::vector<CPUUsageSample>& cpuHistory);

}  // namespace pelorix

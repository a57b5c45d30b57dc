#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Pelorix/cpu-gpu/CPUPopoverPresentation.h"
#include "Pelorix/cpu-gpu/GPUUtilization.h"
#include "Pelorix/cpu-gpu/UsageHeroStage.h"

namespace pelorix {

struct GPUPopoverPresentation {
    std::string utilizationText;
    std::optional<double> utilizationFraction;
    std::optional<std::string> guidance;
    std::string accessibilityLabel;

    static GPUPopoverPresentation make(const GPUUtilizationState& state);
    static UsageHistoryTexts historyTexts(const std::vector<GPUUtilizationSample>& history);
    // "60 seconds".
    static const std::string& historyWindowCaption();

    friend bool operator==(const GPUPopoverPresentation&, const GPUPopoverPresentation&) = default;
};

struct GPUHeroPresentation {
    enum class State { collectingUtilization, unavailableUtilization, measured };

    State state = State::collectingUtilization;
    std::string utilizationValueText;
    std::string utilizationUnitText;
    std::optional<double> utilizationFraction;
    std::string peakText;
    std::vector<std::optional<double>> historySlots;
    std::optional<double> peakFraction;
    std::optional<std::string> guidance;
    std::string accessibilityLabel;

    static GPUHeroPresentation make(const GPUUtilizationState& state, const std::vector<GPUUtilizationSample>& history);
    UsageHeroContent content() const;

    friend bool operator==(const GPUHeroPresentation&, const GPUHeroPresentation&) = default;
};

std::vector<std::optional<double>> heroFractionSlots(int count, const std::vector<GPUUtilizationSample>& gpuHistory);

}  // namespace pelorix

#include "Pelorix/cpu-gpu/GPUPresentation.h"

#include "Pelorix/modules/PercentTexts.h"
#include "Pelorix/modules/UsageMenuBarPresentation.h"

namespace pelorix {

namespace {

const std::string emDash = "\u2014";

GPUHeroPresentation::State heroState(const GPUUtilizationState& state) {
    switch (state.kind()) {
        case GPUUtilizationState::Kind::collecting: return GPUHeroPresentation::State::collectingUtilization;
        case GPUUtilizationState::Kind::unavailable: return GPUHeroPresentation::State::unavailableUtilization;
        case GPUUtilizationState::Kind::known:
            return state.measurement() ? GPUHeroPresentation::State::measured
                                       : GPUHeroPresentation::State::unavailableUtilization;
    }
    return GPUHeroPresentation::State::unavailableUtilization;
}

}  // namespace

GPUPopoverPresentation GPUPopoverPresentation::make(const GPUUtilizationState& state) {
    if (auto sample = state.measurement()) {
        const double f = sample->utilizationFraction;
        return {percentText(f), f, std::nullopt, "Current GPU utilization: " + spokenPercentText(f)};
    }
    if (state.kind() == GPUUtilizationState::Kind::collecting) {
        return {emDash, std::nullopt, "Collecting GPU utilization\u2026", "Collecting GPU utilization"};
    }
    return {emDash, std::nullopt, "GPU utilization is currently unavailable.", "GPU utilization unavailable"};
}

UsageHistoryTexts GPUPopoverPresentation::historyTexts(const std::vector<GPUUtilizationSample>& history) {
    const auto peak = peakGPUUtilizationSample(history);
    return usageHistoryTexts(peak ? std::optional(peak->utilizationFraction) : std::nullopt, "GPU utilization",
                             "utilization");
}

const std::string& GPUPopoverPresentation::historyWindowCaption() { return usageHistoryWindowCaption(); }

std::vector<std::optional<double>> heroFractionSlots(int count, const std::vector<GPUUtilizationSample>& gpuHistory) {
    return heroFractionSlots(count, historyValues(gpuHistory, [](const GPUUtilizationSample& sample) {
                                 return sample.utilizationFraction;
                             }));
}

GPUHeroPresentation GPUHeroPresentation::make(const GPUUtilizationState& state,
                                              const std::vector<GPUUtilizationSample>& history) {
    const auto popover = GPUPopoverPresentation::make(state);
    const auto peak = peakGPUUtilizationSample(history);
    const auto peakFraction = peak ? std::optional(peak->utilizationFraction) : std::nullopt;
    const auto texts = usageHistoryTexts(peakFraction, "GPU utilization", "utilization");
    GPUHeroPresentation presentation;
    const auto valueAndUnit =
        popover.utilizationFraction ? percentValueAndUnitText(*popover.utilizationFraction) : std::nullopt;
    presentation.utilizationValueText = valueAndUnit ? valueAndUnit->value : emDash;
    presentation.utilizationUnitText = valueAndUnit ? valueAndUnit->unit : "";
    presentation.utilizationFraction = popover.utilizationFraction;
    presentation.state = heroState(state);
    presentation.historySlots = heroFractionSlots(UsageHeroMetrics::slotCount, history);
    presentation.peakFraction = heroPeakFraction(peakFraction);
    presentation.peakText = texts.peakText;
    presentation.guidance = popover.guidance;
    presentation.accessibilityLabel = popover.accessibilityLabel + ". " + texts.accessibilityText;
    return presentation;
}

UsageHeroContent GPUHeroPresentation::content() const {
    return {state == State::measured, utilizationValueText, utilizationUnitText, utilizationFraction, historySlots,
            peakFraction, guidance, accessibilityLabel, "square.stack.3d.up", static_cast<int>(state), {}, {}};
}

}  // namespace pelorix

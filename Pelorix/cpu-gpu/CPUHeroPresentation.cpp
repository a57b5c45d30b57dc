#include "Pelorix/cpu-gpu/CPUHeroPresentation.h"

#include "Pelorix/cpu-gpu/CPUPopoverPresentation.h"
#include "Pelorix/modules/PercentTexts.h"
#include "Pelorix/modules/UsageMenuBarPresentation.h"

namespace pelorix {

namespace {

CPUHeroPresentation::State heroState(const CPUUsageState& state) {
    switch (state.kind()) {
        case CPUUsageState::Kind::collecting: return CPUHeroPresentation::State::collectingUsage;
        case CPUUsageState::Kind::unavailable: return CPUHeroPresentation::State::unavailableUsage;
        case CPUUsageState::Kind::known:
            return state.measurement() ? CPUHeroPresentation::State::measured
                                       : CPUHeroPresentation::State::unavailableUsage;
    }
    return CPUHeroPresentation::State::unavailableUsage;
}

}  // namespace

std::vector<std::optional<double>> heroFractionSlots(int count, const std::vector<CPUUsageSample>& cpuHistory) {
    return heroFractionSlots(
        count, historyValues(cpuHistory, [](const CPUUsageSample& sample) { return sample.overallBusyFraction; }));
}

CPUHeroPresentation CPUHeroPresentation::make(const CPUUsageState& state, const std::vector<CPUUsageSample>& history) {
    const auto popover = CPUPopoverPresentation::make(state);
    const auto peak = peakCPUUsageSample(history);
    const auto peakFraction = peak ? std::optional(peak->overallBusyFraction) : std::nullopt;
    const auto texts = usageHistoryTexts(peakFraction, "CPU usage", "usage");
    CPUHeroPresentation presentation;
    const auto valueAndUnit =
        popover.overallBusyFraction ? percentValueAndUnitText(*popover.overallBusyFraction) : std::nullopt;
    presentation.usageValueText = valueAndUnit ? valueAndUnit->value : "\u2014";
    presentation.usageUnitText = valueAndUnit ? valueAndUnit->unit : "";
    presentation.usageFraction = popover.overallBusyFraction;
    presentation.state = heroState(state);
    presentation.historySlots = heroFractionSlots(UsageHeroMetrics::slotCount, history);
    presentation.peakFraction = heroPeakFraction(peakFraction);
    presentation.peakText = texts.peakText;
    presentation.guidance = popover.guidance;
    presentation.accessibilityLabel = popover.accessibilityLabel + ". " + texts.accessibilityText;
    return presentation;
}

UsageHeroContent CPUHeroPresentation::content() const {
    return {state == State::measured, usageValueText, usageUnitText, usageFraction, historySlots, peakFraction, guidance,
            accessibilityLabel, "cpu", static_cast<int>(state), {}, {}};
}

}  // namespace pelorix

#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Pelorix/cpu-gpu/UsageHeroStage.h"
#include "Pelorix/memory-disk-battery/MemoryUsage.h"
#include "Pelorix/modules/UsageMenuBarPresentation.h"

namespace pelorix {

// The texts and fractions the memory item, hero stage, popover and settings page show. Byte counts
// use the memory byte texts (binary units, "1 byte"), percents the framework's percent texts.

// Tooltip and spoken label of a valid sample.
UsageTexts memoryUsageTexts(const MemoryUsageSample& sample);

struct MemoryBreakdownRowPresentation {
    MemoryBreakdownComponent component = MemoryBreakdownComponent::app;
    std::string title;
    std::string valueText;
    double capacityFraction = 0;  // the component's bytes over the installed memory
    std::string accessibilityLabel;

    static MemoryBreakdownRowPresentation make(MemoryBreakdownComponent component, const MemoryUsageSample& sample);
    friend bool operator==(const MemoryBreakdownRowPresentation&, const MemoryBreakdownRowPresentation&) = default;
};

struct MemoryBreakdownPresentation {
    std::vector<MemoryBreakdownRowPresentation> rows;  // the four components, or none with guidance
    std::optional<std::string> guidance;

    static MemoryBreakdownPresentation make(const MemoryUsageState& state);
    friend bool operator==(const MemoryBreakdownPresentation&, const MemoryBreakdownPresentation&) = default;
};

struct MemoryPressurePresentation {
    std::string title;
    std::optional<MemoryPressureLevel> level;
    std::optional<std::string> guidance;
    std::string accessibilityLabel;

    static MemoryPressurePresentation make(const MemoryUsageState& state);
    friend bool operator==(const MemoryPressurePresentation&, const MemoryPressurePresentation&) = default;
};

struct MemorySwapTexts {
    std::string valueText;
    std::optional<std::string> detailText;
    std::string accessibilityLabel;

    friend bool operator==(const MemorySwapTexts&, const MemorySwapTexts&) = default;
};

MemorySwapTexts memorySwapTexts(const MemoryUsageState& state);

// The time `sampleCount` two-second samples span: "40 seconds", "1 minute", "2 minutes".
std::string memoryHistoryDurationText(int sampleCount);

struct MemoryHistoryPeakTexts {
    std::string peakValueText;   // the peak's used memory, or "—"
    std::string historySummary;  // spoken
    friend bool operator==(const MemoryHistoryPeakTexts&, const MemoryHistoryPeakTexts&) = default;
};

MemoryHistoryPeakTexts memoryHistoryPeakTexts(const std::vector<MemoryUsageSample>& history);

// The used fractions of the history's last `count` samples in `count` slots, newest last.
std::vector<std::optional<double>> heroFractionSlots(int count, const std::vector<MemoryUsageSample>& memoryHistory);

// What the memory popover's hero stage shows, rebuilt from the state and history on every redraw.
struct MemoryHeroPresentation {
    enum class State { collectingUsage, unavailableUsage, measured };

    State state = State::collectingUsage;
    std::string usedValueText;
    std::string usedUnitText;
    std::optional<double> usedFraction;
    std::string capacityText;  // "of 16.00 GB · 47%"
    std::string peakText;      // drawn by the popover's peak row
    std::vector<std::optional<double>> historySlots;
    std::optional<double> peakFraction;
    std::optional<std::string> guidance;
    std::string accessibilityLabel;

    static constexpr double stageHeight = 118;
    static constexpr double landingSeconds = 2;
    static constexpr double guidanceOffset = 16;

    static MemoryHeroPresentation make(const MemoryUsageState& state, const std::vector<MemoryUsageSample>& history);

    // What the shared stage draws.
    UsageHeroContent content() const;

    friend bool operator==(const MemoryHeroPresentation&, const MemoryHeroPresentation&) = default;
};

}  // namespace pelorix

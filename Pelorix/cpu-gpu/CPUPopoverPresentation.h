#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Pelorix/cpu-gpu/CPUUsage.h"
#include "Pelorix/modules/PaletteColor.h"

namespace pelorix {

// The peak of a history and its spoken description, for a popover's peak row and hero stage.
struct UsageHistoryTexts {
    std::string peakText;
    std::string accessibilityText;
    friend bool operator==(const UsageHistoryTexts&, const UsageHistoryTexts&) = default;
};

// The texts of a history whose highest fraction is `peakFraction` (none when it is empty);
// `subject` is what the module measures ("CPU usage"), `measure` the word for its peak ("usage").
UsageHistoryTexts usageHistoryTexts(std::optional<double> peakFraction, const std::string& subject,
                                    const std::string& measure);
// "60 seconds": the span of every usage history chart.
const std::string& usageHistoryWindowCaption();

// The overall reading of the processor popover.
struct CPUPopoverPresentation {
    std::string overallUsageText;
    std::optional<double> overallBusyFraction;
    std::optional<std::string> guidance;
    std::string accessibilityLabel;

    static CPUPopoverPresentation make(const CPUUsageState& state);
    static UsageHistoryTexts historyTexts(const std::vector<CPUUsageSample>& history);
    // "60 seconds": the span of the history chart.
    static const std::string& historyWindowCaption();

    friend bool operator==(const CPUPopoverPresentation&, const CPUPopoverPresentation&) = default;
};

struct CPUCoreRowPresentation {
    std::int64_t coreIndex = 0;
    std::string title;
    std::string usageText;
    std::optional<double> busyFraction;
    std::string accessibilityLabel;
    friend bool operator==(const CPUCoreRowPresentation&, const CPUCoreRowPresentation&) = default;
};

struct CPUCoreClusterPresentation {
    CPUCoreClusterKind kind = CPUCoreClusterKind::unspecified;
    std::string title;
    std::string countText;
    std::string frequencyText;
    std::string accessibilityLabel;
    std::vector<CPUCoreRowPresentation> cores;
    friend bool operator==(const CPUCoreClusterPresentation&, const CPUCoreClusterPresentation&) = default;
};

struct CPUCoreClustersPresentation {
    std::vector<CPUCoreClusterPresentation> clusters;
    std::optional<std::string> guidance;  // present when there are no clusters to show
    friend bool operator==(const CPUCoreClustersPresentation&, const CPUCoreClustersPresentation&) = default;

    static CPUCoreClustersPresentation make(const CPUUsageState& state);
    // Runs of consecutive cores of one kind, each with the clock of its kind when one can be shown.
    static std::vector<CPUCoreClusterPresentation> clusterPresentations(const std::vector<CPUCoreUsage>& coreUsages,
                                                             const CPUFrequencyState& frequencyState);
};

struct CPULoadAveragesPresentation {
    std::string oneMinuteText;
    std::string fiveMinuteText;
    std::string fifteenMinuteText;
    std::optional<double> oneMinuteGaugeFraction;
    std::optional<double> fiveMinuteGaugeFraction;
    std::optional<double> fifteenMinuteGaugeFraction;
    std::string uptimeText;
    std::string accessibilityLabel;

    static CPULoadAveragesPresentation make(const CPUUsageState& state);
    // "2d 4h", "3h 12m", "5m" or "<1m"; "—" for a negative or non-finite time.
    static std::string formatUptime(double seconds);

    friend bool operator==(const CPULoadAveragesPresentation&, const CPULoadAveragesPresentation&) = default;
};

// The colour a cluster's core rings are drawn in.
const PaletteColor& clusterAccentColor(CPUCoreClusterKind kind);

}  // namespace pelorix

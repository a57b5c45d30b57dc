#include "Pelorix/cpu-gpu/CPUPopoverPresentation.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "Pelorix/modules/ModulePalette.h"
#include "Pelorix/modules/PercentTexts.h"
#include "Pelorix/modules/UsageMenuBarPresentation.h"

namespace pelorix {

namespace {

const std::string emDash = "\u2014";
constexpr int historyWindowSeconds = 60;

// Exactly two fraction digits, no grouping, whatever the process locale.
std::string twoFractionDigitsText(double value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    if (result.ec != std::errc()) return emDash;
    return std::string(buffer, result.ptr);
}

std::string clusterTitle(CPUCoreClusterKind kind) {
    switch (kind) {
        case CPUCoreClusterKind::efficiency: return "Efficiency Cores";
        case CPUCoreClusterKind::performance: return "Performance Cores";
        case CPUCoreClusterKind::super: return "Super Cores";
        case CPUCoreClusterKind::unspecified: return "Cores";
    }
    return "Cores";
}

std::string coreLabelPrefix(CPUCoreClusterKind kind) {
    switch (kind) {
        case CPUCoreClusterKind::efficiency: return "Efficiency Core ";
        case CPUCoreClusterKind::performance: return "Performance Core ";
        case CPUCoreClusterKind::super: return "Super Core ";
        case CPUCoreClusterKind::unspecified: return "Core ";
    }
    return "Core ";
}

CPUCoreRowPresentation coreRow(const CPUCoreUsage& usage, CPUCoreClusterKind groupKind) {
    const std::string number = std::to_string(usage.coreIndex + 1);
    CPUCoreRowPresentation row;
    row.coreIndex = usage.coreIndex;
    row.title = "Core " + number;
    row.busyFraction = usage.busyFraction;
    row.usageText = usage.busyFraction ? percentText(*usage.busyFraction) : emDash;
    row.accessibilityLabel = coreLabelPrefix(groupKind) + number + ", " +
                             (usage.busyFraction ? spokenPercentText(*usage.busyFraction) : "usage unavailable");
    return row;
}

CPUCoreClusterPresentation clusterPresentation(CPUCoreClusterKind kind, const std::vector<CPUCoreUsage>& group,
                                               const std::optional<std::vector<CPUClusterFrequency>>& frequencies,
                                               bool frequencyCollecting) {
    CPUCoreClusterPresentation cluster;
    cluster.kind = kind;
    cluster.title = clusterTitle(kind);
    cluster.countText = group.size() == 1 ? "1 core" : std::to_string(group.size()) + " cores";
    std::optional<double> megahertz;
    if (frequencies) {
        for (const auto& frequency : *frequencies) {
            if (frequency.clusterKind == kind) {
                megahertz = frequency.megahertz;
                break;
            }
        }
    }
    std::string spokenFrequency;
    if (megahertz) {
        const std::string gigahertz = twoFractionDigitsText(*megahertz / 1000);
        cluster.frequencyText = gigahertz + " GHz";
        spokenFrequency = "frequency " + gigahertz + " gigahertz";
    } else {
        cluster.frequencyText = emDash + " GHz";
        spokenFrequency = frequencyCollecting ? "frequency collecting" : "frequency unavailable";
    }
    cluster.accessibilityLabel = cluster.title + ", " + cluster.countText + ", " + spokenFrequency;
    for (const auto& usage : group) cluster.cores.push_back(coreRow(usage, kind));
    return cluster;
}

std::string loadText(double value) {
    if (!std::isfinite(value) || value < 0) return emDash;
    return twoFractionDigitsText(value);
}

std::optional<double> gaugeFraction(double value, std::size_t coreCount) {
    if (coreCount == 0 || !std::isfinite(value) || value < 0) return std::nullopt;
    return std::min(1.0, value / (2.0 * static_cast<double>(coreCount)));
}

}  // namespace

CPUPopoverPresentation CPUPopoverPresentation::make(const CPUUsageState& state) {
    if (auto sample = state.measurement()) {
        const double x = sample->overallBusyFraction;
        return {percentText(x), x, std::nullopt, "Current CPU usage: " + spokenPercentText(x)};
    }
    if (state.kind() == CPUUsageState::Kind::collecting) {
        return {emDash, std::nullopt, "Collecting CPU usage\u2026", "Collecting CPU usage"};
    }
    return {emDash, std::nullopt, "CPU usage is currently unavailable.", "CPU usage unavailable"};
}

UsageHistoryTexts usageHistoryTexts(std::optional<double> peakFraction, const std::string& subject,
                                    const std::string& measure) {
    UsageHistoryTexts texts;
    texts.accessibilityText =
        "Recent " + subject + " history, " + std::to_string(historyWindowSeconds) + "-second window. ";
    if (peakFraction) {
        texts.peakText = percentText(*peakFraction);
        texts.accessibilityText += "Peak " + measure + ": " + spokenPercentText(*peakFraction) + ".";
    } else {
        texts.peakText = emDash;
        texts.accessibilityText += "Peak " + measure + " unavailable.";
    }
    return texts;
}

const std::string& usageHistoryWindowCaption() {
    static const std::string caption = std::to_string(historyWindowSeconds) + " seconds";
    return caption;
}

UsageHistoryTexts CPUPopoverPresentation::historyTexts(const std::vector<CPUUsageSample>& history) {
    const auto peak = peakCPUUsageSample(history);
    return usageHistoryTexts(peak ? std::optional(peak->overallBusyFraction) : std::nullopt, "CPU usage", "usage");
}

const std::string& CPUPopoverPresentation::historyWindowCaption() { return usageHistoryWindowCaption(); }

CPUCoreClustersPresentation CPUCoreClustersPresentation::make(const CPUUsageState& state) {
    if (auto sample = state.measurement()) {
        return {clusterPresentations(sample->coreUsages, sample->frequencyState), std::nullopt};
    }
    if (state.kind() == CPUUsageState::Kind::collecting) return {{}, "Collecting core usage\u2026"};
    return {{}, "Core usage is currently unavailable."};
}

std::vector<CPUCoreClusterPresentation> CPUCoreClustersPresentation::clusterPresentations(
    const std::vector<CPUCoreUsage>& coreUsages, const CPUFrequencyState& frequencyState) {
    const auto frequencies = CPUClusterFrequency::validated(frequencyState);
    const bool collecting = frequencyState.kind == CPUFrequencyState::Kind::collecting;
    std::vector<CPUCoreClusterPresentation> clusters;
    std::size_t start = 0;
    while (start < coreUsages.size()) {
        const CPUCoreClusterKind kind = coreUsages[start].clusterKind;
        std::size_t end = start;
        while (end < coreUsages.size() && coreUsages[end].clusterKind == kind) ++end;
        const std::vector<CPUCoreUsage> group(coreUsages.begin() + static_cast<std::ptrdiff_t>(start),
                                              coreUsages.begin() + static_cast<std::ptrdiff_t>(end));
        clusters.push_back(clusterPresentation(kind, group, frequencies, collecting));
        start = end;
    }
    return clusters;
}

CPULoadAveragesPresentation CPULoadAveragesPresentation::make(const CPUUsageState& state) {
    auto sample = state.measurement();
    if (!sample) {
        return {emDash, emDash, emDash, std::nullopt, std::nullopt, std::nullopt, emDash,
                "Load averages and uptime unavailable"};
    }
    const auto& load = sample->loadAverages;
    const std::size_t cores = sample->coreUsages.size();
    CPULoadAveragesPresentation presentation{loadText(load.oneMinute),
                                             loadText(load.fiveMinutes),
                                             loadText(load.fifteenMinutes),
                                             gaugeFraction(load.oneMinute, cores),
                                             gaugeFraction(load.fiveMinutes, cores),
                                             gaugeFraction(load.fifteenMinutes, cores),
                                             formatUptime(sample->uptime),
                                             {}};
    presentation.accessibilityLabel = "Load averages " + presentation.oneMinuteText + " over one minute, " +
                                      presentation.fiveMinuteText + " over five minutes, " +
                                      presentation.fifteenMinuteText + " over fifteen minutes. " + "Uptime " +
                                      presentation.uptimeText + ".";
    return presentation;
}

std::string CPULoadAveragesPresentation::formatUptime(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) return emDash;
    // Uptimes are far below the range of 64 bits; the cap only keeps the conversion defined.
    const double wholeMinutes = std::min(std::trunc(seconds / 60), 1e15);
    const auto m = static_cast<std::int64_t>(wholeMinutes);
    const std::int64_t h = (m / 60) % 24;
    const std::int64_t d = m / 1440;
    if (m >= 1440) return std::to_string(d) + "d " + std::to_string(h) + "h";
    if (h >= 1) return std::to_string(h) + "h " + std::to_string(m % 60) + "m";
    if (m % 60 >= 1) return std::to_string(m % 60) + "m";
    return "<1m";
}

const PaletteColor& clusterAccentColor(CPUCoreClusterKind kind) {
    const auto& accents = ModulePalette::processorClusterAccents();
    switch (kind) {
        case CPUCoreClusterKind::efficiency: return accents[0];
        case CPUCoreClusterKind::super: return accents[2];
        case CPUCoreClusterKind::performance:
        case CPUCoreClusterKind::unspecified: return ModulePalette::moduleCore();
    }
    return ModulePalette::moduleCore();
}

}  // namespace pelorix

#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Pelorix/modules/ModuleHistorySlot.h"
#include "Pelorix/modules/ModuleIndicatorPresentation.h"
#include "Pelorix/modules/ModuleMenuBarPresentation.h"

namespace pelorix {

// The menu-bar presentations of the modules that show one fraction as a bar, a mini graph of its
// history, or both (processor, graphics, memory), with the peak and graph helpers their popovers
// and hero stages use too.

// The newest min(count, values) values, oldest first, right-aligned in `count` columns: the newest
// always sits in column count − 1. Values are not clamped.
std::vector<ModuleHistorySlot> historyGraphSlots(int count, const std::vector<double>& values);

struct UsageTexts {
    std::string tooltip;
    std::string spokenLabel;
};

// A usable reading v: the bar unless only the graph is shown, the graph columns unless only the
// bar is, and the spoken label with ", recent peak …" when the graph is shown and there is a peak.
ModuleIndicatorPresentation usageBarAndGraphPresentation(double value, const std::vector<double>& historyValues,
                                                         std::optional<double> peak, UsageTexts texts,
                                                         ModuleMenuBarElements elements);

// The earliest sample with the highest value; none for an empty history.
template <typename Sample, typename ValueOf>
std::optional<Sample> peakSample(const std::vector<Sample>& history, ValueOf valueOf) {
    const Sample* best = nullptr;
    for (const Sample& sample : history) {
        if (best == nullptr || valueOf(sample) > valueOf(*best)) best = &sample;
    }
    return best ? std::optional<Sample>(*best) : std::nullopt;
}

template <typename Sample>
concept CPUUsageSampleLike = requires(const Sample& sample) {
    { sample.overallBusyFraction } -> std::convertible_to<double>;
};
template <typename Sample>
concept GPUUtilizationSampleLike = requires(const Sample& sample) {
    { sample.utilizationFraction } -> std::convertible_to<double>;
    { sample.hardwareIdentifier.empty() } -> std::same_as<bool>;
};
template <typename Sample>
concept MemoryUsageSampleLike = requires(const Sample& sample) {
    { sample.installedMemoryBytes } -> std::convertible_to<std::uint64_t>;
    { sample.breakdown.appBytes } -> std::convertible_to<std::uint64_t>;
    { sample.breakdown.wiredBytes } -> std::convertible_to<std::uint64_t>;
    { sample.breakdown.compressedBytes } -> std::convertible_to<std::uint64_t>;
    { sample.breakdown.cachedFilesBytes } -> std::convertible_to<std::uint64_t>;
};

// App + wired + compressed over installed, in double precision; 0 when nothing is installed.
template <MemoryUsageSampleLike Sample>
double memoryUsedFraction(const Sample& sample) {
    if (sample.installedMemoryBytes == 0) return 0;
    const double used = static_cast<double>(sample.breakdown.appBytes) +
                        static_cast<double>(sample.breakdown.wiredBytes) +
                        static_cast<double>(sample.breakdown.compressedBytes);
    return used / static_cast<double>(sample.installedMemoryBytes);
}

// Exact, so that a sum just above the installed size is never rounded into range.
template <MemoryUsageSampleLike Sample>
bool memoryCountsFitInstalled(const Sample& sample) {
    const unsigned __int128 used = static_cast<unsigned __int128>(sample.breakdown.appBytes) +
                                   sample.breakdown.wiredBytes + sample.breakdown.compressedBytes;
    return used <= sample.installedMemoryBytes && sample.breakdown.cachedFilesBytes <= sample.installedMemoryBytes;
}

template <CPUUsageSampleLike Sample>
std::optional<Sample> peakCPUUsageSample(const std::vector<Sample>& history) {
    return peakSample(history, [](const Sample& sample) { return static_cast<double>(sample.overallBusyFraction); });
}

template <GPUUtilizationSampleLike Sample>
std::optional<Sample> peakGPUUtilizationSample(const std::vector<Sample>& history) {
    return peakSample(history, [](const Sample& sample) { return static_cast<double>(sample.utilizationFraction); });
}

// A sample with nothing installed counts as 0, so it never replaces an earlier one.
template <MemoryUsageSampleLike Sample>
std::optional<Sample> peakMemoryUsageSample(const std::vector<Sample>& history) {
    return peakSample(history, [](const Sample& sample) { return memoryUsedFraction(sample); });
}

template <MemoryUsageSampleLike Sample>
std::optional<double> peakMemoryUsedFraction(const std::vector<Sample>& history) {
    auto peak = peakMemoryUsageSample(history);
    if (!peak) return std::nullopt;
    return memoryUsedFraction(*peak);
}

template <typename Sample, typename ValueOf>
std::vector<double> historyValues(const std::vector<Sample>& history, ValueOf valueOf) {
    std::vector<double> values;
    values.reserve(history.size());
    for (const Sample& sample : history) values.push_back(valueOf(sample));
    return values;
}

// The processor's item: usable when the state has a measurement.
template <typename State, typename Choice>
    requires CPUUsageSampleLike<typename State::Measurement>
ModuleIndicatorPresentation processorMenuBarPresentation(const State& state,
                                                         const std::vector<typename State::Measurement>& history,
                                                         const Choice& choice);

// The graphics module's item: usable when the state has a measurement whose utilization is finite
// and within 0 to 1 and whose hardware identifier is not empty.
template <typename State, typename Choice>
    requires GPUUtilizationSampleLike<typename State::Measurement>
ModuleIndicatorPresentation graphicsMenuBarPresentation(const State& state,
                                                        const std::vector<typename State::Measurement>& history,
                                                        const Choice& choice);

// The memory module's item: usable when the state has a measurement with installed and wired bytes
// and no more used or cached bytes than installed; the texts of a usable sample come from the
// memory module (usageTexts(sample) -> UsageTexts).
template <typename State, typename Choice, typename TextsOf>
    requires MemoryUsageSampleLike<typename State::Measurement>
ModuleIndicatorPresentation memoryMenuBarPresentation(const State& state,
                                                      const std::vector<typename State::Measurement>& history,
                                                      const Choice& choice, TextsOf usageTexts);

// ---- implementation ----

std::string usagePercentTooltip(const char* prefix, double value);
std::string usageSpokenLabel(const char* prefix, double value);

template <typename State>
const char* collectingOrUnavailable(const State& state, const char* collecting, const char* unavailable) {
    return state == State::collecting() ? collecting : unavailable;
}

template <typename State, typename Choice>
    requires CPUUsageSampleLike<typename State::Measurement>
ModuleIndicatorPresentation processorMenuBarPresentation(const State& state,
                                                         const std::vector<typename State::Measurement>& history,
                                                         const Choice& choice) {
    auto sample = state.measurement();
    if (!sample) {
        return ModuleIndicatorPresentation::nothingToReport(
            collectingOrUnavailable(state, "Collecting CPU usage", "CPU usage unavailable"));
    }
    auto busy = [](const auto& s) { return static_cast<double>(s.overallBusyFraction); };
    const double value = busy(*sample);
    auto peak = peakCPUUsageSample(history);
    return usageBarAndGraphPresentation(
        value, historyValues(history, busy), peak ? std::optional<double>(busy(*peak)) : std::nullopt,
        {usagePercentTooltip("CPU usage: ", value), usageSpokenLabel("CPU usage ", value)},
        menuBarElementsOf(choice));
}

template <typename State, typename Choice>
    requires GPUUtilizationSampleLike<typename State::Measurement>
ModuleIndicatorPresentation graphicsMenuBarPresentation(const State& state,
                                                        const std::vector<typename State::Measurement>& history,
                                                        const Choice& choice) {
    auto sample = state.measurement();
    auto utilization = [](const auto& s) { return static_cast<double>(s.utilizationFraction); };
    const bool usable = sample && utilization(*sample) >= 0 && utilization(*sample) <= 1 &&
                        !sample->hardwareIdentifier.empty();
    if (!usable) {
        return ModuleIndicatorPresentation::nothingToReport(
            collectingOrUnavailable(state, "Collecting GPU utilization", "GPU utilization unavailable"));
    }
    const double value = utilization(*sample);
    auto peak = peakGPUUtilizationSample(history);
    return usageBarAndGraphPresentation(
        value, historyValues(history, utilization), peak ? std::optional<double>(utilization(*peak)) : std::nullopt,
        {usagePercentTooltip("GPU utilization: ", value), usageSpokenLabel("GPU utilization ", value)},
        menuBarElementsOf(choice));
}

template <typename State, typename Choice, typename TextsOf>
    requires MemoryUsageSampleLike<typename State::Measurement>
ModuleIndicatorPresentation memoryMenuBarPresentation(const State& state,
                                                      const std::vector<typename State::Measurement>& history,
                                                      const Choice& choice, TextsOf usageTexts) {
    auto sample = state.measurement();
    const bool usable = sample && sample->installedMemoryBytes != 0 && sample->breakdown.wiredBytes != 0 &&
                        memoryCountsFitInstalled(*sample);
    if (!usable) {
        return ModuleIndicatorPresentation::nothingToReport(
            collectingOrUnavailable(state, "Collecting memory usage", "Memory usage unavailable"));
    }
    auto used = [](const auto& s) { return memoryUsedFraction(s); };
    return usageBarAndGraphPresentation(used(*sample), historyValues(history, used), peakMemoryUsedFraction(history),
                                        usageTexts(*sample), menuBarElementsOf(choice));
}

}  // namespace pelorix

/*
 * Turns a memory state and its history into the texts, fractions and spoken labels that the views
 * draw. The functions taking a state first ask for measurement(), which yields a sample only when
 * it is known and valid; without one they tell collecting from unavailable and return matching
 * guidance or placeholder texts. Displayed and spoken wording come from the same byte and percent
 * helpers, so the two agree on the numbers. MemoryHeroPresentation::make() combines the current
 * sample with the history peak, and content() then hands the result to the shared stage. Nothing
 * is kept between calls.
 */
#include "Pelorix/memory-disk-battery/MemoryPresentation.h"

#include <cctype>

#include "Pelorix/modules/PercentTexts.h"
#include "Pelorix/readers/MemoryByteTexts.h"

namespace pelorix {

namespace {

constexpr const char* emDash = "\u2014";
// At two seconds a sample, 60 samples span 120 seconds, which the history summary words as "2
// minutes".
constexpr int popoverHistorySamples = 60;

// Nothing installed gives 0 instead of a division by zero. The result isn't clamped: 4 of 16 gives
// 0.25, and it stays at or below 1 only while the bytes don't exceed the installed memory.
double fractionOf(std::uint64_t bytes, std::uint64_t installed) {
    return installed == 0 ? 0 : static_cast<double>(bytes) / static_cast<double>(installed);
}

// Pairs a title with a pointer to the matching breakdown member, so one switch decides both and
// the row code can read any component the same way.
struct ComponentRow {
    const char* title;
    std::uint64_t MemoryBreakdown::*bytes;
};

ComponentRow componentRow(MemoryBreakdownComponent component) {
    switch (component) {
        case MemoryBreakdownComponent::app: return {"App Memory", &MemoryBreakdown::appBytes};
        case MemoryBreakdownComponent::wired: return {"Wired Memory", &MemoryBreakdown::wiredBytes};
        case MemoryBreakdownComponent::compressed: return {"Compressed Memory", &MemoryBreakdown::compressedBytes};
        case MemoryBreakdownComponent::cachedFiles: return {"Cached Files", &MemoryBreakdown::cachedFilesBytes};
    }
    // Reached only with a value outside the enumerators, such as one made by a cast; it keeps the
    // return defined.
    return {"App Memory", &MemoryBreakdown::appBytes};
}

std::string lowercased(std::string text) {
    // std::tolower is undefined for negative values other than EOF, and a plain char may be
    // negative, hence the cast to unsigned char first. It works byte by byte, which suits the
    // ASCII titles passed here.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

const char* pressureTitle(MemoryPressureLevel level) {
    switch (level) {
        case MemoryPressureLevel::normal: return "Normal";
        case MemoryPressureLevel::warning: return "Warning";
        case MemoryPressureLevel::critical: return "Critical";
    }
    return "Normal";
}

}  // namespace

UsageTexts memoryUsageTexts(const MemoryUsageSample& sample) {
    const auto used = memoryByteTexts(sample.usedBytes());
    const auto installed = memoryByteTexts(sample.installedMemoryBytes);
    const double fraction = sample.usedFraction();
    return {"Memory used: " + used.displayText + " of " + installed.displayText + " (" + percentText(fraction) + ")",
            "Memory usage " + spokenPercentText(fraction) + ", " + used.spokenText + " of " + installed.spokenText};
}

MemoryBreakdownRowPresentation MemoryBreakdownRowPresentation::make(MemoryBreakdownComponent component,
                                                                    const MemoryUsageSample& sample) {
    const ComponentRow row = componentRow(component);
    // Applies the member pointer chosen above to this sample's breakdown.
    const std::uint64_t bytes = sample.breakdown.*row.bytes;
    const auto texts = memoryByteTexts(bytes);
    const double fraction = fractionOf(bytes, sample.installedMemoryBytes);
    return {
        component, row.title, texts.displayText, fraction,
        std::string(row.title) + ", " + texts.spokenText + ", " + spokenPercentText(fraction) + " of installed memory"};
}

MemoryBreakdownPresentation MemoryBreakdownPresentation::make(const MemoryUsageState& state) {
    MemoryBreakdownPresentation presentation;
    if (auto sample = state.measurement()) {
        for (auto component : allMemoryBreakdownComponents) {
            presentation.rows.push_back(MemoryBreakdownRowPresentation::make(component, *sample));
        }
        return presentation;
    }
    // A known but invalid sample also lands here, since measurement() rejects it, and it gets the
    // unavailable text because its state isn't collecting.
    presentation.guidance = state == MemoryUsageState::collecting() ? "Collecting the memory breakdown\u2026"
                                                                    : "The memory breakdown is currently unavailable.";
    return presentation;
}

MemoryPressurePresentation MemoryPressurePresentation::make(const MemoryUsageState& state) {
    auto sample = state.measurement();
    // The level is optional even in a valid sample. Without it the code falls through, and as a
    // known state isn't collecting, the result is unavailable.
    if (sample && sample->pressureLevel) {
        const std::string title = pressureTitle(*sample->pressureLevel);
        return {title, sample->pressureLevel, std::nullopt, "Memory pressure " + lowercased(title)};
    }
    if (state == MemoryUsageState::collecting()) {
        return {emDash, std::nullopt, "Collecting memory pressure\u2026", "Collecting memory pressure"};
    }
    return {emDash, std::nullopt, "Memory pressure is currently unavailable.", "Memory pressure unavailable"};
}

MemorySwapTexts memorySwapTexts(const MemoryUsageState& state) {
    auto sample = state.measurement();
    if (sample && sample->swap) {
        const auto used = memoryByteTexts(sample->swap->usedBytes);
        // A total of zero is handled before the total is formatted, so the detail reads "Not in
        // use" rather than "of" a zero size.
        if (sample->swap->totalBytes == 0) return {used.displayText, "Not in use", "Swap not in use"};
        const auto total = memoryByteTexts(sample->swap->totalBytes);
        return {used.displayText, "of " + total.displayText,
                "Swap used, " + used.spokenText + " of " + total.spokenText};
    }
    if (state == MemoryUsageState::collecting()) return {emDash, "Collecting\u2026", "Collecting swap usage"};
    return {emDash, std::nullopt, "Swap usage unavailable"};
}

// Minutes are used only when they come out whole: 45 samples are 90 seconds and stay "90 seconds",
// while 90 samples are 180 seconds and become "3 minutes". Widening before the multiplication
// keeps large counts from overflowing int.
std::string memoryHistoryDurationText(int sampleCount) {
    const long long seconds = static_cast<long long>(sampleCount) * 2;
    if (seconds < 60 || seconds % 60 != 0) return std::to_string(seconds) + " seconds";
    if (seconds == 60) return "1 minute";
    return std::to_string(seconds / 60) + " minutes";
}

MemoryHistoryPeakTexts memoryHistoryPeakTexts(const std::vector<MemoryUsageSample>& history) {
    // The span is the fixed popover window, not the history's length, so a history of five samples
    // is still described as the last 2 minutes.
    std::string summary =
        "Recent memory usage history over the last " + memoryHistoryDurationText(popoverHistorySamples) + ". ";
    auto peak = peakMemoryUsageSample(history);
    if (!peak) return {emDash, summary + "Peak usage unavailable."};
    const auto used = memoryByteTexts(peak->usedBytes());
    return {used.displayText, summary + "Peak usage: " + used.spokenText + "."};
}

std::vector<std::optional<double>> heroFractionSlots(int count, const std::vector<MemoryUsageSample>& memoryHistory) {
    // Not a recursion: historyValues() maps the samples to their used fractions, and that result
    // selects the overload taking plain values.
    return heroFractionSlots(
        count, historyValues(memoryHistory, [](const MemoryUsageSample& sample) { return sample.usedFraction(); }));
}

MemoryHeroPresentation MemoryHeroPresentation::make(const MemoryUsageState& state,
                                                    const std::vector<MemoryUsageSample>& history) {
    // The peak and the slots come from the history alone and are filled before the state is looked
    // at, so they remain available when the current state has no measurement.
    const auto peakTexts = memoryHistoryPeakTexts(history);
    MemoryHeroPresentation presentation;
    presentation.peakFraction = heroPeakFraction(peakMemoryUsedFraction(history));
    presentation.historySlots = heroFractionSlots(UsageHeroMetrics::slotCount, history);
    presentation.peakText = peakTexts.peakValueText;

    auto sample = state.measurement();
    // The early return leaves usedFraction, usedUnitText and capacityText at their empty defaults;
    // the dash and the guidance take their place.
    if (!sample) {
        const bool collecting = state == MemoryUsageState::collecting();
        presentation.state = collecting ? State::collectingUsage : State::unavailableUsage;
        presentation.usedValueText = emDash;
        presentation.guidance = collecting ? "Collecting memory usage\u2026" : "Memory usage is currently unavailable.";
        presentation.accessibilityLabel =
            std::string(collecting ? "Collecting memory usage" : "Memory usage unavailable") + ". " +
            peakTexts.historySummary;
        return presentation;
    }
    const auto used = memoryByteTexts(sample->usedBytes());
    const auto installed = memoryByteTexts(sample->installedMemoryBytes);
    const double fraction = sample->usedFraction();
    presentation.state = State::measured;
    // Number and unit go into separate fields so the stage receives them apart, unlike the
    // capacity text, which uses the joined form.
    presentation.usedValueText = used.numberText;
    presentation.usedUnitText = used.unitText;
    presentation.usedFraction = fraction;
    presentation.capacityText = "of " + installed.displayText + " \u00b7 " + percentText(fraction);
    presentation.accessibilityLabel = "Memory used: " + used.spokenText + " of " + installed.spokenText + ", " +
                                      spokenPercentText(fraction) + ". " + peakTexts.historySummary;
    return presentation;
}

// Copies the fields into the type the shared stage takes and adds the memory symbol and layout
// constants. The peak text is left out because the popover's own row draws it.
UsageHeroContent MemoryHeroPresentation::content() const {
    UsageHeroContent content;
    content.measured = state == State::measured;
    content.valueText = usedValueText;
    content.unitText = usedUnitText;
    content.fraction = usedFraction;
    content.historySlots = historySlots;
    content.peakFraction = peakFraction;
    content.guidance = guidance;
    content.accessibilityLabel = accessibilityLabel;
    content.symbolName = "memorychip";
    content.captionText = capacityText;
    content.layout = {stageHeight, landingSeconds, guidanceOffset};
    // The tag is the enumerator's position: 0 while collecting, 1 when unavailable, 2 when
    // measured. Reordering State changes these values.
    content.stateTag = static_cast<int>(state);
    return content;
}

}  // namespace pelorix

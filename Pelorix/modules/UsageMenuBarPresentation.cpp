#include "Pelorix/modules/UsageMenuBarPresentation.h"

#include <algorithm>

#include "Pelorix/modules/PercentTexts.h"

namespace pelorix {

std::vector<ModuleHistorySlot> historyGraphSlots(int count, const std::vector<double>& values) {
    if (count <= 0) return {};
    const std::size_t shown = std::min(static_cast<std::size_t>(count), values.size());
    const std::size_t firstValue = values.size() - shown;
    const int firstSlot = count - static_cast<int>(shown);
    std::vector<ModuleHistorySlot> slots;
    slots.reserve(shown);
    for (std::size_t i = 0; i < shown; ++i) {
        slots.push_back({firstSlot + static_cast<int>(i), values[firstValue + i]});
    }
    return slots;
}

ModuleIndicatorPresentation usageBarAndGraphPresentation(double value, const std::vector<double>& historyValues,
                                                         std::optional<double> peak, UsageTexts texts,
                                                         ModuleMenuBarElements elements) {
    // The graph of these modules has the shared 30 columns.
    constexpr int graphSlots = 30;
    ModuleIndicatorPresentation presentation;
    if (elements.bar) presentation.barFraction = value;
    if (elements.graph) presentation.graphSamples = historyGraphSlots(graphSlots, historyValues);
    presentation.tooltip = std::move(texts.tooltip);
    presentation.accessibilityLabel = std::move(texts.spokenLabel);
    if (elements.graph && peak) presentation.accessibilityLabel += ", recent peak " + spokenPercentText(*peak);
    return presentation;
}

std::string usagePercentTooltip(const char* prefix, double value) { return prefix + percentText(value); }

std::string usageSpokenLabel(const char* prefix, double value) { return prefix + spokenPercentText(value); }

}  // namespace pelorix

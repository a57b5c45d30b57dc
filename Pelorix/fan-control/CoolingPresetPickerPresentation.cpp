/*
 * Turns the fan view model's preset state into ready-to-show entries, menu texts and accessibility
 * text, and maps a segment index back to its preset. Both directions use the order of
 * allCoolingPresets, so entry positions and segment indexes agree.
 */
#include "Pelorix/fan-control/CoolingPresetPickerPresentation.h"

namespace pelorix {

CoolingPresetPickerPresentation CoolingPresetPickerPresentation::make(const FanControlViewModel& viewModel) {
    CoolingPresetPickerPresentation presentation;
    presentation.active = viewModel.activeCoolingPreset();
    bool anyAvailable = false;
    for (std::size_t index = 0; index < allCoolingPresets.size(); ++index) {
        auto preset = allCoolingPresets[index];
        auto reason = viewModel.coolingPresetUnavailableReason(preset);
        // A missing reason means the preset is available; one such preset is enough to enable the
        // menu.
        anyAvailable = anyAvailable || !reason;
        presentation.entries[index] =
            Entry{preset, std::string(displayName(preset)), !reason,
                  reason ? *reason : std::string(presetDescription(preset)), preset == presentation.active};
    }
    presentation.menuEnabled = anyAvailable;
    presentation.menuLabel = std::string(displayName(presentation.active));
    presentation.accessibilityValue = presentation.menuLabel;
    // A pending preset changes only the spoken value and the pending text. With Automatic active
    // and Gentle pending, the menu label stays "Automatic" while the value becomes "Applying
    // Gentle".
    if (auto pending = viewModel.pendingCoolingPreset()) {
        presentation.accessibilityValue = "Applying " + std::string(displayName(*pending));
        presentation.pendingText = presentation.accessibilityValue + "\u2026";
    }
    return presentation;
}

std::optional<CoolingPreset> CoolingPresetPickerPresentation::presetForSegment(int index) {
    // One unsigned comparison rejects both the negative "no selection" and indexes past the end.
    if (static_cast<unsigned>(index) >= allCoolingPresets.size()) return std::nullopt;
    return allCoolingPresets[static_cast<std::size_t>(index)];
}

}  // namespace pelorix

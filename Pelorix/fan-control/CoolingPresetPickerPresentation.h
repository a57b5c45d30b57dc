#pragma once

#include <array>
#include <optional>
#include <string>

#include "Pelorix/fan-control/FanControlViewModel.h"

namespace pelorix {

// What the cooling preset picker shows: one entry per preset in preset order, which one is
// active, which cannot be chosen and why, and the progress of a pending apply.
struct CoolingPresetPickerPresentation {
    struct Entry {
        CoolingPreset preset = CoolingPreset::automatic;
        std::string title;
        bool enabled = true;
        std::string help;  // the reason when disabled, else the preset's description
        bool checked = false;
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    std::array<Entry, 5> entries;
    CoolingPreset active = CoolingPreset::automatic;
    std::string menuLabel;                   // the active preset's name
    bool menuEnabled = true;                 // false only when no preset can be chosen
    std::string accessibilityValue;          // the active name, or "Applying <pending>"
    std::optional<std::string> pendingText;  // "Applying Gentle…"

    static CoolingPresetPickerPresentation make(const FanControlViewModel& viewModel);

    // The preset of a clicked segment; none for an index outside 0...4 (-1 is no selection).
    static std::optional<CoolingPreset> presetForSegment(int index);

    friend bool operator==(const CoolingPresetPickerPresentation&, const CoolingPresetPickerPresentation&) = default;
};

inline constexpr std::string_view coolingPresetLabel = "Cooling preset";

}  // namespace pelorix

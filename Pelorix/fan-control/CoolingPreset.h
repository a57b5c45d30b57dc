#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace pelorix {

// What the user can ask of the fans as a whole. The stored text is the case name.
enum class CoolingPreset { automatic, gentle, aggressive, fullBlast, custom };

inline constexpr std::array<CoolingPreset, 5> allCoolingPresets{CoolingPreset::automatic, CoolingPreset::gentle,
                                                                CoolingPreset::aggressive, CoolingPreset::fullBlast,
                                                                CoolingPreset::custom};

constexpr std::string_view rawValue(CoolingPreset preset) {
    switch (preset) {
        case CoolingPreset::automatic: return "automatic";
        case CoolingPreset::gentle: return "gentle";
        case CoolingPreset::aggressive: return "aggressive";
        case CoolingPreset::fullBlast: return "fullBlast";
        case CoolingPreset::custom: return "custom";
    }
    return "automatic";
}

constexpr std::optional<CoolingPreset> coolingPresetFromRaw(std::string_view raw) {
    for (auto preset : allCoolingPresets) {
        if (rawValue(preset) == raw) return preset;
    }
    return std::nullopt;
}

// Gentle and Aggressive drive every fan by a temperature curve.
constexpr bool usesTemperatureCurve(CoolingPreset preset) {
    return preset == CoolingPreset::gentle || preset == CoolingPreset::aggressive;
}

// The name every view and message gives the preset.
constexpr std::string_view displayName(CoolingPreset preset) {
    switch (preset) {
        case CoolingPreset::automatic: return "Automatic";
        case CoolingPreset::gentle: return "Gentle";
        case CoolingPreset::aggressive: return "Aggressive";
        case CoolingPreset::fullBlast: return "Full Blast";
        case CoolingPreset::custom: return "Custom";
    }
    return "Automatic";
}

// The tooltip or help text of an available preset.
constexpr std::string_view presetDescription(CoolingPreset preset) {
    switch (preset) {
        case CoolingPreset::automatic: return "Let the system manage cooling.";
        case CoolingPreset::gentle: return "Earlier cooling with a gradual ramp.";
        case CoolingPreset::aggressive: return "More cooling, sooner.";
        case CoolingPreset::fullBlast: return "Maximum speed on every fan. Returns to Automatic after sleep or quit.";
        case CoolingPreset::custom: return "Your own settings, applied together as one preset.";
    }
    return "";
}

// The position in the preset order (segment index, menu row).
constexpr std::size_t presetIndex(CoolingPreset preset) {
    for (std::size_t index = 0; index < allCoolingPresets.size(); ++index) {
        if (allCoolingPresets[index] == preset) return index;
    }
    return 0;
}

}  // namespace pelorix

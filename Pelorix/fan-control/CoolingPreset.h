#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace pelorix {

// What the user can ask of the fans as a whole. The stored text is the case name.
enum class CoolingPreset { automatic, gentle, aggressive, fullBlast, custom };

inline constexpr std::array<CoolingPreset, 5> allCoolingPresets{
    CoolingPreset::automatic, CoolingPreset::gentle, CoolingPreset::aggressive, CoolingPreset::fullBlast,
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

}  // namespace pelorix

#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace pelorix {

// Where a module's menu-bar item is shown.
enum class ModulePlacement {
    hidden,      // no item; the module does not sample
    standalone,  // the module's own status item
    inAmbrel,    // a segment of The Ambrel, the shared compact status item
};

inline constexpr std::array<ModulePlacement, 3> allModulePlacements{
    ModulePlacement::hidden, ModulePlacement::standalone, ModulePlacement::inAmbrel};

constexpr std::string_view rawValue(ModulePlacement placement) {
    switch (placement) {
        case ModulePlacement::hidden: return "hidden";
        case ModulePlacement::standalone: return "standalone";
        case ModulePlacement::inAmbrel: return "inAmbrel";
    }
    return "hidden";
}

constexpr std::optional<ModulePlacement> modulePlacementFromRaw(std::string_view raw) {
    for (auto placement : allModulePlacements) {
        if (rawValue(placement) == raw) return placement;
    }
    return std::nullopt;
}

// A module that cannot sit in The Ambrel (the date module) shows standalone instead.
constexpr ModulePlacement resolved(ModulePlacement placement, bool allowsAmbrel) {
    if (placement == ModulePlacement::inAmbrel && !allowsAmbrel) return ModulePlacement::standalone;
    return placement;
}

}  // namespace pelorix

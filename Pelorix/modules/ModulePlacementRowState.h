#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "Pelorix/preferences/AppPreferences.h"
#include "Pelorix/vocabulary/ModuleIdentity.h"
#include "Pelorix/vocabulary/ModulePlacement.h"

namespace pelorix {

inline constexpr std::string_view placementPickerTitle = "Placement";
inline constexpr std::string_view showDateTitle = "Show Date";
inline constexpr std::string_view lastVisibleModuleNote =
    "Pelorix keeps one module in the menu bar so you can reopen Settings.";

struct ModulePlacementOption {
    ModulePlacement placement;
    std::string_view label;
    bool isEnabled = true;
    friend bool operator==(const ModulePlacementOption&, const ModulePlacementOption&) = default;
};

// What a module's placement row shows right now: a placement picker for a monitor, a show switch
// for the date module, and the note while the module is the only one left in the menu bar.
struct ModulePlacementRowState {
    ModulePlacement current = ModulePlacement::standalone;
    // This module is the only visible, available one: it may not be hidden.
    bool isLocked = false;
    // Empty for the date module, which has the switch instead.
    std::vector<ModulePlacementOption> options;
    bool hasShowSwitch = false;
    bool isSwitchOn = false;
    bool isSwitchEnabled = false;
    std::optional<std::string_view> note;
};

ModulePlacementRowState modulePlacementRowState(ModuleIdentity identity, const AppPreferences& preferences);

}  // namespace pelorix

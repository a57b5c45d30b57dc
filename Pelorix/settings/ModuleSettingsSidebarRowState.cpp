/*
 * Derives a sidebar row's listing, switch and texts from three inputs: the module, its
 * availability and its stored placement. Availability is weighed before placement throughout, so a
 * module the machine lacks reads as off whatever the preferences say. The same file words the
 * notice for an unavailable module's page.
 */
#include "Pelorix/settings/ModuleSettingsSidebarRowState.h"

#include "Pelorix/modules/ModuleDisplayName.h"
#include "Pelorix/preferences/AppPreferences.h"

namespace pelorix {

namespace {

// The results are views of literals, so a row state can keep them without owning the text.
std::string_view statusText(ModuleIdentity identity, bool isAvailable, ModulePlacement placement) {
    if (!isAvailable) return "Unavailable";
    switch (placement) {
        case ModulePlacement::hidden: return "Hidden";
        case ModulePlacement::inAmbrel: return "Shown in The Ambrel";
        // Standalone leaves the switch because its wording depends on the module: the date has a
        // phrase of its own.
        case ModulePlacement::standalone: break;
    }
    return identity == ModuleIdentity::date ? "Shown in the menu bar" : "Shown as its own menu bar item";
}

}  // namespace

ModuleSettingsSidebarRowState moduleSettingsSidebarRowState(ModuleIdentity identity, bool isAvailable,
                                                            const AppPreferences& preferences) {
    ModuleSettingsSidebarRowState state;
    const ModulePlacement placement = preferences.placement(identity);
    state.isListed = identity != ModuleIdentity::battery || isAvailable;
    state.statusText = statusText(identity, isAvailable, placement);
    state.isShown = isAvailable && placement != ModulePlacement::hidden;
    // Only a shown module can be the last visible one. A hidden, available module therefore keeps
    // a working switch and can be turned on even when nothing else is visible.
    const bool isLastVisible = state.isShown && !preferences.hasOtherVisibleModule(identity);
    state.isToggleEnabled = isAvailable && !isLastVisible;
    // Follows the reasons a switch can be locked; a usable switch falls back to the placement
    // status. An available standalone cpu with no other visible module gets lastVisibleHelp and a
    // disabled switch that is on.
    if (!isAvailable) {
        state.toggleHelp = ModuleSettingsSidebarRowState::unavailableHelp;
    } else if (isLastVisible) {
        state.toggleHelp = ModuleSettingsSidebarRowState::lastVisibleHelp;
    } else {
        state.toggleHelp = state.statusText;
    }
    state.toggleAccessibilityLabel = "Show " + std::string(moduleDisplayName(identity));
    return state;
}

std::string moduleUnavailableHeadline(ModuleIdentity identity) {
    return std::string(moduleDisplayName(identity)) + " is unavailable on this computer";
}

std::string_view moduleUnavailableExplanation(ModuleIdentity identity) {
    switch (identity) {
        case ModuleIdentity::sensors: return "Temperature sensors require a computer with hardware-monitoring chips or thermal zones.";
        case ModuleIdentity::battery: return "Pelorix could not find an internal battery.";
        default: return "This module is not supported by the current hardware.";
    }
}

}  // namespace pelorix

#pragma once

#include <string>
#include <string_view>

#include "Pelorix/vocabulary/ModuleIdentity.h"

namespace pelorix {

class AppPreferences;

// What one module's sidebar row shows: whether it is listed at all, its placement status (the
// row's tooltip) and its show switch.
struct ModuleSettingsSidebarRowState {
    // Only the battery's row goes away, and only while the machine has no battery.
    bool isListed = true;
    std::string_view statusText;
    // Available and not hidden: the switch is on.
    bool isShown = false;
    bool isToggleEnabled = false;
    std::string_view toggleHelp;
    // "Show " and the module's title.
    std::string toggleAccessibilityLabel;

    static constexpr std::string_view unavailableHelp = "Unavailable on this computer";
    static constexpr std::string_view lastVisibleHelp = "Pelorix keeps one module visible so Settings stays reachable.";
};

ModuleSettingsSidebarRowState moduleSettingsSidebarRowState(ModuleIdentity identity, bool isAvailable,
                                                            const AppPreferences& preferences);

// The two lines over a module page whose module this machine cannot run.
std::string moduleUnavailableHeadline(ModuleIdentity identity);
std::string_view moduleUnavailableExplanation(ModuleIdentity identity);

}  // namespace pelorix

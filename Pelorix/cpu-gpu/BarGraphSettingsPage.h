#pragma once

#include <string>

#include "Pelorix/cpu-gpu/BarGraphMenuBarPresentation.h"
#include "Pelorix/modules/ModuleIdentity.h"

namespace pelorix {

class AppPreferences;
class ModuleLayoutActions;

// What the processor and graphics settings pages show and the one rule they keep: the
// "Presentation" picker is usable only while the module has its own status item (inside The
// Ambrel it always draws the bar, hidden it draws nothing).
struct BarGraphSettingsPage {
    ModuleIdentity module = ModuleIdentity::cpu;
    std::string showToggleLabel;
    std::string footer;

    static BarGraphSettingsPage cpu();
    static BarGraphSettingsPage gpu();

    static bool isPresentationPickerEnabled(const AppPreferences& preferences, ModuleIdentity module);
    // The stored choice the picker shows.
    static CPUMenuBarPresentation selectedCPUPresentation(const AppPreferences& preferences);
    static GPUMenuBarPresentation selectedGPUPresentation(const AppPreferences& preferences);
};

}  // namespace pelorix

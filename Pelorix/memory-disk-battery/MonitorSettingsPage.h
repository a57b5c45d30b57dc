#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Pelorix/modules/ModuleIdentity.h"
#include "platform/Subscription.h"

namespace pelorix {

class AppPreferences;
class ModuleLayoutActions;

// What the memory, disk and battery settings pages show: the "Menu Bar" section with the module's
// placement row, its "Presentation" picker when it has a menu-bar choice, and the footer. The
// picker is usable only while the module has its own status item (in The Ambrel the module always
// draws its default, hidden it draws nothing).
struct MonitorSettingsPage {
    ModuleIdentity module = ModuleIdentity::memory;
    std::string showToggleLabel;
    std::vector<std::string> presentationOptions;  // empty: no picker
    std::string footer;

    static MonitorSettingsPage memory();
    static MonitorSettingsPage disk();
    static MonitorSettingsPage battery();

    bool hasPresentationPicker() const { return !presentationOptions.empty(); }
    bool isPresentationPickerEnabled(const AppPreferences& preferences) const;
    // The option the stored choice selects.
    int selectedPresentation(const AppPreferences& preferences) const;
    // Sets the choice of option `index` through the layout actions; other indexes do nothing.
    void choosePresentation(ModuleLayoutActions& actions, int index) const;
    // Calls `changed` on every change of the module's stored choice.
    platform::Subscription observePresentation(AppPreferences& preferences, std::function<void()> changed) const;
};

}  // namespace pelorix

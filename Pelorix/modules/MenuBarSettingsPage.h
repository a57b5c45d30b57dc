#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Pelorix/vocabulary/ModuleIdentity.h"
#include "platform/Subscription.h"

namespace pelorix {

class AppPreferences;
class ModuleLayoutActions;

// What a monitor's settings page shows: the "Menu Bar" section with the module's placement row,
// its "Presentation" picker when it has a menu-bar choice, and the footer. The picker is usable
// only while the module has its own status item (in The Ambrel the module always draws its
// default, hidden it draws nothing). Each module supplies how its stored choice is read, written
// and followed.
struct MenuBarSettingsPage {
    using ReadChoice = std::function<int(const AppPreferences&)>;
    using WriteChoice = std::function<void(ModuleLayoutActions&, int)>;
    using ObserveChoice = std::function<platform::Subscription(AppPreferences&, std::function<void()>)>;

    ModuleIdentity module = ModuleIdentity::cpu;
    std::string showToggleLabel;
    std::vector<std::string> presentationOptions;  // empty: no picker
    std::string footer;
    ReadChoice readChoice;        // the option the stored choice selects
    WriteChoice writeChoice;      // sets the choice of a valid option index
    ObserveChoice observeChoice;  // calls back on every change of the stored choice

    bool hasPresentationPicker() const { return !presentationOptions.empty(); }
    bool isPresentationPickerEnabled(const AppPreferences& preferences) const;
    // The option the stored choice selects; 0 without a picker.
    int selectedPresentation(const AppPreferences& preferences) const;
    // Sets the choice of option `index` through the layout actions; other indexes do nothing.
    void choosePresentation(ModuleLayoutActions& actions, int index) const;
    // Calls `changed` on every change of the module's stored choice.
    platform::Subscription observePresentation(AppPreferences& preferences, std::function<void()> changed) const;
};

}  // namespace pelorix

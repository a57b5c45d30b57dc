#include "Pelorix/modules/MenuBarSettingsPage.h"

#include "Pelorix/modules/ModuleLayoutActions.h"
#include "Pelorix/preferences/AppPreferences.h"

namespace pelorix {

bool MenuBarSettingsPage::isPresentationPickerEnabled(const AppPreferences& preferences) const {
    return hasPresentationPicker() && preferences.placement(module) == ModulePlacement::standalone;
}

int MenuBarSettingsPage::selectedPresentation(const AppPreferences& preferences) const {
    return hasPresentationPicker() && readChoice ? readChoice(preferences) : 0;
}

void MenuBarSettingsPage::choosePresentation(ModuleLayoutActions& actions, int index) const {
    if (index < 0 || index >= static_cast<int>(presentationOptions.size()) || !writeChoice) return;
    writeChoice(actions, index);
}

platform::Subscription MenuBarSettingsPage::observePresentation(AppPreferences& preferences,
                                                                std::function<void()> changed) const {
    if (!hasPresentationPicker() || !observeChoice) return {};
    return observeChoice(preferences, std::move(changed));
}

}  // namespace pelorix

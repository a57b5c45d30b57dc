#include "Pelorix/settings/SettingsWindowController.h"

#include <algorithm>

namespace pelorix {

SettingsWindowController::SettingsWindowController(platform::MainQueue& mainQueue,
                                                   std::vector<SettingsModulePage> moduleSettingsPages,
                                                   std::shared_ptr<SettingsNavigationModel> navigation,
                                                   WindowFactory makeWindow)
    : mainQueue_(mainQueue),
      pages_(std::move(moduleSettingsPages)),
      navigation_(std::move(navigation)),
      makeWindow_(std::move(makeWindow)) {}

SettingsWindowController::~SettingsWindowController() {
    for (auto& check : availabilityChecks_) check.cancel();
}

void SettingsWindowController::showWindow(std::optional<SettingsPageEntryPoint>) {
    if (isPreparingWindow_) return;
    if (!window_) {
        isPreparingWindow_ = true;
        window_ = makeWindow_ ? makeWindow_() : nullptr;
        isPreparingWindow_ = false;
    }
    // Each check runs at most once per availability object, so asking again on every show is free.
    for (const auto& page : pages_) {
        if (page.availability && page.availability->hasPendingCheck()) {
            availabilityChecks_.push_back(platform::spawn(mainQueue_, page.availability->resolveIfNeeded()));
        }
    }
    if (window_) window_->present(visibleModuleSettingsPages(pages_), *navigation_);
}

std::vector<SettingsModulePage> SettingsWindowController::visibleModuleSettingsPages(
    const std::vector<SettingsModulePage>& pages) const {
    std::vector<SettingsModulePage> visible;
    std::copy_if(pages.begin(), pages.end(), std::back_inserter(visible), [](const SettingsModulePage& page) {
        return page.id != ModuleIdentity::battery || page.isEnabled();
    });
    return visible;
}

}  // namespace pelorix

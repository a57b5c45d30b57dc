/*
 * Runs the settings window from request to close. A first show with an unanswered check goes
 * through a coroutine that resolves the pages in turn before presenting; otherwise the window is
 * presented at once. Both routes write module availability into the preferences before a new
 * window is built. Presenting also reports usage, based on the entry point and on whether the
 * window was already visible.
 */
#include "Pelorix/settings/SettingsWindowController.h"

#include <algorithm>

#include "Pelorix/preferences/AppPreferences.h"
#include "Pelorix/vocabulary/ProductTelemetry.h"

namespace pelorix {

namespace {

// Establishes that every stored page has a non-null availability, which the rest of the controller
// dereferences without a check.
std::vector<ModuleSettingsPage> withAvailabilities(std::vector<ModuleSettingsPage> pages) {
    for (auto& page : pages) {
        if (!page.availability) page.availability = std::make_shared<ModuleSettingsAvailability>();
    }
    return pages;
}

}  // namespace

SettingsWindowController::SettingsWindowController(AppPreferences& appPreferences, SoftwareUpdating* softwareUpdater,
                                                   std::vector<ModuleSettingsPage> moduleSettingsPages,
                                                   ProductTelemetry& productTelemetry, platform::MainQueue& mainQueue,
                                                   WindowFactory makeWindow)
    : appPreferences_(appPreferences),
      softwareUpdater_(softwareUpdater),
      moduleSettingsPages_(withAvailabilities(std::move(moduleSettingsPages))),
      productTelemetry_(productTelemetry),
      mainQueue_(mainQueue),
      makeWindow_(std::move(makeWindow)),
      navigation_(productTelemetry) {}

SettingsWindowController::~SettingsWindowController() {
    *alive_ = false;
    preparation_.cancel();
}

void SettingsWindowController::showWindow(std::optional<SettingsPageEntryPoint> entryPoint) {
    // An existing window is raised without waiting for any check, and the preferences are brought
    // up to date afterwards.
    if (window_) {
        present(entryPoint);
        syncUnavailableModules();
        return;
    }
    if (isPreparingWindow_) return;
    if (needsAvailabilityFirst()) {
        // Set before spawning because the coroutine clears it: if the task finished inside spawn,
        // the reverse order would leave the flag true and block later shows.
        isPreparingWindow_ = true;
        preparation_ = platform::spawn(mainQueue_, prepareThenPresent(alive_, this, entryPoint));
        return;
    }
    syncUnavailableModules();
    present(entryPoint);
}

// The battery's check is the one a module has today, but any page's pending check is run
// before the first show, so no page is offered on a guess.
bool SettingsWindowController::needsAvailabilityFirst() const {
    // A page holds back the window only while it is enabled and its check is pending; a disabled
    // page alone does not.
    return std::ranges::any_of(moduleSettingsPages_, [](const ModuleSettingsPage& page) {
        return page.availability->isEnabled() && page.availability->hasPendingCheck();
    });
}

// Static, with the controller passed as a plain pointer, because the coroutine can outlast it. The
// weak pointer expires when the controller's alive_ is destroyed, and self must not be used after
// that.
platform::Task<void> SettingsWindowController::prepareThenPresent(std::weak_ptr<bool> alive,
                                                                  SettingsWindowController* self,
                                                                  std::optional<SettingsPageEntryPoint> entryPoint) {
    if (alive.expired()) co_return;
    // One page after the other, never side by side.
    for (std::size_t index = 0; index < self->moduleSettingsPages_.size(); ++index) {
        // The copied shared pointer keeps the availability alive across the suspension, even if
        // the controller and its page list go away meanwhile.
        auto availability = self->moduleSettingsPages_[index].availability;
        co_await availability->resolveIfNeeded();
        auto cancellation = co_await platform::currentCancellation();
        // Tested after both awaits and before self is touched again, since the controller may be
        // destroyed while the coroutine is suspended.
        if (alive.expired()) co_return;
        // Leaves the loop rather than the coroutine, so that the preparing flag below is still
        // cleared.
        if (cancellation.stop_requested()) break;
        self->syncUnavailable(self->moduleSettingsPages_[index]);
    }
    // Cleared before the cancellation test, otherwise a cancelled preparation would make
    // showWindow drop the requests that follow.
    self->isPreparingWindow_ = false;
    auto cancellation = co_await platform::currentCancellation();
    if (cancellation.stop_requested()) co_return;
    self->syncModulesWithoutPages();
    self->present(entryPoint);
}

void SettingsWindowController::present(std::optional<SettingsPageEntryPoint> entryPoint) {
    if (!window_ && makeWindow_) window_ = makeWindow_(*this);
    // With an empty factory, or one that returned null, nothing is shown and nothing is reported.
    if (!window_) return;
    // Must be read before bringToFront(), which makes the window visible and would suppress the
    // page view.
    const bool wasVisible = window_->isVisible();
    window_->bringToFront();
    // Counted even when the window is already visible, unlike the page view. A command on a
    // visible window records the engagement only; on a newly built, still hidden one it records
    // both. An empty entry point matches neither condition.
    if (entryPoint == SettingsPageEntryPoint::command) {
        productTelemetry_.recordEngagement(EngagementEntryPoint::settingsCommand);
    }
    // A window already on screen was seen before: bringing it forward is no new page view.
    if (!wasVisible && entryPoint) {
        productTelemetry_.record(
            ProductUsageSignal::settingsPageViewed(navigation_.selectedPage.value().usage(), *entryPoint));
    }
}

void SettingsWindowController::windowWillClose() { window_.reset(); }

void SettingsWindowController::syncUnavailableModules() {
    for (const auto& page : moduleSettingsPages_) syncUnavailable(page);
    syncModulesWithoutPages();
}

// A module this build does not have is as absent as one the machine cannot run: it must not
// count as visible, in the Ambrel summary or as the module that keeps Settings reachable.
void SettingsWindowController::syncModulesWithoutPages() {
    // Walks all module identities, not the pages, since a module without a page can be found only
    // by its absence from the list.
    for (auto identity : allModuleIdentities) {
        const bool hasPage = std::ranges::any_of(
            moduleSettingsPages_, [identity](const ModuleSettingsPage& page) { return page.id == identity; });
        if (!hasPage) appPreferences_.setModule(identity, false);
    }
}

// Passes on both true and false, so a module whose availability reads enabled is reported as such
// too.
void SettingsWindowController::syncUnavailable(const ModuleSettingsPage& page) {
    appPreferences_.setModule(page.id, page.availability->isEnabled());
}

std::vector<ModuleSettingsPage> SettingsWindowController::visibleModuleSettingsPages(
    const std::vector<ModuleSettingsPage>& pages) {
    std::vector<ModuleSettingsPage> visible;
    std::ranges::copy_if(pages, std::back_inserter(visible), [](const ModuleSettingsPage& page) {
        // Static callers may pass pages that never went through withAvailabilities, so a null
        // availability is accepted here and counts as available. Other modules stay listed even
        // when disabled.
        return page.id != ModuleIdentity::battery || !page.availability || page.availability->isEnabled();
    });
    return visible;
}

}  // namespace pelorix

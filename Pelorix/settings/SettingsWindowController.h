#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Pelorix/modules/ModuleSettingsPage.h"
#include "Pelorix/settings/SettingsNavigationModel.h"
#include "Pelorix/vocabulary/UsageSignalWords.h"
#include "platform/Task.h"
#include "platform/TaskHandle.h"

namespace pelorix::platform {
class MainQueue;
}

namespace pelorix {

class AppPreferences;
class ProductTelemetry;
class SoftwareUpdating;

// The settings window as the controller sees it; the views layer builds it.
class SettingsWindowPresenting {
public:
    virtual ~SettingsWindowPresenting() = default;
    virtual bool isVisible() const = 0;
    // Shows the window, raises it above the program's other windows and gives it the keyboard.
    virtual void bringToFront() = 0;
};

// Owns the settings window: builds it when it is wanted, drops it when the user closes it, and
// keeps the navigation (the selected page) across both. Before the first window shows, every
// module page's one-time availability check has answered and the preferences know which
// modules this machine lacks. Created once per run; main thread only.
class SettingsWindowController {
public:
    // Builds a new window over this controller's pages, preferences and navigation. The window
    // calls windowWillClose() when the user closes it, and must survive being released from
    // inside that call (a widget window deletes itself later).
    using WindowFactory = std::function<std::unique_ptr<SettingsWindowPresenting>(SettingsWindowController&)>;

    // One page per module in module order; a page without an availability of its own gets one
    // that is always enabled. The updater may be null (a build without updates).
    SettingsWindowController(AppPreferences& appPreferences, SoftwareUpdating* softwareUpdater,
                             std::vector<ModuleSettingsPage> moduleSettingsPages, ProductTelemetry& productTelemetry,
                             platform::MainQueue& mainQueue, WindowFactory makeWindow);
    ~SettingsWindowController();
    SettingsWindowController(const SettingsWindowController&) = delete;
    SettingsWindowController& operator=(const SettingsWindowController&) = delete;

    // Shows the window, building it when there is none. An entry point says how the user asked
    // (none: the program opened it itself, which reports nothing). While a first show waits for
    // module availability, further requests are dropped, their entry points with them.
    void showWindow(std::optional<SettingsPageEntryPoint> entryPoint);
    // The window the user closed is dropped; the next show builds a new one.
    void windowWillClose();

    // The module pages the sidebar lists: all but the battery's while its module is unavailable.
    static std::vector<ModuleSettingsPage> visibleModuleSettingsPages(const std::vector<ModuleSettingsPage>& pages);

    AppPreferences& appPreferences() const { return appPreferences_; }
    SoftwareUpdating* softwareUpdater() const { return softwareUpdater_; }
    const std::vector<ModuleSettingsPage>& moduleSettingsPages() const { return moduleSettingsPages_; }
    ProductTelemetry& productTelemetry() const { return productTelemetry_; }
    SettingsNavigationModel& navigation() { return navigation_; }
    SettingsWindowPresenting* window() const { return window_.get(); }
    bool isPreparingWindow() const { return isPreparingWindow_; }

private:
    static platform::Task<void> prepareThenPresent(std::weak_ptr<bool> alive, SettingsWindowController* self,
                                                   std::optional<SettingsPageEntryPoint> entryPoint);
    void present(std::optional<SettingsPageEntryPoint> entryPoint);
    void syncUnavailableModules();
    void syncUnavailable(const ModuleSettingsPage& page);
    void syncModulesWithoutPages();
    bool needsAvailabilityFirst() const;

    AppPreferences& appPreferences_;
    SoftwareUpdating* softwareUpdater_;
    std::vector<ModuleSettingsPage> moduleSettingsPages_;
    ProductTelemetry& productTelemetry_;
    platform::MainQueue& mainQueue_;
    WindowFactory makeWindow_;
    SettingsNavigationModel navigation_;
    bool isPreparingWindow_ = false;
    std::unique_ptr<SettingsWindowPresenting> window_;
    platform::TaskHandle preparation_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace pelorix

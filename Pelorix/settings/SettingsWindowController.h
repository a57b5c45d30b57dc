#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Pelorix/modules/ModuleIdentity.h"
#include "Pelorix/modules/ModuleSettingsAvailability.h"
#include "Pelorix/telemetry/UsageSignalWords.h"
#include "platform/Published.h"
#include "platform/TaskHandle.h"

namespace pelorix::platform {
class MainQueue;
}

namespace pelorix {

// The page the settings window shows.
struct SettingsPage {
    enum class Kind { general, about, module };
    Kind kind = Kind::general;
    ModuleIdentity module = ModuleIdentity::date;  // for Kind::module

    static SettingsPage general() { return {}; }
    static SettingsPage about() { return {Kind::about, ModuleIdentity::date}; }
    static SettingsPage modulePage(ModuleIdentity identity) { return {Kind::module, identity}; }
    friend bool operator==(const SettingsPage&, const SettingsPage&) = default;
};

class SettingsNavigationModel {
public:
    platform::Published<SettingsPage> selectedPage{SettingsPage::general()};
};

// One module's entry in the window, with the module's own word on whether its page is usable
// on this machine (none: always usable).
struct SettingsModulePage {
    ModuleIdentity id = ModuleIdentity::date;
    std::shared_ptr<ModuleSettingsAvailability> availability;

    bool isEnabled() const { return !availability || availability->isEnabled(); }
};

// The window itself, supplied by the views layer.
class SettingsWindowPresenting {
public:
    virtual ~SettingsWindowPresenting() = default;
    virtual void present(const std::vector<SettingsModulePage>& pages, SettingsNavigationModel& navigation) = 0;
};

// Shows the settings window: General, About and one page per module, a page unusable on this
// machine shown as unavailable. The full window (privacy choices, update controls, each
// module's page) comes with the settings window's own work; this controller keeps its interface.
class SettingsWindowController {
public:
    using WindowFactory = std::function<std::unique_ptr<SettingsWindowPresenting>()>;

    // The queue runs the pages' one-time availability checks.
    SettingsWindowController(platform::MainQueue& mainQueue, std::vector<SettingsModulePage> moduleSettingsPages,
                             std::shared_ptr<SettingsNavigationModel> navigation, WindowFactory makeWindow);
    ~SettingsWindowController();
    SettingsWindowController(const SettingsWindowController&) = delete;
    SettingsWindowController& operator=(const SettingsWindowController&) = delete;

    // Shows the window, creating it when needed, and starts each page's one-time availability
    // check before the page is first shown; a page follows its availability as the check
    // answers. Nothing happens while the window is being prepared.
    void showWindow(std::optional<SettingsPageEntryPoint> entryPoint);
    // The pages without the battery's while its page is unavailable.
    std::vector<SettingsModulePage> visibleModuleSettingsPages(const std::vector<SettingsModulePage>& pages) const;

    const std::vector<SettingsModulePage>& moduleSettingsPages() const { return pages_; }
    SettingsNavigationModel& navigation() { return *navigation_; }

private:
    platform::MainQueue& mainQueue_;
    std::vector<SettingsModulePage> pages_;
    std::vector<platform::TaskHandle> availabilityChecks_;
    std::shared_ptr<SettingsNavigationModel> navigation_;
    WindowFactory makeWindow_;
    std::unique_ptr<SettingsWindowPresenting> window_;
    bool isPreparingWindow_ = false;
};

}  // namespace pelorix

#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Pelorix/modules/ModuleIdentity.h"
#include "Pelorix/telemetry/UsageSignalWords.h"
#include "platform/Published.h"

namespace pelorix {

class ProductTelemetry;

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

// One module's entry in the window: whether its page is usable on this machine.
struct SettingsModulePage {
    ModuleIdentity id = ModuleIdentity::date;
    std::function<bool()> isEnabled;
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

    SettingsWindowController(std::vector<SettingsModulePage> moduleSettingsPages,
                             std::shared_ptr<SettingsNavigationModel> navigation, WindowFactory makeWindow);

    // Shows the window, creating it when needed. Nothing happens while it is being prepared.
    void showWindow(std::optional<SettingsPageEntryPoint> entryPoint);
    // The pages without the battery's while its page is unavailable.
    std::vector<SettingsModulePage> visibleModuleSettingsPages(const std::vector<SettingsModulePage>& pages) const;

    const std::vector<SettingsModulePage>& moduleSettingsPages() const { return pages_; }
    SettingsNavigationModel& navigation() { return *navigation_; }
    int showCount() const { return showCount_; }

private:
    std::vector<SettingsModulePage> pages_;
    std::shared_ptr<SettingsNavigationModel> navigation_;
    WindowFactory makeWindow_;
    std::unique_ptr<SettingsWindowPresenting> window_;
    bool isPreparingWindow_ = false;
    int showCount_ = 0;
};

}  // namespace pelorix

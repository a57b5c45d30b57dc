#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Pelorix/calendar/EventProvider.h"
#include "Pelorix/calendar/EventRevealing.h"
#include "Pelorix/calendar/SystemSettingsDestination.h"
#include "Pelorix/world-clocks/WorldClock.h"
#include "Pelorix/calendar/UnavailableEventProvider.h"
#include "Pelorix/date/DatePopoverHooks.h"
#include "Pelorix/app/SensorsTermination.h"
#include "Pelorix/app/SoftwareUpdateFeed.h"
#include "Pelorix/preferences/SoftwareUpdating.h"
#include "Pelorix/modules/StatusItemContextMenu.h"
#include "Pelorix/app/UpdaterController.h"
#include "Pelorix/modules/AmbrelController.h"
#include "Pelorix/modules/Module.h"
#include "Pelorix/vocabulary/ModuleIdentity.h"
#include "Pelorix/modules/ModulePopoverHosting.h"
#include "Pelorix/modules/ModuleSamplingRuntime.h"
#include "Pelorix/modules/MonitorModuleContext.h"
#include "platform/Geometry.h"
#include "platform/Menu.h"
#include "platform/Published.h"

namespace pelorix::platform {
class Application;
class MainQueue;
class SleepNotifier;
class StatusBar;
class SystemTimeNotifier;
class WorkerThreads;
}  // namespace pelorix::platform

namespace pelorix {

class AppCommands;
class AppPreferences;
class DateModuleSettingsPage;
class MenuBarDateController;
class MenuBarDateDisplaying;
class ProductTelemetry;
class SettingsWindowController;
class SettingsWindowPresenting;

// What the controller needs of the process and the views layer.
struct AppControllerEnvironment {
    platform::Application& application;
    platform::StatusBar& statusBar;
    platform::MainQueue& mainQueue;
    platform::WorkerThreads& workers;
    platform::SleepNotifier& sleepNotifier;
    std::function<std::unique_ptr<MenuBarDateDisplaying>()> makeDateView;
    // The date's calendar popover and the host that shows it; none: left clicks do nothing.
    DatePopoverFactory makeDatePopover = {};
    ModulePopoverHostFactory makeDatePopoverHost = {};
    // Wraps the date settings page in its view; none: the date module has no page.
    std::function<std::shared_ptr<ModuleViewContent>(std::unique_ptr<DateModuleSettingsPage>)> makeDateSettingsView = {};
    // The world-clock cities offered on the date settings page, read each time the page is built.
    std::function<std::vector<WorldClockCity>()> loadWorldClockCities = {};
    // Opens a desktop settings panel for the date settings page.
    std::function<void(SystemSettingsDestination)> openSystemSettings = {};
    // The day, clock and time-zone changes; none: the date item only follows its timer.
    platform::SystemTimeNotifier* systemTime = nullptr;
    AmbrelController::ContainerFactory makeAmbrelContainer;
    // Builds the settings window over its controller; none: the window is never shown.
    std::function<std::unique_ptr<SettingsWindowPresenting>(SettingsWindowController&)> makeSettingsWindow;
    // The software updater's feed (none: updates are unavailable), the running version and
    // what shows a check's outcome.
    std::optional<std::string> updateFeedURL;
    SoftwareVersion currentVersion;
    std::shared_ptr<UpdateUserDriver> updateUserDriver;
    // The monitor modules that exist in this build, by identity. The network, cpu, gpu, memory,
    // disk, sensors and battery monitors register here as they are built.
    std::map<ModuleIdentity, MonitorModuleFactory> monitorModules;
    // How the fan-control engine hands the fans back at quit; none without fan control.
    SensorsTermination::ReleaseAllFans releaseAllFans;
    // The desktop's reduce-motion setting; none: animations always run.
    platform::Published<bool>* reduceMotion = nullptr;
};

// The composition root: owns the telemetry, the preferences, the event provider and revealer
// and the software updater, and builds on first use every long-lived object of the interface
// (the modules, The Ambrel, the date controller, the settings window, the commands and the
// shared context menu). Main thread only.
class AppController {
public:
    AppController(std::shared_ptr<ProductTelemetry> productTelemetry, std::shared_ptr<AppPreferences> appPreferences,
                  std::shared_ptr<EventProvider> eventProvider, std::shared_ptr<EventRevealing> eventRevealer,
                  std::shared_ptr<SoftwareUpdating> softwareUpdater, AppControllerEnvironment environment);
    ~AppController();
    AppController(const AppController&) = delete;
    AppController& operator=(const AppController&) = delete;

    // Starts the telemetry, installs the main menu and starts every module in module order.
    void start();
    // Stops the modules in reverse order, then the telemetry; once (a later call does nothing).
    void stop();

    // Built on first read, then kept.
    AmbrelController& ambrelController();
    MenuBarDateController& menuBarDateController();
    SettingsWindowController& settingsWindowController();
    // The modules of this build in module order (date first); builds every one not built yet.
    const std::vector<Module*>& modules();
    const std::shared_ptr<AppCommands>& commands();
    const std::shared_ptr<StatusItemContextMenu>& contextMenu();
    // The sensors coordinator's termination side.
    SensorsTermination& sensorsTermination();

    platform::Menu makeModuleContextMenu(ModuleIdentity identity);
    void toggleAmbrelPlacement(ModuleIdentity identity, bool toAmbrel);
    void openSensorsSettings();

    // The CPU popover's size for a cores grid of the given height: 320 wide, 430 more than
    // the grid, at least 460 and at most 610 high.
    static platform::Size cpuPopoverContentSize(double coresSectionHeight);

    AppPreferences& appPreferences() { return *appPreferences_; }
    ProductTelemetry& productTelemetry() { return *productTelemetry_; }
    EventProvider& eventProvider() { return *eventProvider_; }
    EventRevealing& eventRevealer() { return *eventRevealer_; }
    // None in a build without an update feed.
    SoftwareUpdating* softwareUpdater() { return softwareUpdater_.get(); }

private:
    // A closure's handle on this controller: once the controller is gone it does nothing and
    // answers an empty value.
    template <typename F>
    auto weakly(F action);
    void openSettingsFromCommand();
    std::shared_ptr<ModuleViewContent> makeDateSettingsPage();
    std::unique_ptr<Module> makeMonitorModule(ModuleIdentity identity, const MonitorModuleFactory& factory);

    std::shared_ptr<bool> alive_;
    AppControllerEnvironment environment_;
    // Stands in for the desktop's setting when the environment brings none; never changes.
    platform::Published<bool> animationsAlwaysOn_{false};
    std::shared_ptr<AppPreferences> appPreferences_;
    std::shared_ptr<EventProvider> eventProvider_;
    std::shared_ptr<EventRevealing> eventRevealer_;
    std::shared_ptr<SoftwareUpdating> softwareUpdater_;
    std::shared_ptr<ProductTelemetry> productTelemetry_;
    bool hasStopped_ = false;

    // Declared before the modules: a module leaving The Ambrel needs it alive.
    std::unique_ptr<AmbrelController> ambrelController_;
    std::unique_ptr<SettingsWindowController> settingsWindowController_;
    std::shared_ptr<AppCommands> commands_;
    std::shared_ptr<StatusItemContextMenu> contextMenu_;
    std::unique_ptr<SensorsTermination> sensorsTermination_;
    std::unique_ptr<MenuBarDateController> menuBarDateController_;
    std::map<ModuleIdentity, std::unique_ptr<Module>> monitorModules_;
    std::optional<std::vector<Module*>> modules_;
};

}  // namespace pelorix

#pragma once

#include <functional>
#include <memory>

#include "Pelorix/modules/AmbrelController.h"
#include "Pelorix/modules/Module.h"
#include "Pelorix/modules/ModuleSamplingRuntime.h"
#include "Pelorix/vocabulary/ModuleIdentity.h"
#include "platform/Menu.h"
#include "platform/Published.h"

namespace pelorix::platform {
class MainQueue;
class SleepNotifier;
class StatusBar;
class WorkerThreads;
}  // namespace pelorix::platform

namespace pelorix {

class AppPreferences;
class ProductTelemetry;

// What a monitor module's controller is built from, beyond its own parts. The program fills one
// for each module it builds, so a module's builder knows the run only through what is here.
struct MonitorModuleContext {
    ModuleIdentity identity;
    // The module's context menu, built anew each time it is shown.
    std::function<platform::Menu()> makeContextMenu;
    AmbrelController& ambrel;
    AppPreferences& preferences;
    ProductTelemetry& telemetry;
    platform::StatusBar& statusBar;
    platform::MainQueue& mainQueue;
    platform::WorkerThreads& workers;
    // The system's sleep and wake announcements, which pause the module's sampling.
    platform::SleepNotifier& sleepNotifier;
    // Whether the desktop asks for less motion; every popover whose stages, rings or dials
    // animate follows it (views::followingReduceMotion wraps a popover factory to do so).
    platform::Published<bool>& reduceMotion;

    // The sleep announcements in the form a module's sampling runtime registers for.
    SleepEventsSubscribe sleepEvents() const;
};
using MonitorModuleFactory = std::function<std::unique_ptr<Module>(const MonitorModuleContext&)>;

}  // namespace pelorix

#include "Pelorix/modules/views/MonitorModuleServices.h"

#include "Pelorix/modules/views/DetachablePopoverHost.h"
#include "Pelorix/preferences/AppPreferences.h"

namespace pelorix::views {

ModuleControllerServices monitorModuleServices(const MonitorModuleContext& context,
                                               ModuleStatusViewFactory makeStatusView) {
    AppPreferences* preferences = &context.preferences;
    ModuleControllerServices services;
    services.statusBar = &context.statusBar;
    services.mainQueue = &context.mainQueue;
    services.placements = [preferences](std::function<void(const ModulePlacementMap&)> callback) {
        return preferences->modulePlacements.subscribe(std::move(callback));
    };
    services.sleepEvents = context.sleepEvents();
    services.setModuleAvailable = [preferences](ModuleIdentity identity, bool available) {
        preferences->setModule(identity, available);
    };
    services.makeContextMenu = context.makeContextMenu;
    services.ambrelHost = &context.ambrel;
    services.telemetry = &context.telemetry;
    services.makePopoverHost = DetachablePopoverHost::factory();
    services.makeStatusView = std::move(makeStatusView);
    return services;
}

}  // namespace pelorix::views

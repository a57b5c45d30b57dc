#pragma once

#include "Pelorix/modules/ModuleIndicatorController.h"
#include "Pelorix/modules/MonitorModuleContext.h"

namespace pelorix::views {

// What every monitor module's controller gets from the run: the status bar, the main queue,
// placements and sleep announcements from the preferences and the system, The Ambrel, the
// telemetry, the detachable popover host and the module's own status views.
ModuleControllerServices monitorModuleServices(const MonitorModuleContext& context,
                                               ModuleStatusViewFactory makeStatusView);

}  // namespace pelorix::views

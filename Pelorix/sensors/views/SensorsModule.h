#pragma once

#include <memory>

#include "Pelorix/app/AppController.h"
#include "Pelorix/modules/Module.h"
#include "Pelorix/sensors/SensorsViewModeling.h"

namespace pelorix::views {

// The sensors module as the application controller builds it: the merged sampling of the
// machine's sensors, the catalog view model and the module controller over both.
std::unique_ptr<Module> makeSensorsModule(const MonitorModuleContext& context);
// The same module over another coordinator (the fan-control engine's).
std::unique_ptr<Module> makeSensorsModule(const MonitorModuleContext& context,
                                          std::shared_ptr<SensorsViewModeling> coordinator);

}  // namespace pelorix::views

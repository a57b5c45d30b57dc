#pragma once

#include <memory>

#include "Pelorix/modules/Module.h"
#include "Pelorix/modules/MonitorModuleContext.h"
#include "Pelorix/sensors/SensorsViewModeling.h"

namespace pelorix::views {

// The sensors module: the merged sampling of the machine's sensors and the module controller
// over the given coordinator (the fan-control engine's view model in the application).
std::unique_ptr<Module> makeSensorsModule(const MonitorModuleContext& context,
                                          std::shared_ptr<SensorsViewModeling> coordinator);

}  // namespace pelorix::views

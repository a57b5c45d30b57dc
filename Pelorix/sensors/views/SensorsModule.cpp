/*
 * Builds the sensors module by passing the context and the shared coordinator to the common
 * monitor module builder, specialised for SensorsIndicator.
 */
#include "Pelorix/sensors/views/SensorsModule.h"

#include "Pelorix/cpu-gpu/views/MonitorModuleBuilder.h"
#include "Pelorix/sensors/SensorsSampling.h"

namespace pelorix::views {

std::unique_ptr<Module> makeSensorsModule(const MonitorModuleContext& context,
                                          std::shared_ptr<SensorsViewModeling> coordinator) {
    return makeMonitorModule<SensorsIndicator>(context, std::move(coordinator));
}

}  // namespace pelorix::views

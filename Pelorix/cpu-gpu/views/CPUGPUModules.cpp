#include "Pelorix/cpu-gpu/views/CPUGPUModules.h"

#include "Pelorix/cpu-gpu/CPUUsageIndicator.h"
#include "Pelorix/cpu-gpu/GPUUtilizationIndicator.h"
#include "Pelorix/cpu-gpu/views/MonitorModuleBuilder.h"
#include "Pelorix/readers/ProcessUsagePopoverDemand.h"

namespace pelorix::views {

std::unique_ptr<Module> makeCPUModule(const MonitorModuleContext& context) {
    return makeMonitorModule<CPUUsageIndicator>(context,
                                         std::make_shared<CPUUsageViewModel>(CPUUsageIndicator::processUsageDemand()));
}

std::unique_ptr<Module> makeGPUModule(const MonitorModuleContext& context) {
    return makeMonitorModule<GPUUtilizationIndicator>(context, std::make_shared<GPUUtilizationViewModel>());
}

}  // namespace pelorix::views

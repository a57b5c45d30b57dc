/*
 * Pairs each indicator with its view model and passes both to the shared module builder.
 */
#include "Pelorix/memory-disk-battery/views/MemoryDiskBatteryModules.h"

#include "Pelorix/cpu-gpu/views/MonitorModuleBuilder.h"
#include "Pelorix/memory-disk-battery/BatteryIndicator.h"
#include "Pelorix/memory-disk-battery/DiskUsageIndicator.h"
#include "Pelorix/memory-disk-battery/MemoryUsageIndicator.h"
#include "Pelorix/readers/ProcessUsagePopoverDemand.h"

namespace pelorix::views {

std::unique_ptr<Module> makeMemoryModule(const MonitorModuleContext& context) {
    return makeMonitorModule<MemoryUsageIndicator>(
        context, std::make_shared<MemoryUsageViewModel>(MemoryUsageIndicator::processUsageDemand()));
}

// Like memory, disk gives its view model a process-usage demand; the battery's view model takes
// none.
std::unique_ptr<Module> makeDiskModule(const MonitorModuleContext& context) {
    return makeMonitorModule<DiskUsageIndicator>(
        context, std::make_shared<DiskUsageViewModel>(DiskUsageIndicator::processUsageDemand()));
}

std::unique_ptr<Module> makeBatteryModule(const MonitorModuleContext& context) {
    // The callback holds a pointer to the workers instead of a reference to the context, so the
    // workers must outlive every call of it. The reader is made inside the callback, not while the
    // module is being built.
    platform::WorkerThreads* workers = &context.workers;
    auto availability = std::make_shared<ModuleSettingsAvailability>(
        [workers] { return BatteryIndicator::resolveAvailability(BatteryIndicator::makeReader(), *workers); });
    return makeMonitorModule<BatteryIndicator>(context, std::make_shared<BatteryViewModel>(), availability);
}

}  // namespace pelorix::views

#pragma once

#include <memory>

#include "Pelorix/modules/Module.h"
#include "Pelorix/modules/MonitorModuleContext.h"

namespace pelorix::views {

// The memory, disk and battery modules as the application controller builds them: each module's
// sampling engine, its usage view model (memory's and disk's with their process-usage demands)
// and the module controller over both.
std::unique_ptr<Module> makeMemoryModule(const MonitorModuleContext& context);
std::unique_ptr<Module> makeDiskModule(const MonitorModuleContext& context);
// The battery module's settings page starts offered and is withdrawn once a reading, off the main
// thread, finds no battery; its item appears only after the first reading.
std::unique_ptr<Module> makeBatteryModule(const MonitorModuleContext& context);

}  // namespace pelorix::views

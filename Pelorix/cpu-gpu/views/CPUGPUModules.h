#pragma once

#include <memory>

#include "Pelorix/modules/Module.h"
#include "Pelorix/modules/MonitorModuleContext.h"

namespace pelorix::views {

// The processor and graphics modules as the application controller builds them: each module's
// sampling engine, its usage view model (the processor's with its process-usage demand) and the
// module controller over both, with the status bar, The Ambrel and the popover host of the run.
std::unique_ptr<Module> makeCPUModule(const MonitorModuleContext& context);
std::unique_ptr<Module> makeGPUModule(const MonitorModuleContext& context);

}  // namespace pelorix::views

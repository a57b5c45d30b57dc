#pragma once

#include <memory>

#include "Pelorix/modules/Module.h"
#include "Pelorix/modules/MonitorModuleContext.h"

namespace pelorix::views {

// The network module as the application controller builds it: the shared per-process bandwidth
// reader and interface reader, the sampling engine, the public-status lookup, the Wi-Fi details
// provider, the coordinator over them and the module controller.
std::unique_ptr<Module> makeNetworkModule(const MonitorModuleContext& context);

}  // namespace pelorix::views

#pragma once

#include <functional>
#include <memory>

#include "Pelorix/modules/Module.h"
#include "Pelorix/modules/MonitorModuleContext.h"
#include "platform/Task.h"

namespace pelorix {
class SensorsViewModel;
}

namespace pelorix::views {

// What the application shell shares with the sensors module's fan-control engine: the engine,
// once the module is built, and how the settings window opens at the sensors page.
struct FanEngineLink {
    std::weak_ptr<SensorsViewModel> engine;
    std::function<void()> showFanControlSettings;
};

// The sensors module with the fan-control engine as its coordinator, talking to the helper over
// its socket.
std::unique_ptr<Module> makeFanControlledSensorsModule(const MonitorModuleContext& context,
                                                       std::shared_ptr<FanEngineLink> link);

// The quit path's wait: every fan back under automatic control, the helper disconnected.
platform::Task<void> releaseFansForQuit(std::shared_ptr<FanEngineLink> link);

}  // namespace pelorix::views

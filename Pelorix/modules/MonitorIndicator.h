#pragma once

// What a monitor's indicator type needs to declare its members: the framework's types they name,
// the members most monitors share, and the services their factories take, declared only.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Pelorix/modules/ModuleIndicatorDefaults.h"
#include "Pelorix/modules/ModuleIndicatorPresentation.h"
#include "Pelorix/modules/ModuleMenuBarPresentation.h"
#include "Pelorix/modules/ModuleSampling.h"
#include "Pelorix/modules/ModuleTextMeasuring.h"
#include "Pelorix/modules/ModuleUsageViewModel.h"
#include "Pelorix/modules/ModuleViewContent.h"
#include "Pelorix/vocabulary/ModuleIdentity.h"
#include "platform/Geometry.h"
#include "platform/Uuid.h"

namespace pelorix {

class AppPreferences;
class ProductTelemetry;
class ProcessUsagePopoverDemand;

namespace platform {
class MainQueue;
class WorkerThreads;
}  // namespace platform

}  // namespace pelorix

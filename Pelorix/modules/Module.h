#pragma once

#include <memory>

#include "Pelorix/modules/ModuleViewContent.h"
#include "Pelorix/vocabulary/ModuleIdentity.h"

namespace pelorix {

class ModuleSettingsAvailability;

// One module of the program (the seven monitors and the date). Lives on the main thread; the
// application controller starts the modules in identity order and stops them in reverse order.
class Module {
public:
    virtual ~Module() = default;

    virtual ModuleIdentity identity() const = 0;
    // The module's settings page view.
    virtual std::shared_ptr<ModuleViewContent> settingsContent() = 0;
    // The same object on every call.
    virtual std::shared_ptr<ModuleSettingsAvailability> settingsAvailability() = 0;
    virtual void start() = 0;
    // Stops the module and removes its menu-bar item.
    virtual void stop() = 0;
};

}  // namespace pelorix

#pragma once

#include <memory>

#include "Pelorix/modules/Module.h"
#include "Pelorix/modules/ModuleSettingsAvailability.h"
#include "Pelorix/modules/ModuleViewContent.h"
#include "Pelorix/vocabulary/ModuleIdentity.h"

namespace pelorix {

// What the settings window receives per module: what the module's three getters return.
struct ModuleSettingsPage {
    ModuleIdentity id = ModuleIdentity::date;
    std::shared_ptr<ModuleViewContent> content;
    std::shared_ptr<ModuleSettingsAvailability> availability;

    static ModuleSettingsPage of(Module& module) {
        return {module.identity(), module.settingsContent(), module.settingsAvailability()};
    }
};

}  // namespace pelorix

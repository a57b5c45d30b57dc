#pragma once

#include "Pelorix/modules/MenuBarSettingsPage.h"

namespace pelorix {

// The memory, disk and battery settings pages: memory and disk with their menu-bar choices, the
// battery with its placement only.
struct MonitorSettingsPage : MenuBarSettingsPage {
    static MonitorSettingsPage memory();
    static MonitorSettingsPage disk();
    static MonitorSettingsPage battery();
};

}  // namespace pelorix

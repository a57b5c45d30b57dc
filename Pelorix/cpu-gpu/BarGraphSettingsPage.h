#pragma once

#include "Pelorix/modules/MenuBarSettingsPage.h"

namespace pelorix {

// The processor and graphics settings pages, each with the bar and graph choice.
struct BarGraphSettingsPage : MenuBarSettingsPage {
    static BarGraphSettingsPage cpu();
    static BarGraphSettingsPage gpu();
};

}  // namespace pelorix

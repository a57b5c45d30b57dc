#pragma once

#include "Pelorix/app/AppCommands.h"
#include "Pelorix/app/AppController.h"
#include "Pelorix/app/CommandMenu.h"
#include "Pelorix/settings/views/SettingsWindow.h"
#include "platform/ManualMainQueue.h"
#include "tests/Pelorix/settings/views/SettingsViewsTestSupport.h"

namespace pelorix::testing {

// Opens Settings the way a user does, from the first entry of the status items' menu, and
// returns the window the controller shows; null when it showed none.
inline views::SettingsWindow* openSettingsFromTheStatusMenu(AppController& controller,
                                                            platform::ManualMainQueue& queue) {
    controller.commands()->makeStatusMenu().items.front().trigger();
    queue.runUntilIdle();
    settle();
    auto* presenter = dynamic_cast<views::SettingsWindowPresenter*>(controller.settingsWindowController().window());
    return presenter ? presenter->window() : nullptr;
}

}  // namespace pelorix::testing

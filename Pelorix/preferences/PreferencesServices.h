#pragma once

#include <memory>

#include "Pelorix/preferences/LaunchAtLoginManager.h"
#include "Pelorix/preferences/UserDefaultsAppPreferencesStore.h"
#include "platform/Logger.h"
#include "platform/UserDefaults.h"
#include "platform/XdgPaths.h"

namespace pelorix {

// What the launch sequence builds the preferences from: the settings domain
// ($XDG_CONFIG_HOME/me.velkarin.Quarvel/defaults.json, whose problems go to the log), the store
// with its fan-control state file ($XDG_DATA_HOME/Pelorix/FanControlState.json) and launch at
// login as an XDG autostart entry. The telemetry keeps its keys in the same domain. Making them
// first clears what killed saves of an earlier run left beside those three files.
struct PreferencesServices {
    std::shared_ptr<platform::UserDefaults> userDefaults;
    std::shared_ptr<UserDefaultsAppPreferencesStore> store;
    std::shared_ptr<LaunchAtLoginManaging> launchAtLoginManager;

    static PreferencesServices make(const platform::XdgPaths& paths, std::shared_ptr<const platform::Logger> logger);
};

}  // namespace pelorix

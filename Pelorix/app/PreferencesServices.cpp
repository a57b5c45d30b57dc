#include "Pelorix/app/PreferencesServices.h"

#include "platform/XdgAutostartLaunchAtLoginManager.h"

namespace pelorix {

PreferencesServices PreferencesServices::make(const platform::XdgPaths& paths,
                                              std::shared_ptr<const platform::Logger> logger) {
    auto userDefaults = std::make_shared<platform::FileUserDefaults>(
        platform::FileUserDefaults::defaultFile(paths.configHome),
        [logger](std::string_view message) {
            if (logger) logger->error(message);
        });
    auto store = std::make_shared<UserDefaultsAppPreferencesStore>(
        userDefaults, UserDefaultsAppPreferencesStore::fanControlRecordFile(paths.applicationSupportDirectory()));
    auto loginItem = std::make_shared<platform::XdgAutostartLaunchAtLoginManager>(paths.autostartDirectory());
    return {std::move(userDefaults), std::move(store), std::make_shared<LoginItemLaunchAtLoginManager>(loginItem)};
}

}  // namespace pelorix

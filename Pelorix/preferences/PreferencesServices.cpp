#include "Pelorix/preferences/PreferencesServices.h"

#include "platform/AtomicFile.h"
#include "platform/XdgAutostartLaunchAtLoginManager.h"

namespace pelorix {

PreferencesServices PreferencesServices::make(const platform::XdgPaths& paths,
                                              std::shared_ptr<const platform::Logger> logger) {
    const auto settingsFile = platform::FileUserDefaults::defaultFile(paths.configHome);
    const auto fanControlFile =
        UserDefaultsAppPreferencesStore::fanControlRecordFile(paths.applicationSupportDirectory());
    auto loginItem = std::make_shared<platform::XdgAutostartLaunchAtLoginManager>(paths.autostartDirectory());
    // A run killed in the middle of a save leaves its temporary file behind; this run is the only
    // writer of these files, so whatever is left is debris.
    for (const auto& file : {settingsFile, fanControlFile, loginItem->entryFile()}) {
        platform::removeAtomicWriteLeftovers(file);
    }
    auto userDefaults = std::make_shared<platform::FileUserDefaults>(settingsFile, [logger](std::string_view message) {
        if (logger) logger->error(message);
    });
    auto store = std::make_shared<UserDefaultsAppPreferencesStore>(userDefaults, fanControlFile);
    return {std::move(userDefaults), std::move(store), std::make_shared<LoginItemLaunchAtLoginManager>(loginItem)};
}

}  // namespace pelorix

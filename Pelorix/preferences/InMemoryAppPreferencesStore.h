#pragma once

#include <memory>

#include "Pelorix/preferences/UserDefaultsAppPreferencesStore.h"

namespace pelorix {

// A store over an in-memory defaults domain with no state file: the fan-control record lives
// under "fanControlState". For tests and previews; nothing reaches the disk.
inline std::shared_ptr<UserDefaultsAppPreferencesStore> makeInMemoryAppPreferencesStore(
    std::shared_ptr<platform::InMemoryUserDefaults> userDefaults = std::make_shared<platform::InMemoryUserDefaults>()) {
    return std::make_shared<UserDefaultsAppPreferencesStore>(std::move(userDefaults), std::nullopt);
}

}  // namespace pelorix

/*
 * Supplies test doubles for preferences code: a login item whose status and failures are plain
 * fields, and a fixture that layers a store over in-memory defaults and a launch manager over that
 * login item. The fixture keeps a pointer to each layer, so a test can reach underneath while
 * AppPreferences works through the store and manager. AppPreferences is built on the first call to
 * preferences(), and later calls return the same object.
 */
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "Pelorix/preferences/AppPreferences.h"
#include "Pelorix/preferences/InMemoryAppPreferencesStore.h"
#include "Pelorix/vocabulary/ProductTelemetry.h"
#include "platform/LoginItemService.h"

#include "tests/support/RecordingProductTelemetry.h"

namespace pelorix::testing {

// A login item whose status and failures the test sets.
class FakeLoginItemService final : public platform::LoginItemService {
public:
    platform::LoginItemStatus currentStatus = platform::LoginItemStatus::notRegistered;
    std::optional<platform::LoginItemError> failure;
    int registerCalls = 0;
    int unregisterCalls = 0;

    platform::LoginItemStatus status() const override { return currentStatus; }
    std::optional<platform::LoginItemError> registerItem() override {
        // Counted before the failure check, so a failed attempt still shows in the counter while
        // currentStatus stays as it was.
        ++registerCalls;
        if (failure) return failure;
        currentStatus = platform::LoginItemStatus::enabled;
        return std::nullopt;
    }
    std::optional<platform::LoginItemError> unregisterItem() override {
        ++unregisterCalls;
        if (failure) return failure;
        currentStatus = platform::LoginItemStatus::notRegistered;
        return std::nullopt;
    }
};


// Preferences over an in-memory defaults domain the test can inspect and seed.
struct PreferencesFixture {
    explicit PreferencesFixture(platform::UserDefaultsValues seed = {})
        : defaults(std::make_shared<platform::InMemoryUserDefaults>(std::move(seed))),
          store(makeInMemoryAppPreferencesStore(defaults)),
          loginItem(std::make_shared<FakeLoginItemService>()),
          manager(std::make_shared<LoginItemLaunchAtLoginManager>(loginItem)) {}

    // Changes made to defaults or loginItem before the first call are in place when AppPreferences
    // is constructed.
    AppPreferences& preferences() {
        if (!built) built = std::make_unique<AppPreferences>(store, manager);
        return *built;
    }

    // Members are initialised in this order, so defaults must stay above store, and loginItem
    // above manager.
    std::shared_ptr<platform::InMemoryUserDefaults> defaults;
    std::shared_ptr<UserDefaultsAppPreferencesStore> store;
    std::shared_ptr<FakeLoginItemService> loginItem;
    std::shared_ptr<LoginItemLaunchAtLoginManager> manager;
    std::unique_ptr<AppPreferences> built;
};

inline WorldClockCity tokyo() { return {"Tokyo", "Asia/Tokyo", "JP", 35.68, 139.69}; }
inline WorldClockCity paris() { return {"Paris", "Europe/Paris", "FR", 48.85, 2.35}; }
inline WorldClockCity lima() { return {"Lima", "America/Lima", "PE", -12.05, -77.04}; }

}  // namespace pelorix::testing

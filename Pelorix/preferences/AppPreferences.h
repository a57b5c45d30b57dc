#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Pelorix/preferences/AppPreferencesStore.h"
#include "Pelorix/preferences/LaunchAtLoginManager.h"
#include "platform/Published.h"
#include "platform/Uuid.h"

namespace pelorix {

using FanControlRecordLoadResult = std::variant<FanControlRecord, FanControlStorageError>;

// The one settings object of a run, on the main thread. Each setting is a published property:
// read its value(), subscribe to hear every new one (delivered before the property takes it).
// Assigning a property does not store it; the operations below, and the action objects, assign
// first and then write the changed setting through store().
//
// Rules kept here: the date module is never in The Ambrel; the last visible available module
// cannot be hidden; the world-clock list is always normalised.
class AppPreferences {
public:
    inline static constexpr std::string_view launchAtLoginFailureMessage = "Launch at Login could not be updated.";

    // Reads every setting through the store; writes nothing, not even normalised placements.
    AppPreferences(std::shared_ptr<AppPreferencesStore> store,
                   std::shared_ptr<LaunchAtLoginManaging> launchAtLoginManager);
    AppPreferences(const AppPreferences&) = delete;
    AppPreferences& operator=(const AppPreferences&) = delete;

private:
    // Declared first: the published properties below are read from them.
    std::shared_ptr<AppPreferencesStore> store_;
    std::shared_ptr<LaunchAtLoginManaging> launchAtLoginManager_;

public:
    platform::Published<std::set<std::string>> hiddenCalendarIDs;
    platform::Published<std::vector<WorldClock>> worldClocks;
    platform::Published<bool> showsTomorrowEvents;
    platform::Published<TomorrowEventDisplayMode> tomorrowEventDisplayMode;
    platform::Published<ModulePlacementMap> modulePlacements;
    // Modules whose hardware is missing this run; never stored.
    platform::Published<std::set<ModuleIdentity>> unavailableModuleIdentities;
    platform::Published<std::string> networkMenuBarPresentation;  // stored word, see AppPreferencesStore
    platform::Published<NetworkThroughputHistoryWindow> networkThroughputHistoryWindow;
    platform::Published<bool> publicNetworkStatusEnabled;
    platform::Published<bool> wifiDetailsEnabled;
    platform::Published<bool> fanControlEnabled;
    platform::Published<bool> fanControlExplanationAccepted;
    platform::Published<CPUMenuBarPresentation> cpuMenuBarPresentation;
    platform::Published<GPUMenuBarPresentation> gpuMenuBarPresentation;
    platform::Published<std::string> memoryMenuBarPresentation;
    platform::Published<std::string> diskMenuBarPresentation;
    platform::Published<std::optional<std::string>> selectedTemperatureSensorID;
    platform::Published<UpdateChannel> updateChannel;
    // The login item's state as the system reports it; never stored.
    platform::Published<bool> launchAtLoginEnabled;
    platform::Published<std::optional<std::string>> launchAtLoginErrorMessage;

    AppPreferencesStore& store() { return *store_; }

    // Placements.
    ModulePlacement placement(ModuleIdentity identity) const;
    void setPlacement(ModulePlacement placement, ModuleIdentity identity);
    bool hasOtherVisibleModule(ModuleIdentity excluded) const;
    // Every module but date placed at `from` moves to `to`; not bound by the last-visible rule.
    void replacePlacements(ModulePlacement from, ModulePlacement to);
    void ensureVisibleModule();
    void setModule(ModuleIdentity identity, bool available);
    // One module's placement, and whether it is shown, as streams: the current value at once, then
    // every publication of the placements.
    platform::Subscription subscribePlacement(ModuleIdentity identity, std::function<void(ModulePlacement)> callback);
    platform::Subscription subscribeIsShown(ModuleIdentity identity, std::function<void(bool)> callback);

    // World clocks and calendars.
    void addWorldClock(const WorldClockCity& city);
    void updateWorldClock(const platform::Uuid& id, const std::string& customLabel);
    void setWorldClock(const platform::Uuid& id, bool showsInMenuBar);
    void reorderWorldClocks(const std::vector<platform::Uuid>& order);
    void removeWorldClock(const platform::Uuid& id);
    void setCalendar(const std::string& calendarID, bool visible);
    // Publishes and stores the list, normalised.
    void assignWorldClocks(const std::vector<WorldClock>& clocks);

    // Never fails to the caller: the outcome is in launchAtLoginEnabled and
    // launchAtLoginErrorMessage.
    void setLaunchAtLogin(bool enabled);
    // Reads the login item's state again: the user may have changed it outside the program.
    void refreshLaunchAtLoginState();

    // The stored record, the empty record when none is stored yet.
    FanControlRecordLoadResult loadFanControlRecord();
    std::optional<FanControlStorageError> saveFanControlRecord(const FanControlRecord& record);

private:
    void assignPlacements(ModulePlacementMap placements);
};

}  // namespace pelorix

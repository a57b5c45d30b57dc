/*
 * Holds the application's preferences as observable values, loaded from the store once at
 * construction. A change is made on a copy, published to subscribers and then written to the
 * store; placements pass through assignPlacements and world clocks through assignWorldClocks, so
 * both steps stay together. The placement methods work to keep at least one available module
 * visible, which is why availability changes can also alter placements. Launch at login is read
 * back from its manager instead of the store, and the fan-control record is loaded and saved on
 * request without an observable.
 */
#include "Pelorix/preferences/AppPreferences.h"

#include <algorithm>

namespace pelorix {

namespace {

// A module without an entry counts as shown, which matches the standalone default in placementIn.
// The two defaults must stay in step.
bool isShown(const ModulePlacementMap& placements, ModuleIdentity identity) {
    auto entry = placements.find(identity);
    return entry == placements.end() || entry->second != ModulePlacement::hidden;
}

ModulePlacement placementIn(const ModulePlacementMap& placements, ModuleIdentity identity) {
    auto entry = placements.find(identity);
    return entry == placements.end() ? ModulePlacement::standalone : entry->second;
}

// Stored placements with the date module out of The Ambrel and, when every module is hidden,
// all of them shown: the settings must stay reachable from the menu bar.
ModulePlacementMap initialPlacements(const AppPreferencesStore& store) {
    auto stored = store.modulePlacements();
    ModulePlacementMap placements;
    for (auto identity : allModuleIdentities) {
        // Walking the full identity list gives each listed module an entry, even when the store
        // has none for it; a missing one enters as standalone before it is resolved.
        placements[identity] = resolved(placementIn(stored, identity), identity != ModuleIdentity::date);
    }
    bool allHidden = std::ranges::all_of(placements, [](const auto& entry) {
        return entry.second == ModulePlacement::hidden;
    });
    // One shown module is enough to leave the others hidden. The repaired map is only returned, so
    // the store keeps its old contents until the next assignPlacements.
    if (allHidden) {
        for (auto& [identity, placement] : placements) placement = ModulePlacement::standalone;
    }
    return placements;
}

}  // namespace

// Both pointers must be non-null, and they must be declared before the observables in the class:
// members are initialised in declaration order, and the later initialisers read through store_ and
// launchAtLoginManager_.
AppPreferences::AppPreferences(std::shared_ptr<AppPreferencesStore> store,
                               std::shared_ptr<LaunchAtLoginManaging> launchAtLoginManager)
    : store_(std::move(store)),
      launchAtLoginManager_(std::move(launchAtLoginManager)),
      hiddenCalendarIDs(store_->hiddenCalendarIDs()),
      worldClocks(store_->worldClocks()),
      showsTomorrowEvents(store_->showsTomorrowEvents()),
      tomorrowEventDisplayMode(store_->tomorrowEventDisplayMode()),
      modulePlacements(initialPlacements(*store_)),
      unavailableModuleIdentities(std::set<ModuleIdentity>{}),
      networkMenuBarPresentation(store_->networkMenuBarPresentation()),
      networkThroughputHistoryWindow(store_->networkThroughputHistoryWindow()),
      publicNetworkStatusEnabled(store_->publicNetworkStatusEnabled()),
      wifiDetailsEnabled(store_->wifiDetailsEnabled()),
      fanControlEnabled(store_->fanControlEnabled()),
      fanControlExplanationAccepted(store_->fanControlExplanationAccepted()),
      cpuMenuBarPresentation(store_->cpuMenuBarPresentation()),
      gpuMenuBarPresentation(store_->gpuMenuBarPresentation()),
      memoryMenuBarPresentation(store_->memoryMenuBarPresentation()),
      diskMenuBarPresentation(store_->diskMenuBarPresentation()),
      selectedTemperatureSensorID(store_->selectedTemperatureSensorID()),
      updateChannel(store_->updateChannel()),
      launchAtLoginEnabled(launchAtLoginManager_->isEnabled()),
      launchAtLoginErrorMessage(std::nullopt) {}

// Placements.

ModulePlacement AppPreferences::placement(ModuleIdentity identity) const {
    return placementIn(modulePlacements.value(), identity);
}

// The request is resolved first, so the checks below compare the placement that would really be
// stored. A refused or unchanged request returns silently, with nothing published or written.
void AppPreferences::setPlacement(ModulePlacement requested, ModuleIdentity identity) {
    auto placement = resolved(requested, identity != ModuleIdentity::date);
    if (placement == ModulePlacement::hidden && !hasOtherVisibleModule(identity)) return;
    if (placement == this->placement(identity)) return;
    auto placements = modulePlacements.value();
    placements[identity] = placement;
    assignPlacements(std::move(placements));
}

// Unavailable modules don't count as visible. If two modules are shown and one of them is
// unavailable, the other can't be hidden.
bool AppPreferences::hasOtherVisibleModule(ModuleIdentity excluded) const {
    const auto& placements = modulePlacements.value();
    const auto& unavailable = unavailableModuleIdentities.value();
    return std::ranges::any_of(allModuleIdentities, [&](ModuleIdentity identity) {
        return identity != excluded && isShown(placements, identity) && !unavailable.contains(identity);
    });
}

// Moves the modules placed at one position to another, leaving the date module where it is. The
// edits gather in one copy, so subscribers get a single new map and not one per module.
void AppPreferences::replacePlacements(ModulePlacement from, ModulePlacement to) {
    auto placements = modulePlacements.value();
    for (auto identity : allModuleIdentities) {
        if (identity == ModuleIdentity::date) continue;
        if (placementIn(placements, identity) == from) placements[identity] = to;
    }
    // Nothing matched, or both placements are the same: skip the publish and the write.
    if (placements == modulePlacements.value()) return;
    assignPlacements(std::move(placements));
}

// Acts only when no module is both shown and available, and then makes the first available one in
// list order standalone. With no module available it changes nothing. The new placement is stored
// like a chosen one, and a module that becomes available again later doesn't undo it.
void AppPreferences::ensureVisibleModule() {
    const auto& unavailable = unavailableModuleIdentities.value();
    auto isAvailable = [&](ModuleIdentity identity) { return !unavailable.contains(identity); };
    bool someShown = std::ranges::any_of(allModuleIdentities, [&](ModuleIdentity identity) {
        return isShown(modulePlacements.value(), identity) && isAvailable(identity);
    });
    if (someShown) return;
    auto first = std::ranges::find_if(allModuleIdentities, isAvailable);
    if (first == allModuleIdentities.end()) return;
    auto placements = modulePlacements.value();
    placements[*first] = ModulePlacement::standalone;
    assignPlacements(std::move(placements));
}

// The set holds the unavailable modules, so "contained" and "available" differ exactly when the
// report brings no news: not contained and available is true != false, and the method returns. The
// set isn't written to the store and starts empty at each launch.
void AppPreferences::setModule(ModuleIdentity identity, bool available) {
    // Every sample of every module says so again: only a change copies the set.
    if (unavailableModuleIdentities.value().contains(identity) != available) return;
    auto unavailable = unavailableModuleIdentities.value();
    if (available) {
        unavailable.erase(identity);
    } else {
        unavailable.insert(identity);
    }
    unavailableModuleIdentities.set(std::move(unavailable));
    // This has to follow the publish above, because ensureVisibleModule reads the published set.
    ensureVisibleModule();
}

// The callback is fed from the whole map, so it can receive an unchanged placement when another
// module's entry was the one that moved.
platform::Subscription AppPreferences::subscribePlacement(ModuleIdentity identity,
                                                          std::function<void(ModulePlacement)> callback) {
    return modulePlacements.subscribe([identity, callback = std::move(callback)](const ModulePlacementMap& placements) {
        callback(placementIn(placements, identity));
    });
}

// Moving a module between two visible placements reports true again, so callers should expect
// repeats.
platform::Subscription AppPreferences::subscribeIsShown(ModuleIdentity identity, std::function<void(bool)> callback) {
    return modulePlacements.subscribe([identity, callback = std::move(callback)](const ModulePlacementMap& placements) {
        callback(isShown(placements, identity));
    });
}

// Subscribers are told before the store is written, so a callback that reads the store directly
// could still find the old placements.
void AppPreferences::assignPlacements(ModulePlacementMap placements) {
    modulePlacements.set(placements);
    store_->setModulePlacements(placements);
}

// World clocks and calendars.

void AppPreferences::addWorldClock(const WorldClockCity& city) {
    if (!city.isValid()) return;
    const auto& clocks = worldClocks.value();
    // A place already in the list is ignored, judged by its identity key and not by the clock's
    // id, which is random for each new clock.
    if (listsWorldClockPlace(clocks, city.identityKey())) return;
    auto updated = clocks;
    updated.push_back(WorldClock{platform::Uuid::random(), city, "", false});
    assignWorldClocks(updated);
}

// An unknown id changes no clock, yet the list is still normalised, published and stored again.
void AppPreferences::updateWorldClock(const platform::Uuid& id, const std::string& customLabel) {
    auto clocks = worldClocks.value();
    for (auto& clock : clocks) {
        if (clock.id == id) clock.customLabel = customLabel;
    }
    assignWorldClocks(clocks);
}

void AppPreferences::setWorldClock(const platform::Uuid& id, bool showsInMenuBar) {
    auto clocks = worldClocks.value();
    for (auto& clock : clocks) {
        if (clock.id == id) clock.showsInMenuBar = showsInMenuBar;
    }
    assignWorldClocks(clocks);
}

// Accepts only a complete rearrangement. Equal sizes, known ids and no repeats together mean that
// each clock appears once; for clocks A, B, C the order A, A, B passes the size check but stops at
// the second A. A rejected order leaves the list untouched, since the result is built apart.
void AppPreferences::reorderWorldClocks(const std::vector<platform::Uuid>& order) {
    const auto& clocks = worldClocks.value();
    if (order.size() != clocks.size()) return;
    std::vector<WorldClock> reordered;
    reordered.reserve(order.size());
    std::set<platform::Uuid> used;
    for (const auto& id : order) {
        auto index = indexOfWorldClock(clocks, id);
        if (!index || !used.insert(id).second) return;
        reordered.push_back(clocks[*index]);
    }
    assignWorldClocks(reordered);
}

void AppPreferences::removeWorldClock(const platform::Uuid& id) {
    auto clocks = worldClocks.value();
    std::erase_if(clocks, [&](const WorldClock& clock) { return clock.id == id; });
    assignWorldClocks(clocks);
}

// Normalising once, before both steps, keeps the published list and the stored one identical.
void AppPreferences::assignWorldClocks(const std::vector<WorldClock>& clocks) {
    auto normalized = WorldClock::normalizedList(clocks);
    worldClocks.set(normalized);
    store_->setWorldClocks(normalized);
}

// Only hidden calendars are recorded, so showing one erases its id, and a calendar never seen
// before counts as visible.
void AppPreferences::setCalendar(const std::string& calendarID, bool visible) {
    auto hidden = hiddenCalendarIDs.value();
    if (visible) {
        hidden.erase(calendarID);
    } else {
        hidden.insert(calendarID);
    }
    hiddenCalendarIDs.set(hidden);
    store_->setHiddenCalendarIDs(hidden);
}

// Launch at login.

void AppPreferences::refreshLaunchAtLoginState() { launchAtLoginEnabled.set(launchAtLoginManager_->isEnabled()); }

void AppPreferences::setLaunchAtLogin(bool enabled) {
    auto failure = launchAtLoginManager_->setEnabled(enabled);
    // The system's state is shown whatever happened, so the switch never claims a state it lacks.
    launchAtLoginEnabled.set(launchAtLoginManager_->isEnabled());
    // A failure shows one fixed message, whatever the manager reported; a success clears the
    // message left by an earlier attempt.
    if (failure) {
        launchAtLoginErrorMessage.set(std::string(launchAtLoginFailureMessage));
    } else {
        launchAtLoginErrorMessage.set(std::nullopt);
    }
}

// Fan-control record.

FanControlRecordLoadResult AppPreferences::loadFanControlRecord() {
    // Nothing stored is a normal start and gives an empty record, while a storage error,
    // undecodable bytes and a decoded but invalid record each come back as an error. Callers can
    // thus tell a first run from a damaged record.
    auto stored = store_->loadFanControlRecord();
    if (auto* error = std::get_if<FanControlStorageError>(&stored)) return *error;
    const auto& bytes = std::get<std::optional<std::string>>(stored);
    if (!bytes) return FanControlRecord::empty();
    auto decoded = decodeFanControlRecord(*bytes);
    if (auto* error = std::get_if<FanControlRecordDecodingError>(&decoded)) return FanControlStorageError{*error};
    auto& record = std::get<FanControlRecord>(decoded);
    if (!record.isValid()) return FanControlStorageError::storageFailed();
    // record is a reference into decoded, so without std::move the return would copy it.
    return std::move(record);
}

std::optional<FanControlStorageError> AppPreferences::saveFanControlRecord(const FanControlRecord& record) {
    // The same validity check as on loading, made before encoding, keeps a record that could not
    // be loaded back from replacing the stored one.
    if (!record.isValid()) return FanControlStorageError::storageFailed();
    auto encoded = encodeFanControlRecord(record);
    if (auto* error = std::get_if<FanControlRecordEncodingError>(&encoded)) return FanControlStorageError{*error};
    return store_->saveFanControlRecord(std::get<std::string>(encoded));
}

}  // namespace pelorix

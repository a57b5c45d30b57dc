/*
 * Changes feature settings and world clocks, and tells telemetry only about changes that took
 * hold. Apart from fan control, a setter compares the wanted state with the published one, applies
 * the change, then reads the published state again before recording a signal. World-clock moves
 * and removals register an undo step instead; running that step calls back into the same methods,
 * which register the way back. Those steps capture this object, so the managers that received them
 * are remembered and cleared on destruction.
 */
#include "Pelorix/preferences/FeatureSettingActions.h"

#include <algorithm>

#include "Pelorix/preferences/SoftwareUpdating.h"

namespace pelorix {

namespace {

constexpr std::string_view reorderActionName = "Reorder World Clocks";
// Also names the step that takes a restored clock out again.
constexpr std::string_view removeActionName = "Remove World Clock";

FeatureEnabledUsageSelection enabledSelection(bool enabled) {
    return enabled ? FeatureEnabledUsageSelection::enabled : FeatureEnabledUsageSelection::disabled;
}

FeatureVisibilityUsageSelection visibilitySelection(bool shown) {
    return shown ? FeatureVisibilityUsageSelection::shown : FeatureVisibilityUsageSelection::hidden;
}

NetworkHistoryWindowUsageSelection windowSelection(NetworkThroughputHistoryWindow window) {
    switch (window) {
        case NetworkThroughputHistoryWindow::oneMinute: return NetworkHistoryWindowUsageSelection::oneMinute;
        case NetworkThroughputHistoryWindow::fiveMinutes: return NetworkHistoryWindowUsageSelection::fiveMinutes;
        case NetworkThroughputHistoryWindow::fifteenMinutes: return NetworkHistoryWindowUsageSelection::fifteenMinutes;
    }
    // Reached only if the value matches no enumerator. With no default label in the switch,
    // compilers can warn when a new window has no case.
    return NetworkHistoryWindowUsageSelection::oneMinute;
}

// Keeps the list order, so two results can be compared to tell whether the clocks were rearranged.
std::vector<platform::Uuid> idsOf(const std::vector<WorldClock>& clocks) {
    std::vector<platform::Uuid> ids;
    ids.reserve(clocks.size());
    for (const auto& clock : clocks) ids.push_back(clock.id);
    return ids;
}

// The shared shape of the simple setters: skip an unchanged value, assign (publishing), write
// through the store, then report the change once the property really holds it.
template <class T, class Write, class Record>
void applySetting(platform::Published<T>& property, const T& value, Write write, Record record) {
    // Stopping here means an unchanged value is neither published, written nor reported.
    if (property.value() == value) return;
    property.set(value);
    write(value);
    // Read again rather than assumed: publishing and writing run other code, which may leave the
    // property at a different value, and then no signal is recorded.
    if (property.value() == value) record();
}

}  // namespace

FeatureSettingActions::FeatureSettingActions(AppPreferences& appPreferences, SoftwareUpdating* softwareUpdater,
                                             ProductTelemetry& productTelemetry)
    : appPreferences_(appPreferences), softwareUpdater_(softwareUpdater), productTelemetry_(productTelemetry) {}

FeatureSettingActions::~FeatureSettingActions() {
    // Steps aimed at this object must not outlive it in a page's undo manager.
    for (const auto& weakManager : undoManagers_) {
        // The target passed here must be the one registerUndo uses. A manager that is already gone
        // fails to lock and is skipped.
        if (auto manager = weakManager.lock()) manager->removeAllActions(this);
    }
}

void FeatureSettingActions::recordFeature(const FeatureSettingUsage& usage) {
    productTelemetry_.record(ProductUsageSignal::featureSettingChanged(usage));
}

void FeatureSettingActions::setShowsTomorrowEvents(bool shows) {
    applySetting(
        appPreferences_.showsTomorrowEvents, shows,
        [this](bool value) { appPreferences_.store().setShowsTomorrowEvents(value); },
        [&] { recordFeature(FeatureSettingUsage::tomorrowPreview(enabledSelection(shows))); });
}

void FeatureSettingActions::setTomorrowEventDisplayMode(TomorrowEventDisplayMode mode) {
    applySetting(
        appPreferences_.tomorrowEventDisplayMode, mode,
        [this](TomorrowEventDisplayMode value) { appPreferences_.store().setTomorrowEventDisplayMode(value); },
        [&] {
            // Any mode other than all is reported as firstTwo.
            recordFeature(FeatureSettingUsage::tomorrowEventDisplay(mode == TomorrowEventDisplayMode::all
                                                                        ? TomorrowEventDisplayUsageSelection::all
                                                                        : TomorrowEventDisplayUsageSelection::firstTwo));
        });
}

void FeatureSettingActions::setNetworkThroughputHistoryWindow(NetworkThroughputHistoryWindow window) {
    applySetting(
        appPreferences_.networkThroughputHistoryWindow, window,
        [this](NetworkThroughputHistoryWindow value) { appPreferences_.store().setNetworkThroughputHistoryWindow(value); },
        [&] { recordFeature(FeatureSettingUsage::networkHistoryWindow(windowSelection(window))); });
}

void FeatureSettingActions::setWiFiDetailsEnabled(bool enabled) {
    applySetting(
        appPreferences_.wifiDetailsEnabled, enabled,
        [this](bool value) { appPreferences_.store().setWifiDetailsEnabled(value); },
        [&] { recordFeature(FeatureSettingUsage::wifiDetails(enabledSelection(enabled))); });
}

void FeatureSettingActions::setPublicNetworkStatusEnabled(bool enabled) {
    applySetting(
        appPreferences_.publicNetworkStatusEnabled, enabled,
        [this](bool value) { appPreferences_.store().setPublicNetworkStatusEnabled(value); },
        [&] { recordFeature(FeatureSettingUsage::publicNetworkStatus(enabledSelection(enabled))); });
}

// Spelled out instead of using applySetting, whose second read of the property would drop the
// signal if the setting had already been switched back.
void FeatureSettingActions::setFanControlEnabled(bool enabled) {
    if (appPreferences_.fanControlEnabled.value() == enabled) return;
    appPreferences_.fanControlEnabled.set(enabled);
    appPreferences_.store().setFanControlEnabled(enabled);
    // The user's request is what is reported: the fan-control engine may switch the setting off
    // again once it finds the helper missing, and that is its own outcome, not the user's choice.
    recordFeature(FeatureSettingUsage::fanControl(enabledSelection(enabled)));
}

// Telemetry sees the channel as a switch: beta is reported as enabled, any other channel as
// disabled.
void FeatureSettingActions::setUpdateChannel(UpdateChannel channel) {
    applySetting(
        appPreferences_.updateChannel, channel,
        [this](UpdateChannel value) {
            appPreferences_.store().setUpdateChannel(value);
            // The updater is optional; without one the channel is still published, stored and
            // reported.
            if (softwareUpdater_) softwareUpdater_->setChannel(value);
        },
        [&] { recordFeature(FeatureSettingUsage::betaUpdates(enabledSelection(channel == UpdateChannel::beta))); });
}

void FeatureSettingActions::setSelectedTemperatureSensorID(const std::optional<std::string>& sensorID) {
    applySetting(
        appPreferences_.selectedTemperatureSensorID, sensorID,
        [this](const std::optional<std::string>& value) { appPreferences_.store().setSelectedTemperatureSensorID(value); },
        [&] {
            // Only whether a sensor was chosen is reported, not its identifier; no identifier
            // means the default sensor.
            recordFeature(FeatureSettingUsage::menuBarSensor(sensorID ? MenuBarSensorUsageSelection::custom
                                                                      : MenuBarSensorUsageSelection::defaultSensor));
        });
}

void FeatureSettingActions::setLaunchAtLogin(bool enabled) {
    // Compares with the last published state, not with a fresh reading from the system.
    if (appPreferences_.launchAtLoginEnabled.value() == enabled) return;
    appPreferences_.setLaunchAtLogin(enabled);
    // The call above reports failure through this message, not a return value, so a message
    // present now means no signal, even if the state matches.
    if (appPreferences_.launchAtLoginErrorMessage.value()) return;
    if (appPreferences_.launchAtLoginEnabled.value() == enabled) {
        recordFeature(FeatureSettingUsage::launchAtLogin(enabledSelection(enabled)));
    }
}

void FeatureSettingActions::setCalendar(const std::string& calendarID, bool visible) {
    // The property lists hidden calendars, so an identifier it does not contain counts as visible.
    // The lambda reads the property afresh on each call and so serves both before and after the
    // change.
    auto isVisible = [&] { return !appPreferences_.hiddenCalendarIDs.value().contains(calendarID); };
    if (isVisible() == visible) return;
    appPreferences_.setCalendar(calendarID, visible);
    if (isVisible() == visible) recordFeature(FeatureSettingUsage::calendarVisibility(visibilitySelection(visible)));
}

void FeatureSettingActions::addWorldClock(const WorldClockCity& city) {
    auto identity = city.identityKey();
    // Looked up by place, not by clock id, so adding a city whose place is already listed records
    // nothing.
    bool listedBefore = listsWorldClockPlace(appPreferences_.worldClocks.value(), identity);
    appPreferences_.addWorldClock(city);
    if (listedBefore) return;
    if (listsWorldClockPlace(appPreferences_.worldClocks.value(), identity)) {
        recordFeature(FeatureSettingUsage::worldClock(WorldClockUsageSelection::added));
    }
}

void FeatureSettingActions::setWorldClock(const platform::Uuid& id, bool showsInMenuBar) {
    // None means the clock is not in the list, which is kept apart from a listed clock that is not
    // shown.
    auto showsNow = [&]() -> std::optional<bool> {
        const auto& clocks = appPreferences_.worldClocks.value();
        auto index = indexOfWorldClock(clocks, id);
        if (!index) return std::nullopt;
        return clocks[*index].showsInMenuBar;
    };
    auto before = showsNow();
    if (!before || *before == showsInMenuBar) return;
    appPreferences_.setWorldClock(id, showsInMenuBar);
    // An empty optional equals neither true nor false, so a clock that has vanished meanwhile
    // records nothing.
    if (showsNow() == showsInMenuBar) {
        recordFeature(FeatureSettingUsage::worldClockInMenuBar(visibilitySelection(showsInMenuBar)));
    }
}

void FeatureSettingActions::reorderWorldClocks(const std::vector<platform::Uuid>& order,
                                               const UndoManagerPointer& undoManager) {
    auto previous = idsOf(appPreferences_.worldClocks.value());
    if (previous == order) return;
    appPreferences_.reorderWorldClocks(order);
    // An undo step is added only when the list ended in exactly the requested order. Without a
    // manager the move stands but cannot be undone.
    if (idsOf(appPreferences_.worldClocks.value()) != order || !undoManager) return;
    // The manager holds the action, so capturing a shared pointer in it would let the manager keep
    // itself alive.
    std::weak_ptr<platform::UndoManager> weakManager = undoManager;
    registerUndo(undoManager, reorderActionName, [this, previous, weakManager] {
        if (auto manager = weakManager.lock()) reorderWorldClocks(previous, manager);
    });
}

// Takes the moved id out, then inserts it beside the target. With A B C D, moving A after C first
// leaves B C D, finds C at index 1 and inserts at index 2, giving B C A D.
bool FeatureSettingActions::moveWorldClock(const platform::Uuid& moved, const platform::Uuid& target, bool after,
                                           const UndoManagerPointer& undoManager) {
    if (moved == target) return false;
    auto order = idsOf(appPreferences_.worldClocks.value());
    // Without this check an unknown id would be inserted into the order below.
    if (std::ranges::find(order, moved) == order.end()) return false;
    std::erase(order, moved);
    // Searched only after the erase, which shifts later positions and invalidates iterators into
    // the vector.
    auto targetPosition = std::ranges::find(order, target);
    if (targetPosition == order.end()) return false;
    order.insert(after ? targetPosition + 1 : targetPosition, moved);
    reorderWorldClocks(order, undoManager);
    // Also true when the clock already stood there: moving A before B in A B changes nothing, yet
    // the order matches.
    return idsOf(appPreferences_.worldClocks.value()) == order;
}

void FeatureSettingActions::moveWorldClock(const platform::Uuid& id, bool later,
                                           const UndoManagerPointer& undoManager) {
    auto order = idsOf(appPreferences_.worldClocks.value());
    auto position = std::ranges::find(order, id);
    if (position == order.end()) return;
    auto index = std::size_t(position - order.begin());
    // The last clock cannot go later nor the first earlier. With three clocks, index 2 moving
    // later gives 3 >= 3 and returns.
    if (later ? index + 1 >= order.size() : index == 0) return;
    std::swap(order[index], order[later ? index + 1 : index - 1]);
    reorderWorldClocks(order, undoManager);
}

bool FeatureSettingActions::removeWorldClock(const platform::Uuid& id, const UndoManagerPointer& undoManager) {
    const auto& clocks = appPreferences_.worldClocks.value();
    auto index = indexOfWorldClock(clocks, id);
    if (!index) return false;
    // Copied before the removal, because clocks refers to the published list that the removal
    // changes.
    WorldClock removed = clocks[*index];
    appPreferences_.removeWorldClock(id);
    if (indexOfWorldClock(appPreferences_.worldClocks.value(), id)) return false;
    if (undoManager) {
        std::weak_ptr<platform::UndoManager> weakManager = undoManager;
        registerUndo(undoManager, removeActionName, [this, removed, position = *index, weakManager] {
            restoreWorldClock(removed, position, weakManager);
        });
    }
    return true;
}

// Undoes a removal by putting the saved clock back near its old position, then registers its
// removal as the opposite step.
void FeatureSettingActions::restoreWorldClock(const WorldClock& clock, std::size_t index,
                                              const std::weak_ptr<platform::UndoManager>& undoManager) {
    auto manager = undoManager.lock();
    if (!manager) return;
    auto clocks = appPreferences_.worldClocks.value();
    // The same clock or its place may have been added again since the removal; restoring it would
    // make a duplicate, so the step does nothing.
    if (indexOfWorldClock(clocks, clock.id) || listsWorldClockPlace(clocks, clock.city.identityKey())) return;
    // The list may have shrunk since, so the index is capped: a saved index of 3 in a list of 2
    // inserts at the end.
    clocks.insert(clocks.begin() + std::ptrdiff_t(std::min(index, clocks.size())), clock);
    appPreferences_.assignWorldClocks(clocks);
    // Assigning normalises the list, so check that the clock is really there before offering to
    // remove it.
    if (!indexOfWorldClock(appPreferences_.worldClocks.value(), clock.id)) return;
    // The id is enough here, since removeWorldClock takes a new copy of the clock and its position
    // when it runs.
    registerUndo(manager, removeActionName, [this, id = clock.id, undoManager] {
        if (auto current = undoManager.lock()) removeWorldClock(id, current);
    });
}

// Needs a non-null manager, which the callers check beforehand.
void FeatureSettingActions::registerUndo(const UndoManagerPointer& undoManager, std::string_view actionName,
                                         std::function<void()> action) {
    undoManager->registerUndo(this, std::move(action));
    undoManager->setActionName(actionName);
    // Keeps each live manager in the list once. An expired entry locks to null and so cannot
    // match.
    bool known = std::ranges::any_of(undoManagers_, [&](const auto& weak) { return weak.lock() == undoManager; });
    if (!known) undoManagers_.push_back(undoManager);
}

}  // namespace pelorix

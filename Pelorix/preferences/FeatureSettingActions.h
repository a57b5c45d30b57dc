#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Pelorix/preferences/AppPreferences.h"
#include "Pelorix/vocabulary/ProductTelemetry.h"
#include "platform/UndoManager.h"

namespace pelorix {

class SoftwareUpdating;

// The setters through which settings pages and the fan-control engine change feature settings.
// Each ignores an unchanged value, assigns the preference (publishing it), writes it through the
// store and records one featureSettingChanged signal once the change has taken effect. World-clock
// moves and removals register undo steps on the undo manager they are given. Main thread only.
class FeatureSettingActions {
public:
    FeatureSettingActions(AppPreferences& appPreferences, SoftwareUpdating* softwareUpdater,
                          ProductTelemetry& productTelemetry);
    ~FeatureSettingActions();
    FeatureSettingActions(const FeatureSettingActions&) = delete;
    FeatureSettingActions& operator=(const FeatureSettingActions&) = delete;

    using UndoManagerPointer = std::shared_ptr<platform::UndoManager>;

    void setShowsTomorrowEvents(bool shows);
    void setTomorrowEventDisplayMode(TomorrowEventDisplayMode mode);
    void setNetworkThroughputHistoryWindow(NetworkThroughputHistoryWindow window);
    void setWiFiDetailsEnabled(bool enabled);
    void setPublicNetworkStatusEnabled(bool enabled);
    void setFanControlEnabled(bool enabled);
    void setUpdateChannel(UpdateChannel channel);
    void setSelectedTemperatureSensorID(const std::optional<std::string>& sensorID);
    void setLaunchAtLogin(bool enabled);
    void setCalendar(const std::string& calendarID, bool visible);

    void addWorldClock(const WorldClockCity& city);
    void setWorldClock(const platform::Uuid& id, bool showsInMenuBar);
    // Drag and drop: true when the list now has the requested order.
    bool moveWorldClock(const platform::Uuid& moved, const platform::Uuid& target, bool after,
                        const UndoManagerPointer& undoManager);
    // One place toward the end (later) or the start.
    void moveWorldClock(const platform::Uuid& id, bool later, const UndoManagerPointer& undoManager);
    void reorderWorldClocks(const std::vector<platform::Uuid>& order, const UndoManagerPointer& undoManager);
    // True when the clock was removed. Records no signal: the caller records worldClock(removed).
    bool removeWorldClock(const platform::Uuid& id, const UndoManagerPointer& undoManager);

private:
    void restoreWorldClock(const WorldClock& clock, std::size_t index, const std::weak_ptr<platform::UndoManager>& undoManager);
    void registerUndo(const UndoManagerPointer& undoManager, std::string_view actionName, std::function<void()> action);
    void recordFeature(const FeatureSettingUsage& usage);

    AppPreferences& appPreferences_;
    SoftwareUpdating* softwareUpdater_;
    ProductTelemetry& productTelemetry_;
    // The undo managers holding steps aimed at this object, cleared of them when it goes.
    std::vector<std::weak_ptr<platform::UndoManager>> undoManagers_;
};

}  // namespace pelorix

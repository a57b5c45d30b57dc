#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Pelorix/preferences/FanControlStorageError.h"
#include "Pelorix/preferences/UpdateChannel.h"
#include "Pelorix/vocabulary/BarGraphMenuBarPresentation.h"
#include "Pelorix/vocabulary/ModuleIdentity.h"
#include "Pelorix/vocabulary/ModulePlacement.h"
#include "Pelorix/vocabulary/NetworkThroughputHistoryWindow.h"
#include "Pelorix/vocabulary/TomorrowEventDisplayMode.h"
#include "Pelorix/world-clocks/WorldClock.h"

namespace pelorix {

using ModulePlacementMap = std::map<ModuleIdentity, ModulePlacement>;

// The stored fan-control record bytes, none when nothing is stored yet, or why they could not be
// read.
using FanControlRecordBytes = std::variant<std::optional<std::string>, FanControlStorageError>;

// Where the settings persist between runs. Reading never fails: a missing value, a value of
// another kind or an unrecognised word reads as the setting's default. Every setter writes at
// once; only the fan-control record operations report failures. Main thread only.
//
// The processor and graphics menu-bar choices are typed. The network, memory and disk choices
// travel as their stored words until their enumerations exist; a read always answers one of the
// module's own words (its default when nothing usable is stored).
class AppPreferencesStore {
public:
    virtual ~AppPreferencesStore() = default;

    virtual std::set<std::string> hiddenCalendarIDs() const = 0;
    virtual void setHiddenCalendarIDs(const std::set<std::string>& ids) = 0;

    // Normalised on reading and before writing; an unusable stored value reads as empty.
    virtual std::vector<WorldClock> worldClocks() const = 0;
    virtual void setWorldClocks(const std::vector<WorldClock>& clocks) = 0;

    virtual bool showsTomorrowEvents() const = 0;
    virtual void setShowsTomorrowEvents(bool shows) = 0;

    virtual TomorrowEventDisplayMode tomorrowEventDisplayMode() const = 0;
    virtual void setTomorrowEventDisplayMode(TomorrowEventDisplayMode mode) = 0;

    // One entry for every module. Writing sets both keys of each module in the map and never
    // removes a key.
    virtual ModulePlacementMap modulePlacements() const = 0;
    virtual void setModulePlacements(const ModulePlacementMap& placements) = 0;

    virtual std::string networkMenuBarPresentation() const = 0;
    virtual void setNetworkMenuBarPresentation(std::string_view word) = 0;

    virtual NetworkThroughputHistoryWindow networkThroughputHistoryWindow() const = 0;
    virtual void setNetworkThroughputHistoryWindow(NetworkThroughputHistoryWindow window) = 0;

    virtual bool publicNetworkStatusEnabled() const = 0;
    virtual void setPublicNetworkStatusEnabled(bool enabled) = 0;

    virtual bool wifiDetailsEnabled() const = 0;
    virtual void setWifiDetailsEnabled(bool enabled) = 0;

    // The user's answer to whether the program may read the Wi-Fi network's name; none until
    // the user answered. Linux asks no such permission, so the program keeps the answer itself.
    virtual std::optional<bool> wifiLocationConsent() const = 0;
    virtual void setWifiLocationConsent(bool allowed) = 0;

    virtual bool fanControlEnabled() const = 0;
    virtual void setFanControlEnabled(bool enabled) = 0;

    virtual bool fanControlExplanationAccepted() const = 0;
    virtual void setFanControlExplanationAccepted(bool accepted) = 0;

    virtual FanControlRecordBytes loadFanControlRecord() = 0;
    // Writes, flushes and reads back; a read-back that is missing or differs is storageFailed.
    virtual std::optional<FanControlStorageError> saveFanControlRecord(std::string_view bytes) = 0;

    // Stored as their raw words under "cpuMenuBarPresentation" and "gpuMenuBarPresentation".
    virtual CPUMenuBarPresentation cpuMenuBarPresentation() const = 0;
    virtual void setCpuMenuBarPresentation(CPUMenuBarPresentation choice) = 0;

    virtual GPUMenuBarPresentation gpuMenuBarPresentation() const = 0;
    virtual void setGpuMenuBarPresentation(GPUMenuBarPresentation choice) = 0;

    virtual std::string memoryMenuBarPresentation() const = 0;
    virtual void setMemoryMenuBarPresentation(std::string_view word) = 0;

    virtual std::string diskMenuBarPresentation() const = 0;
    virtual void setDiskMenuBarPresentation(std::string_view word) = 0;

    // Writing none removes the key.
    virtual std::optional<std::string> selectedTemperatureSensorID() const = 0;
    virtual void setSelectedTemperatureSensorID(const std::optional<std::string>& id) = 0;

    virtual UpdateChannel updateChannel() const = 0;
    virtual void setUpdateChannel(UpdateChannel channel) = 0;
};

}  // namespace pelorix

#pragma once

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "Pelorix/sensors/SensorHistoryStore.h"
#include "Pelorix/sensors/SensorMeasurement.h"
#include "Pelorix/sensors/TemperatureSensorSnapshot.h"
#include "Pelorix/sensors/TemperatureTrend.h"

namespace pelorix {

// What a sensors coordinator answers about its catalog the same way whatever else it owns: the
// popover's page with the way back and the catalog search, the popover's height within the room
// on screen, the hottest-temperature trend and which row may become the menu-bar sensor.
// Main thread only.
class SensorsCatalogNavigation {
public:
    // The page shown: none for the overview.
    const std::optional<std::string>& page() const { return page_; }
    const std::string& search() const { return search_; }

    // Each answers whether anything changed.
    bool setSearch(std::string search);
    // Opens a page, remembering the current one for going back, and clears the search; opening
    // the page already shown changes nothing.
    bool show(const std::string& pageID);
    // Returns to the page remembered last (the overview when none is) and clears the search.
    void back();
    // The overview, with no way back.
    void reset();

    // The module framework's room on screen; 0 means it cannot tell, which is no limit.
    bool setMaximumPopoverContentHeight(double maximumHeight);
    double maximumPopoverContentHeight() const { return maximumPopoverContentHeight_; }
    // The height the state asks for, within the room.
    double popoverContentHeight(const SensorsState& state) const;

    // The hottest temperature's history and current row.
    static TemperatureTrend hottestTemperatureTrend(const std::vector<SensorMeasurement>& measurements,
                                                    const SensorHistoryStore& histories, bool collecting);
    // What to store when the user makes a row the menu-bar sensor: none (the default choice) for
    // the hottest temperature, else the row's identifier. Nothing when the row is not a temperature
    // that can be chosen, or is not in the catalog.
    static std::optional<std::optional<std::string>> menuBarChoice(const std::vector<SensorMeasurement>& measurements,
                                                                   const std::string& measurementID);

private:
    std::optional<std::string> page_;
    std::vector<std::optional<std::string>> previousPages_;
    std::string search_;
    double maximumPopoverContentHeight_ = std::numeric_limits<double>::max();
};

}  // namespace pelorix

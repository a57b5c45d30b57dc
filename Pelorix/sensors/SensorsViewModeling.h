#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Pelorix/fan-control/FanControlViewModel.h"
#include "Pelorix/modules/ModuleUsageViewModel.h"
#include "Pelorix/sensors/SensorHistoryStore.h"
#include "Pelorix/sensors/SensorsIndicator.h"
#include "Pelorix/sensors/TemperatureTrend.h"
#include "platform/Subscription.h"

namespace pelorix {

// What the sensors popover and settings page read of the module's coordinator (the fan-control
// engine's view model), and the navigation they ask of it. Main thread only.
class SensorsViewModeling : public ModuleUsageViewModel<SensorsIndicator> {
public:
    // The page identifiers besides measurement identifiers.
    static constexpr std::string_view catalogPage = "catalog";

    // The current catalog in display order; empty until the first known state.
    virtual const std::vector<SensorMeasurement>& sensorMeasurements() const = 0;
    virtual const SensorHistoryStore& sensorHistories() const = 0;
    // The fans of the latest snapshot.
    virtual const std::vector<Fan>& observedFans() const = 0;

    // The popover's page: none for the overview.
    virtual const std::optional<std::string>& selectedSensorDetailID() const = 0;
    virtual const std::string& sensorSearch() const = 0;
    virtual void setSensorSearch(std::string search) = 0;
    virtual void showSensorDetail(const std::string& pageID) = 0;
    virtual void navigateBack() = 0;

    virtual double popoverContentHeight() const = 0;
    virtual TemperatureTrend hottestTemperatureSummary() const = 0;
    // Makes a selectable temperature row the menu-bar sensor (the hottest: the default choice).
    virtual void setMenuBarSensor(const std::string& measurementID) = 0;

    // The fan the animated fan icon follows, rebuilt from every sample.
    virtual FanMotion fanMotion() const = 0;

    // Fan control as the popover shows it.
    virtual bool hasFanControlFailure() const = 0;
    virtual std::optional<std::string> fanControlNotice(const Fan& fan) const = 0;
    // The word after "Target: ".
    virtual std::string fanControlStateText(const std::string& fanID) const = 0;
    // The curve source and its reading while the fan runs a curve; none otherwise.
    virtual std::optional<std::string> fanSpeedText(const std::string& fanID) const = 0;

    // The fan-control side of the same coordinator, for the status line in the popover and the
    // Custom cooling sheet of the settings page; none without fan control.
    virtual FanControlViewModel* fanControl() { return nullptr; }

    // Called after every change of anything above, so views redraw.
    virtual platform::Subscription subscribeChanges(std::function<void()> observer) = 0;
};

}  // namespace pelorix

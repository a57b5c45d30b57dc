#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Pelorix/fan-control/FanControlRecord.h"
#include "Pelorix/sensors/TemperatureSensorSnapshot.h"

namespace pelorix {

// Small lookups the fan-control engine shares between its parts.

// The first fan or reading with the identifier; none when there is none.
const Fan* findFan(const std::vector<Fan>& fans, const std::string& id);
const TemperatureSensorReading* findReading(const std::vector<TemperatureSensorReading>& readings,
                                            const std::string& id);

// A sensors reading as fan control names its curve source.
ControlTemperatureReading controlReading(const TemperatureSensorReading& reading);
// The binding a curve on this fan and source gets on this machine.
std::optional<FanCurveBinding> bindingFor(const std::optional<std::string>& machineID, const Fan& fan,
                                          const TemperatureSensorReading& reading);

// A whole number as decimal digits, whatever the process locale.
std::string decimalText(std::int64_t value);

// The notice a fan's row shows for a curve stopped (or waiting) for this reason.
std::optional<std::string> curveRestorationNotice(FanCurveRestoration reason);

}  // namespace pelorix

#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Pelorix/fan-control/RPMRange.h"

namespace pelorix {

// A fan speed that follows one temperature reading: the low end of the fan's range at or below
// the start temperature, the high end at or above the full-speed temperature, linear between.
struct FanTemperatureCurve {
    std::string sourceID;
    double startTemperature = 0;      // degrees Celsius
    double fullSpeedTemperature = 0;  // degrees Celsius

    // A source that is not blank, and finite temperatures with 0 <= start < full speed < 150.
    bool isValid() const;

    // The speed for a temperature on a range, rounded half away from zero; none for an invalid
    // curve, a temperature outside 0..<150 or a range outside 1...100000.
    std::optional<std::int64_t> targetRPM(double temperature, RPMRange range) const;

    friend bool operator==(const FanTemperatureCurve&, const FanTemperatureCurve&) = default;
};

// Rounds half away from zero (2500.5 -> 2501, -0.5 -> -1).
std::int64_t roundedRPM(double rpm);

}  // namespace pelorix

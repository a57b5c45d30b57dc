#pragma once

#include <string>

namespace pelorix {

// A fan speed that follows one temperature reading: automatic below the start temperature, full
// speed from the full-speed temperature on.
struct FanTemperatureCurve {
    std::string sourceID;
    double startTemperature = 0;      // degrees Celsius
    double fullSpeedTemperature = 0;  // degrees Celsius

    // A source that is not blank, and finite temperatures with 0 <= start < full speed < 150.
    bool isValid() const;

    friend bool operator==(const FanTemperatureCurve&, const FanTemperatureCurve&) = default;
};

}  // namespace pelorix

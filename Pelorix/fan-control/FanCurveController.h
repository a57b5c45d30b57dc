#pragma once

#include <cstdint>
#include <optional>

#include "Pelorix/fan-control/FanTemperatureCurve.h"
#include "Pelorix/fan-control/RPMRange.h"

namespace pelorix {

// Follows one curve for one fan during one curve session. Rising targets approach the curve
// exponentially (time constant 1.5 s), the full-speed temperature jumps to the top at once, and
// falling targets hold for 10 s and then come down by at most 150 RPM per second, never below
// the curve. A new session gets a new controller.
struct FanCurveController {
    FanTemperatureCurve curve;
    RPMRange range;
    std::int64_t lastSequence = -1;
    std::optional<std::int64_t> lastCapture;  // milliseconds on the capture clock
    std::optional<double> lastTarget;         // smoothed, before rounding and limiting
    std::optional<std::int64_t> coolingSince;

    FanCurveController(FanTemperatureCurve curve, RPMRange range) : curve(std::move(curve)), range(range) {}

    // The speed to send for the newest reading of the curve's source, or none when the reading is
    // absent, 15000 ms old or older, from the future, repeated or unusable; the controller
    // changes only when a speed is answered. Times are milliseconds on one clock.
    std::optional<std::int64_t> target(std::optional<double> temperature, std::int64_t sequence,
                                       std::int64_t capturedAt, std::int64_t now);

    friend bool operator==(const FanCurveController&, const FanCurveController&) = default;
};

}  // namespace pelorix

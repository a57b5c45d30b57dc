/*
 * Maps a temperature to a whole fan speed by linear interpolation over a range, after checking the
 * curve, the temperature and the range in turn; one failed check gives no speed.
 */
#include "Pelorix/fan-control/FanTemperatureCurve.h"

#include <algorithm>
#include <cmath>

#include "Pelorix/fan-control/FanControlText.h"

namespace pelorix {

namespace {

bool isControlTemperature(double celsius) {
    return std::isfinite(celsius) && 0 <= celsius && celsius < fanControlTemperatureLimit;
}

}  // namespace

std::int64_t roundedRPM(double rpm) {
    return static_cast<std::int64_t>(std::llround(rpm));
}

bool FanTemperatureCurve::isValid() const {
    if (isBlankText(sourceID)) return false;
    if (!std::isfinite(startTemperature) || !std::isfinite(fullSpeedTemperature)) return false;
    return 0 <= startTemperature && startTemperature < fullSpeedTemperature &&
           fullSpeedTemperature < fanControlTemperatureLimit;
}

std::optional<std::int64_t> FanTemperatureCurve::targetRPM(double temperature, RPMRange range) const {
    if (!isValid() || !isControlTemperature(temperature)) return std::nullopt;
    if (range.lower < 1 || range.upper > fanControlMaximumRPM || range.upper < range.lower) return std::nullopt;
    // The valid curve makes the divisor positive. With start 40, full speed 80 and range
    // 1000...5000, 60 degrees gives 0.5 and 3000 RPM; 30 degrees gives -0.25, clamped to 0, so
    // 1000.
    double fraction =
        std::clamp((temperature - startTemperature) / (fullSpeedTemperature - startTemperature), 0.0, 1.0);
    return roundedRPM(double(range.lower) + double(range.upper - range.lower) * fraction);
}

}  // namespace pelorix

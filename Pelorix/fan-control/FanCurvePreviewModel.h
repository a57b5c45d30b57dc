#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Pelorix/fan-control/FanTemperatureCurve.h"
#include "Pelorix/fan-control/RPMRange.h"

namespace pelorix {

// The numbers behind the fan-curve preview chart: target speed over control temperature from 10
// degrees below the start to 10 above the full speed (widened to the current reading, kept in
// 0...150), with a marker at the current reading.
struct FanCurvePreviewModel {
    struct Point {
        double temperature = 0;
        std::int64_t rpm = 0;
        friend bool operator==(const Point&, const Point&) = default;
    };

    double lowerTemperature = 0;
    double upperTemperature = 0;
    std::vector<Point> points;  // in temperature order; none where the curve answers nothing
    std::int64_t lowerRPM = 0;
    std::int64_t upperRPM = 0;  // at least lowerRPM + 1, so a single-speed range still has height
    std::optional<double> currentTemperature;
    std::string accessibilityValue;

    // `locale` is the user's locale, in which the start and full-speed temperatures are spoken.
    static FanCurvePreviewModel make(const FanTemperatureCurve& curve, RPMRange range,
                                     std::optional<double> currentTemperature, const std::string& locale);

    friend bool operator==(const FanCurvePreviewModel&, const FanCurvePreviewModel&) = default;
};

inline constexpr std::string_view fanCurvePreviewLabel = "Temperature Curve Preview";

// "72.3°C": one decimal in the fixed POSIX form, whatever the user's locale.
std::string celsiusText(double celsius);

}  // namespace pelorix

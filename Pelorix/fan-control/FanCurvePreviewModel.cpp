/*
 * Works out the chart's axes, its curve points and a spoken description from a curve, a speed
 * range and an optional reading. The temperature axis is settled first because its two ends are
 * also sampled as points, which draws the flat or empty parts beyond the curve's own temperatures.
 */
#include "Pelorix/fan-control/FanCurvePreviewModel.h"

#include <QLocale>
#include <QString>
#include <algorithm>
#include <charconv>

namespace pelorix {

namespace {

std::string decimal(std::int64_t value) {
    return std::to_string(value);
}

std::string localized(double value, const std::string& locale) {
    return QLocale(QString::fromStdString(locale)).toString(value, 'g', QLocale::FloatingPointShortest).toStdString();
}

}  // namespace

std::string celsiusText(double celsius) {
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, celsius, std::chars_format::fixed, 1);
    // The conversion fails when the digits do not fit the buffer, as with 1e100, and a dash stands
    // in for the number.
    if (error != std::errc{}) return "\u2014";
    return std::string(buffer, end) + "\u00B0C";
}

FanCurvePreviewModel FanCurvePreviewModel::make(const FanTemperatureCurve& curve, RPMRange range,
                                                std::optional<double> currentTemperature, const std::string& locale) {
    FanCurvePreviewModel model;
    double start = curve.startTemperature;
    double full = curve.fullSpeedTemperature;
    // Without a reading, start and full stand in, and neither can widen the axis. For a curve from
    // 50 to 80 the axis is 40 to 90; a reading of 95 moves the upper end to 95, and one of 30
    // moves the lower end to 30.
    double a = currentTemperature.value_or(start);
    double b = currentTemperature.value_or(full);
    model.lowerTemperature = std::max(0.0, a < start - 10 ? a : start - 10);
    double upper = full + 10 <= b ? b : full + 10;
    model.upperTemperature = upper >= fanControlTemperatureLimit ? fanControlTemperatureLimit : upper;
    for (double temperature : {model.lowerTemperature, start, full, model.upperTemperature}) {
        // A temperature the curve gives no speed for is skipped, so there may be fewer than four
        // points.
        if (auto rpm = curve.targetRPM(temperature, range)) model.points.push_back({temperature, *rpm});
    }
    model.lowerRPM = range.lower;
    model.upperRPM = std::max(range.upper, range.lower + 1);
    model.currentTemperature = currentTemperature;
    // Speaks range.upper and not the raised upperRPM, so a single-speed range is described with
    // its real speed.
    model.accessibilityValue =
        decimal(range.lower) + " RPM at " + localized(start, locale) + " degrees Celsius, increasing to " +
        decimal(range.upper) + " RPM at " + localized(full, locale) +
        " degrees Celsius. Current input: " + (currentTemperature ? celsiusText(*currentTemperature) : "Unavailable");
    return model;
}

}  // namespace pelorix

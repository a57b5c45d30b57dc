/*
 * Scales one measurement's history to its own minimum and maximum, and gives it as a range text, a
 * spoken summary and plot geometry. Each starts from extentOf, whose readable count tells whether
 * the minimum and maximum mean anything. The points must be oldest first, because plot takes the
 * last one as the right edge.
 */
#include "Pelorix/sensors/SensorHistoryChart.h"

#include <algorithm>
#include <utility>

#include "Pelorix/sensors/SensorNumberText.h"

namespace pelorix {

namespace {

struct Extent {
    double minimum = 0;
    double maximum = 0;
    int readable = 0;
};

Extent extentOf(const std::vector<SensorHistoryPoint>& points) {
    Extent extent;
    for (const auto& point : points) {
        if (!point.value) continue;
        if (extent.readable == 0 || *point.value < extent.minimum) extent.minimum = *point.value;
        if (extent.readable == 0 || *point.value > extent.maximum) extent.maximum = *point.value;
        ++extent.readable;
    }
    return extent;
}

bool isPartial(const SensorHistoryPoint& point) { return point.coverage && point.coverage->isPartial(); }

}  // namespace

std::optional<std::string> SensorHistoryChart::rangeText() const {
    const auto extent = extentOf(points);
    if (extent.readable == 0) return std::nullopt;
    return fixedDecimalText(extent.minimum, 1) + "\u2013" + fixedDecimalText(extent.maximum, 1) + " " + unit;
}

std::string SensorHistoryChart::accessibilitySummary() const {
    const auto extent = extentOf(points);
    std::string text = "Last three minutes, " + std::to_string(extent.readable) + " readable samples. ";
    if (extent.readable > 0) {
        text += "Minimum " + shortestDecimalText(extent.minimum) + " " + unit + ". Maximum " +
                shortestDecimalText(extent.maximum) + " " + unit + ". ";
    } else {
        text += "No readings. ";
    }
    const auto partial = std::count_if(points.begin(), points.end(), isPartial);
    text += std::to_string(static_cast<int>(points.size()) - extent.readable) + " unavailable samples. " +
            std::to_string(partial) + " partial samples.";
    return text;
}

SensorHistoryChart::Plot SensorHistoryChart::plot(double w, double h) const {
    Plot plot;
    const auto extent = extentOf(points);
    if (extent.readable == 0) return plot;
    const std::int64_t windowEnd = points.back().capturedAt;
    // At least 1, so a flat line does not divide by zero and small changes stay small: 40.0 to
    // 40.2 rises a fifth of the usable height.
    const double span = std::max(extent.maximum - extent.minimum, 1.0);
    std::vector<platform::Point> run;
    for (const auto& point : points) {
        if (!point.value) {
            // An unreadable point ends the polyline, leaving a gap instead of a bridge across it.
            if (!run.empty()) plot.runs.push_back(std::exchange(run, {}));
            continue;
        }
        // A point 90000 ms before the newest gets 0.5, halfway across; one older than the window
        // is held at the left edge.
        double f = static_cast<double>(point.capturedAt - windowEnd + SensorHistoryStore::windowMilliseconds) /
                   static_cast<double>(SensorHistoryStore::windowMilliseconds);
        if (f < 0) f = 0;
        // The y axis points down: the minimum sits at h - 4 and larger values move up towards 4.
        const platform::Point at{f * (w - 4) + 2, (h - 4) - (*point.value - extent.minimum) / span * (h - 8)};
        run.push_back(at);
        if (isPartial(point)) plot.partialPoints.push_back(at);
    }
    if (!run.empty()) plot.runs.push_back(std::move(run));
    const auto& newest = points.back();
    // When the newest point is readable, the last run ends with it.
    if (newest.value && !isPartial(newest) && !plot.runs.empty()) plot.newestDot = plot.runs.back().back();
    return plot;
}

}  // namespace pelorix

#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Pelorix/sensors/SensorHistoryStore.h"
#include "platform/Geometry.h"

namespace pelorix {

// The small self-scaling chart of one measurement's last three minutes on its detail page.
struct SensorHistoryChart {
    std::vector<SensorHistoryPoint> points;  // oldest first
    std::string unit;                        // "°C", "W", "RPM" or "GHz"

    // "41.3–55.0 °C"; none without a readable point.
    std::optional<std::string> rangeText() const;
    std::string accessibilitySummary() const;

    // The plot's geometry for a canvas: one polyline per run of readable points, the partial
    // points (open circles) and the newest point's dot when it is readable and not partial.
    struct Plot {
        std::vector<std::vector<platform::Point>> runs;
        std::vector<platform::Point> partialPoints;
        std::optional<platform::Point> newestDot;
        friend bool operator==(const Plot&, const Plot&) = default;
    };
    Plot plot(double width, double height) const;
};

}  // namespace pelorix

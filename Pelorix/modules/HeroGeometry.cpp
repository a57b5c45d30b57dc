#include "Pelorix/modules/HeroGeometry.h"

namespace pelorix {

double HeroGeometry::clampedFraction(double fraction) {
    if (!(fraction > 0)) return 0;
    return fraction > 1 ? 1 : fraction;
}

std::optional<HeroGeometry::Ribbon> HeroGeometry::ribbon(const std::vector<std::optional<double>>& slots,
                                                         const Standing& standing, const Frame& frame) {
    if (slots.empty()) return std::nullopt;
    const double n = static_cast<double>(slots.size());
    const double steps = n - 1 - standing.slotShift;
    const double step = steps > 0 ? frame.leadingEdgeX / steps : 0;
    auto yOf = [&](double fraction) { return frame.baseY - frame.height * clampedFraction(fraction); };

    std::vector<platform::Point> points{{frame.leadingEdgeX, yOf(standing.fraction)}};
    for (std::size_t j = slots.size(); j-- > 0;) {
        if (!slots[j]) continue;
        const double age = n - 1 - static_cast<double>(j);
        points.push_back({frame.leadingEdgeX - step * (age - 1 + standing.landingProgress), yOf(*slots[j])});
    }
    if (points.size() == 1) return std::nullopt;

    Ribbon ribbon;
    ribbon.leadingEdge = points.front();
    ribbon.contour = contour(points);
    const double oldestX = points.back().x;
    if (oldestX > 0.01) ribbon.unmeasuredSpanEnd = platform::Point{oldestX, frame.baseY};
    ribbon.baseY = frame.baseY;
    ribbon.extremeY = frame.baseY - frame.height;
    if (standing.peakFraction) ribbon.peakY = yOf(*standing.peakFraction);
    return ribbon;
}

std::vector<HeroGeometry::ContourSegment> HeroGeometry::contour(const std::vector<platform::Point>& points) {
    if (points.size() < 2) return {};
    std::vector<ContourSegment> segments;
    segments.reserve(points.size() - 1);
    for (std::size_t i = 1; i + 1 < points.size(); ++i) {
        const platform::Point midpoint{(points[i].x + points[i + 1].x) / 2, (points[i].y + points[i + 1].y) / 2};
        segments.push_back({points[i], midpoint});
    }
    segments.push_back({points.back(), points.back()});
    return segments;
}

}  // namespace pelorix

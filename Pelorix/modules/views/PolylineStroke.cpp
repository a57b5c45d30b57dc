#include "Pelorix/modules/views/PolylineStroke.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace pelorix::views {

namespace {

// Beyond this ratio of mitre length to half width a join is bevelled (a turn of about 120°).
constexpr qreal mitreLimit = 2;

// A square root rather than hypot's overflow-safe library call: the points are device pixels, and
// a ribbon restroked every frame takes the length of every segment twice.
QPointF unit(QPointF v) {
    const qreal length = std::sqrt(v.x() * v.x() + v.y() * v.y());
    return length > 0 ? v / length : QPointF();
}

QPointF leftNormal(QPointF direction) {
    return {-direction.y(), direction.x()};
}

qreal cross(QPointF a, QPointF b) {
    return a.x() * b.y() - a.y() * b.x();
}

// The line without points that repeat the one before: they have no direction.
void distinctPoints(const QPolygonF& line, std::vector<QPointF>& points) {
    points.clear();
    for (const auto& point : line) {
        if (!std::isfinite(point.x()) || !std::isfinite(point.y())) continue;
        if (points.empty() || point != points.back()) points.push_back(point);
    }
}

}  // namespace

QPolygonF strokeOutline(const QPolygonF& line, qreal halfWidth) {
    QPolygonF outline;
    StrokeBuffers buffers;
    strokeOutline(line, halfWidth, outline, buffers);
    return outline;
}

void strokeOutline(const QPolygonF& line, qreal halfWidth, QPolygonF& outline, StrokeBuffers& buffers) {
    auto& [points, left, right] = buffers;
    outline.resize(0);
    distinctPoints(line, points);
    if (points.size() < 2 || !(halfWidth > 0)) return;
    const std::size_t count = points.size();
    left.clear();
    right.clear();
    QPointF previous = unit(points[1] - points[0]);
    left.push_back(points[0] + leftNormal(previous) * halfWidth);
    right.push_back(points[0] - leftNormal(previous) * halfWidth);
    for (std::size_t i = 1; i + 1 < count; ++i) {
        const QPointF next = unit(points[i + 1] - points[i]);
        const QPointF before = leftNormal(previous);
        const QPointF after = leftNormal(next);
        const QPointF bisector = unit(before + after);
        const qreal cosine = QPointF::dotProduct(bisector, before);  // of half the turn
        const bool sharp = cosine * mitreLimit < 1;
        // The inner side takes the mitre point, where its two offset edges meet, held to the
        // limit so that a spike's inner edge does not run off; the outer side is bevelled
        // when sharp.
        const QPointF mitre = bisector * halfWidth / std::max(cosine, 1 / mitreLimit);
        const bool turnsLeft = cross(previous, next) > 0;
        auto& inner = turnsLeft ? left : right;
        auto& outer = turnsLeft ? right : left;
        const qreal outward = turnsLeft ? -1 : 1;
        inner.push_back(points[i] - mitre * outward);
        if (sharp) {
            outer.push_back(points[i] + before * halfWidth * outward);
            outer.push_back(points[i] + after * halfWidth * outward);
        } else {
            outer.push_back(points[i] + mitre * outward);
        }
        previous = next;
    }
    left.push_back(points[count - 1] + leftNormal(previous) * halfWidth);
    right.push_back(points[count - 1] - leftNormal(previous) * halfWidth);
    outline.resize(static_cast<qsizetype>(left.size() + right.size()));
    QPointF* out = outline.data();
    out = std::copy(left.begin(), left.end(), out);
    std::copy(right.rbegin(), right.rend(), out);
}

}  // namespace pelorix::views

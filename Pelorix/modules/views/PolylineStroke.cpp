#include "Pelorix/modules/views/PolylineStroke.h"

#include <QList>
#include <algorithm>
#include <cmath>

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
QPolygonF distinctPoints(const QPolygonF& line) {
    QPolygonF points;
    points.reserve(line.size());
    for (const auto& point : line) {
        if (!std::isfinite(point.x()) || !std::isfinite(point.y())) continue;
        if (points.isEmpty() || point != points.back()) points << point;
    }
    return points;
}

}  // namespace

QPolygonF strokeOutline(const QPolygonF& line, qreal halfWidth) {
    const QPolygonF points = distinctPoints(line);
    if (points.size() < 2 || !(halfWidth > 0)) return {};
    const qsizetype count = points.size();
    QList<QPointF> left;
    QList<QPointF> right;
    left.reserve(count + 8);
    right.reserve(count + 8);
    QPointF previous = unit(points[1] - points[0]);
    left << points[0] + leftNormal(previous) * halfWidth;
    right << points[0] - leftNormal(previous) * halfWidth;
    for (qsizetype i = 1; i + 1 < count; ++i) {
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
        inner << points[i] - mitre * outward;
        if (sharp) {
            outer << points[i] + before * halfWidth * outward << points[i] + after * halfWidth * outward;
        } else {
            outer << points[i] + mitre * outward;
        }
        previous = next;
    }
    left << points[count - 1] + leftNormal(previous) * halfWidth;
    right << points[count - 1] - leftNormal(previous) * halfWidth;
    QPolygonF outline;
    outline.reserve(left.size() + right.size());
    outline << left;
    for (auto point = right.crbegin(); point != right.crend(); ++point) outline << *point;
    return outline;
}

}  // namespace pelorix::views

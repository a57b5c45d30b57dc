#pragma once

#include <QPolygonF>
#include <vector>

namespace pelorix::views {

// The outline of a thin line drawn along `line`, `halfWidth` to each side: flat caps at both
// ends, mitred joins, bevelled where a join turns so sharply that its mitre would reach past
// twice the half width. One closed polygon (one side forward, the other back), for a coverage
// raster that counts overlaps of one orientation once. A chart's contour restroked every frame
// of an animation costs a walk along its points this way, where a general path stroker offsets
// every curve and rounds every join.
QPolygonF strokeOutline(const QPolygonF& line, qreal halfWidth);

// What strokeOutline works in, kept by a caller that strokes a line every frame.
struct StrokeBuffers {
    std::vector<QPointF> points;
    std::vector<QPointF> left;
    std::vector<QPointF> right;
};
// The same outline written over `outline`; it and `buffers` keep their memory for the next line,
// so a line restroked every frame allocates nothing.
void strokeOutline(const QPolygonF& line, qreal halfWidth, QPolygonF& outline, StrokeBuffers& buffers);

}  // namespace pelorix::views

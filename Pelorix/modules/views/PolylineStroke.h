#pragma once

#include <QPolygonF>

namespace pelorix::views {

// The outline of a thin line drawn along `line`, `halfWidth` to each side: flat caps at both
// ends, mitred joins, bevelled where a join turns so sharply that its mitre would reach past
// twice the half width. One closed polygon (one side forward, the other back), for a coverage
// raster that counts overlaps of one orientation once. A chart's contour restroked every frame
// of an animation costs a walk along its points this way, where a general path stroker offsets
// every curve and rounds every join.
QPolygonF strokeOutline(const QPolygonF& line, qreal halfWidth);
// The same outline written over `outline`, whose memory is kept for the next line.
void strokeOutline(const QPolygonF& line, qreal halfWidth, QPolygonF& outline);

}  // namespace pelorix::views

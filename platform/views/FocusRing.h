#pragma once

#include <QColor>
#include <QPainter>
#include <QRectF>

namespace pelorix::platform::views {

// The ring a focused row or cell draws where its style draws none: two pixels of `ink` (the
// palette's highlight, or a colour that shows on the widget's own fill), inset by two pixels and
// stroked inside the widget's border.
inline void paintFocusRing(QPainter& painter, const QRectF& bounds, double cornerRadius, const QColor& ink) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(ink, 2));
    const double radius = cornerRadius > 1 ? cornerRadius - 1 : 0;
    painter.drawRoundedRect(bounds.adjusted(2, 2, -2, -2), radius, radius);
    painter.restore();
}

}  // namespace pelorix::platform::views

#include "Pelorix/cpu-gpu/views/RollingFigurePainting.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

namespace pelorix::views {

void paintRollingFigure(QPainter& painter, const std::vector<RollingFigureLine>& lines, const QPointF& baseline,
                        double clipWidth, const std::function<void(const QPointF&, const QString&)>& paintText) {
    const QFontMetricsF metrics(painter.font());
    paintRollingFigure(painter, lines, baseline, clipWidth, metrics.ascent(), metrics.height(), paintText);
}

void paintRollingFigure(QPainter& painter, const std::vector<RollingFigureLine>& lines, const QPointF& baseline,
                        double clipWidth, double ascent, double lineHeight,
                        const std::function<void(const QPointF&, const QString&)>& paintText,
                        std::optional<double> lineBelowTop) {
    painter.save();
    const double halo = 6;
    const double top = baseline.y() - ascent - halo;
    double bottom = top + lineHeight + 2 * halo;
    if (lineBelowTop) bottom = std::min(bottom, *lineBelowTop);
    painter.setClipRect(QRectF(baseline.x() - halo, top, clipWidth, bottom - top));
    const double opacity = painter.opacity();
    for (const auto& line : lines) {
        painter.setOpacity(opacity * line.opacity);
        paintText(baseline + QPointF(0, line.offset * lineHeight), QString::fromStdString(line.text));
    }
    painter.restore();
}

}  // namespace pelorix::views

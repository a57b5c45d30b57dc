#pragma once

#include <QPointF>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "Pelorix/cpu-gpu/RollingFigure.h"

class QPainter;

namespace pelorix::views {

// Draws the texts of a rolling figure in the painter's font at a baseline, each at its offset
// and opacity. The roll shows only within the figure's own line (with room for halos) and
// `clipWidth` to its right, so a leaving or arriving text never crosses what is above or below.
// `paintText` draws one text at a baseline in the view's own style (ink, halo).
void paintRollingFigure(QPainter& painter, const std::vector<RollingFigureLine>& lines, const QPointF& baseline,
                        double clipWidth, const std::function<void(const QPointF&, const QString&)>& paintText);
// The same with the font's ascent and line height given, for views that keep their metrics.
// `lineBelowTop`, where a text sits right under the figure, ends the room below at that text, so
// not even the halo of a leaving figure is drawn over it.
void paintRollingFigure(QPainter& painter, const std::vector<RollingFigureLine>& lines, const QPointF& baseline,
                        double clipWidth, double ascent, double lineHeight,
                        const std::function<void(const QPointF&, const QString&)>& paintText,
                        std::optional<double> lineBelowTop = std::nullopt);

}  // namespace pelorix::views

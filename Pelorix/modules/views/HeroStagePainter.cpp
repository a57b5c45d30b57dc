/*
 * Draws a hero stage's ribbon and texts straight onto the painter, layer by layer from back to
 * front, so the dot lies on the glow and both lie on the contour and fill. The fill and the
 * contour are separate paths built from the same segments, one closed along the baseline and one
 * left open. Painting a ribbon saves and restores the painter's state, while the two text
 * functions leave the text colour set as its pen.
 */
#include "Pelorix/modules/views/HeroStagePainter.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QRadialGradient>

#include "Pelorix/modules/views/PaletteColors.h"

namespace pelorix::views {
namespace {

QPointF qtPoint(const platform::Point& point) { return {point.x, point.y}; }

}  // namespace

// Flat caps keep the dashes at 2 and the gaps at 4; square caps would add half the width at both
// ends, giving 3 on and 3 off.
QPen heroDashedPen(const QColor& color) {
    QPen pen(color, 1, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    pen.setDashPattern({2, 4});  // in units of the width, which is 1
    pen.setDashOffset(0);
    return pen;
}

QPainterPath heroRibbonContour(const HeroGeometry::Ribbon& ribbon) {
    QPainterPath path(qtPoint(ribbon.leadingEdge));
    for (const auto& segment : ribbon.contour) path.quadTo(qtPoint(segment.control), qtPoint(segment.end));
    return path;
}

// Down to the baseline under the leading edge, along the contour, back down to the baseline.
QPainterPath heroRibbonOutline(const HeroGeometry::Ribbon& ribbon) {
    QPainterPath path(QPointF(ribbon.leadingEdge.x, ribbon.baseY));
    path.lineTo(qtPoint(ribbon.leadingEdge));
    for (const auto& segment : ribbon.contour) path.quadTo(qtPoint(segment.control), qtPoint(segment.end));
    // An empty contour has no back(), so the leading edge's own x is used: the path then runs up
    // and down one vertical line and encloses no area.
    const double lastX = ribbon.contour.empty() ? ribbon.leadingEdge.x : ribbon.contour.back().end.x;
    path.lineTo(lastX, ribbon.baseY);
    path.closeSubpath();
    // An area the outline goes round twice in the same direction stays filled; the default
    // odd-even rule would leave it empty.
    path.setFillRule(Qt::WindingFill);
    return path;
}

void paintHaloedText(QPainter& painter, const QPointF& baseline, const QString& text, const QColor& color,
                     const QColor& halo) {
    // Each pass draws four copies at the corners of a square: 3 gives offsets of 1.5, 6 gives 3.
    // Where all eight overlap, the halo covers 1 - 0.65^8, about 97 percent.
    for (double radius : {3.0, 6.0}) {
        QColor soft = halo;
        soft.setAlphaF(0.35);
        painter.setPen(soft);
        for (double dx : {-radius / 2, radius / 2}) {
            for (double dy : {-radius / 2, radius / 2}) painter.drawText(baseline + QPointF(dx, dy), text);
        }
    }
    painter.setPen(color);
    painter.drawText(baseline, text);
}

void paintOutlinedText(QPainter& painter, const QPointF& baseline, const QString& text, const QColor& color,
                       const QColor& halo) {
    painter.setPen(halo);
    for (double d : {-1.0, 1.0}) {
        painter.drawText(baseline + QPointF(d, 0), text);
        painter.drawText(baseline + QPointF(0, d), text);
    }
    painter.setPen(color);
    painter.drawText(baseline, text);
}

QColor heroSeparatorShading(const QPalette& palette) { return withOpacity(palette.color(QPalette::Mid), 0.6); }

// Increased contrast is tested first, so it wins over dark: both together give 0.68 and 0.14.
std::pair<double, double> HeroStagePainter::fillOpacities() const {
    if (colorSchemeContrast == HeroColorSchemeContrast::increased) return {0.68, 0.14};
    if (colorScheme == HeroColorScheme::dark) return {0.48, 0.09};
    return {0.42, 0.07};
}

void HeroStagePainter::paint(QPainter& painter, const HeroGeometry::Ribbon& ribbon, const PaletteColor& ink,
                             const PaletteColor& core, const PaletteColor& field, bool showsLeadingMarker) const {
    const bool dark = colorScheme == HeroColorScheme::dark;
    const QColor inkColor = resolvedColor(ink, dark);
    const QColor coreColor = resolvedColor(core, dark);
    const QColor fieldColor = resolvedColor(field, dark);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    if (ribbon.unmeasuredSpanEnd) {
        painter.setPen(heroDashedPen(heroSeparatorShading(QApplication::palette())));
        painter.drawLine(QPointF(0, ribbon.unmeasuredSpanEnd->y), qtPoint(*ribbon.unmeasuredSpanEnd));
    }

    const auto [top, bottom] = fillOpacities();
    QLinearGradient gradient(QPointF(0, ribbon.extremeY), QPointF(0, ribbon.baseY));
    gradient.setColorAt(0, withOpacity(fieldColor, top));
    gradient.setColorAt(1, withOpacity(fieldColor, bottom));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawPath(heroRibbonOutline(ribbon));

    QPen contourPen(withOpacity(coreColor, 0.9), 1.5, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
    contourPen.setMiterLimit(10);
    painter.setPen(contourPen);
    // The fill's gradient brush is still set, and drawPath would fill the open contour with it as
    // well as stroke it.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(heroRibbonContour(ribbon));

    if (ribbon.peakY) {
        painter.setPen(heroDashedPen(withOpacity(coreColor, 0.34)));
        painter.drawLine(QPointF(0, *ribbon.peakY), QPointF(ribbon.leadingEdge.x, *ribbon.peakY));
    }

    if (showsLeadingMarker) {
        const QPointF centre = qtPoint(ribbon.leadingEdge);
        // The gradient ends at 16, the radius of the ellipse below, so the glow fades out without
        // a visible rim.
        QRadialGradient glow(centre, 16);
        glow.setColorAt(0, withOpacity(coreColor, dark ? 0.29 : 0.17));
        glow.setColorAt(1, withOpacity(coreColor, 0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(glow);
        painter.drawEllipse(QRectF(centre.x() - 16, centre.y() - 16, 32, 32));
        painter.setBrush(inkColor);
        painter.drawEllipse(QRectF(centre.x() - 2.2, centre.y() - 2.2, 4.4, 4.4));
    }
    painter.restore();
}

}  // namespace pelorix::views

#pragma once

#include <QColor>

#include "Pelorix/modules/HeroGeometry.h"
#include "Pelorix/modules/PaletteColor.h"

class QPainter;
class QPainterPath;
class QPalette;
class QPen;
class QPointF;
class QString;

namespace pelorix::views {

enum class HeroColorScheme { light, dark };
enum class HeroColorSchemeContrast { standard, increased };

// The separator shading every hero stage strokes its guide lines with: the palette's separator
// (mid) colour at opacity 0.6.
QColor heroSeparatorShading(const QPalette& palette);

// A hero figure's text with two soft halos of the window colour around it, so it stays readable
// over the ribbon.
void paintHaloedText(QPainter& painter, const QPointF& baseline, const QString& text, const QColor& color,
                     const QColor& halo);

// A text outlined one point around in the halo colour, for figures over a chart whose halo must
// stay tight.
void paintOutlinedText(QPainter& painter, const QPointF& baseline, const QString& text, const QColor& color,
                       const QColor& halo);

// The ribbon's outline for the fill (down to the baseline at both ends) and its contour (from
// the leading edge through the history, not closed), in canvas coordinates.
QPainterPath heroRibbonOutline(const HeroGeometry::Ribbon& ribbon);
QPainterPath heroRibbonContour(const HeroGeometry::Ribbon& ribbon);
// The stages' dashed guide lines: width 1, 2 on, 4 off.
QPen heroDashedPen(const QColor& color);

// Draws one ribbon of a hero stage: the dashed unmeasured span, the gradient fill, the contour,
// the dashed peak line and, when asked, the glow and dot at the leading edge. Canvas coordinates,
// y down.
struct HeroStagePainter {
    HeroColorScheme colorScheme = HeroColorScheme::light;
    HeroColorSchemeContrast colorSchemeContrast = HeroColorSchemeContrast::standard;

    // ink: the dot; core: contour, peak line and glow; field: the fill.
    void paint(QPainter& painter, const HeroGeometry::Ribbon& ribbon, const PaletteColor& ink, const PaletteColor& core,
               const PaletteColor& field, bool showsLeadingMarker) const;

    // The top and bottom opacities of the fill's gradient.
    std::pair<double, double> fillOpacities() const;
};

}  // namespace pelorix::views

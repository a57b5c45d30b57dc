/*
 * Paints a page's tile in layers from back to front: shadow, gradient, symbol, border. The
 * measures come from the icon style for the chosen size and contrast, looked up again at each
 * paint. The constructor uses the same style to fix the widget's size, with room for the shadow.
 */
#include "Pelorix/settings/views/SettingsPageIcon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "Pelorix/settings/views/SettingsAppearance.h"
#include "Pelorix/settings/views/SettingsSymbols.h"

namespace pelorix::views {

SettingsPageIcon::SettingsPageIcon(SettingsPage page, SettingsPageIconStyle::Size size, QWidget* parent)
    : QWidget(parent), page_(page), size_(size) {
    // Within this class style() gives the tile's measures, not the QStyle that QWidget::style()
    // would return.
    const auto edge = style().tileEdge;
    // Room around the tile for its shadow.
    const int side = static_cast<int>(std::ceil(edge + 2 * (style().shadowRadius + 1)));
    // The margin on each side is the shadow radius plus 1, rounded up in total: an edge of 28 with
    // a radius of 2 gives 34. The shadow reaches at most half its radius plus 0.5 beyond the tile,
    // so it isn't clipped.
    setFixedSize(side, side);
    // Lets clicks on the tile through to the widget beneath, so that a sidebar row is clickable
    // there too.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(QString());
    setFocusPolicy(Qt::NoFocus);
}

// A repaint is enough, as style() reads the flag on each call; the widget keeps the size fixed in
// the constructor.
void SettingsPageIcon::setIncreasedContrast(bool increased) {
    increasedContrast_ = increased;
    update();
}

void SettingsPageIcon::paintEvent(QPaintEvent*) {
    const auto iconStyle = style();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double edge = iconStyle.tileEdge;
    const QRectF tile((width() - edge) / 2, (height() - edge) / 2, edge, edge);
    QPainterPath shape;
    shape.addRoundedRect(tile, iconStyle.cornerRadius, iconStyle.cornerRadius);

    // Shadow: the tile's shape in translucent black, half a point down and spread by its radius.
    QColor shadow(0, 0, 0);
    // The shadow is one flat shape without blur, painted at half the style's opacity: 0.3 becomes
    // 0.15.
    shadow.setAlphaF(static_cast<float>(iconStyle.shadowOpacity / 2));
    QPainterPath shadowShape;
    const double spread = iconStyle.shadowRadius;
    // The corner radius grows by the same amount as each side, which keeps the shadow's corners
    // parallel to the tile's. The tile is painted over it, leaving just the rim in view.
    shadowShape.addRoundedRect(tile.translated(0, 0.5).adjusted(-spread / 2, -spread / 2, spread / 2, spread / 2),
                               iconStyle.cornerRadius + spread / 2, iconStyle.cornerRadius + spread / 2);
    painter.fillPath(shadowShape, shadow);

    const auto gradient = settingsPageGradient(page_);
    QLinearGradient fill(tile.topLeft(), tile.bottomLeft());
    fill.setColorAt(0, sRGBColor({gradient.top, 1}));
    fill.setColorAt(1, sRGBColor({gradient.bottom, 1}));
    painter.fillPath(shape, fill);

    // The symbol's square box is a little larger than its point size, 18.4 for 16, and is centred
    // on the tile.
    const double symbolSide = iconStyle.symbolPointSize * 1.15;
    const QRectF symbolBox(tile.center().x() - symbolSide / 2, tile.center().y() - symbolSide / 2, symbolSide,
                           symbolSide);
    paintSettingsSymbol(painter, page_.symbolName(), symbolBox, Qt::white, iconStyle.isSymbolSemibold);

    const double line = iconStyle.borderWidth;
    QColor border(Qt::white);
    border.setAlphaF(static_cast<float>(iconStyle.borderOpacity));
    painter.setPen(QPen(border, line));
    painter.setBrush(Qt::NoBrush);
    // A pen strokes half its width to either side of the path. Insetting by that half keeps the
    // border inside the tile: a width of 1 moves each edge in by 0.5 and takes 0.5 off the radius.
    painter.drawRoundedRect(tile.adjusted(line / 2, line / 2, -line / 2, -line / 2), iconStyle.cornerRadius - line / 2,
                            iconStyle.cornerRadius - line / 2);
}

}  // namespace pelorix::views

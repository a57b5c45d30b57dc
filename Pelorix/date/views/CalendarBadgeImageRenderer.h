#pragma once

#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace pelorix::views {

// The small calendar page before the menu-bar date: an outlined body, a filled header band and
// the day of the month. Drawn in opaque black on transparency, so the bar tints it with its own
// text colour like any symbol.
class CalendarBadgeImageRenderer {
public:
    explicit CalendarBadgeImageRenderer(QSizeF imageSize = {18, 18}) : imageSize_(imageSize) {}

    QSizeF imageSize() const { return imageSize_; }
    // An image of imageSize points at the given pixel density.
    QImage image(const QString& dayNumber, qreal devicePixelRatio = 1) const;
    // Draws into rect (the image's bounds, origin at the top left).
    void draw(QPainter& painter, const QRectF& rect, const QString& dayNumber) const;

    // The layout in top-left coordinates, for a rectangle of the image's size.
    static QRectF bodyRect(const QRectF& rect);
    static QRectF headerBandRect(const QRectF& rect);
    static QRectF dayNumberRect(const QRectF& rect);
    static QString accessibilityDescription(const QString& dayNumber) {
        return QStringLiteral("Current day ") + dayNumber;
    }

private:
    QSizeF imageSize_;
};

}  // namespace pelorix::views

/*
 * Paints a small calendar page with a day number, either through a caller's painter or into a new
 * transparent image. The header band and the number are both placed from the body rectangle, so
 * changing the body moves all three. image() sizes the pixel buffer for the screen density, then
 * gives draw() a rectangle in logical units, and the image's pixel ratio does the scaling.
 */
#include "Pelorix/date/views/CalendarBadgeImageRenderer.h"

#include <QFont>
#include <QFontDatabase>
#include <QPainterPath>
#include <QTextOption>
#include <cmath>

namespace pelorix::views {

namespace {

constexpr qreal kCornerRadius = 3;
constexpr qreal kOutlineWidth = 1.4;
constexpr qreal kBandHeight = 2.8;
constexpr qreal kBandBelowTop = 4.2;
constexpr qreal kBandRadius = 1.2;
constexpr qreal kTextHeight = 10.5;
constexpr qreal kTextAboveBottom = 1.2;
constexpr qreal kFontSize = 9.5;

}  // namespace

// The design measures from the bottom edge up; these turn its numbers into top-left coordinates.
QRectF CalendarBadgeImageRenderer::bodyRect(const QRectF& rect) {
    // The inset leaves room for the outline, whose 1.4 pen reaches 0.7 outside this path. An 18 ×
    // 18 image gives a 16 × 15 body at (1, 1.5).
    return {rect.x() + 1, rect.y() + 1.5, rect.width() - 2, rect.height() - 3};
}

QRectF CalendarBadgeImageRenderer::headerBandRect(const QRectF& rect) {
    const QRectF body = bodyRect(rect);
    return {body.x() + 0.5, body.top() + kBandBelowTop - kBandHeight, body.width() - 1, kBandHeight};
}

// For an 18 × 18 image the body ends at 16.5, so the number's box runs from 4.8 to 15.3.
QRectF CalendarBadgeImageRenderer::dayNumberRect(const QRectF& rect) {
    const QRectF body = bodyRect(rect);
    return {body.x(), body.bottom() - kTextAboveBottom - kTextHeight, body.width(), kTextHeight};
}

QImage CalendarBadgeImageRenderer::image(const QString& dayNumber, qreal devicePixelRatio) const {
    // Rounded up so that a fractional density loses no edge: 18 at 1.25 is 22.5, giving 23 pixels.
    const QSize pixels(static_cast<int>(std::ceil(imageSize_.width() * devicePixelRatio)),
                       static_cast<int>(std::ceil(imageSize_.height() * devicePixelRatio)));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    // A new QImage holds uninitialised memory, so it must be cleared before painting.
    image.fill(Qt::transparent);
    image.setText(QStringLiteral("Description"), accessibilityDescription(dayNumber));
    QPainter painter(&image);
    draw(painter, QRectF(QPointF(0, 0), imageSize_), dayNumber);
    return image;
}

void CalendarBadgeImageRenderer::draw(QPainter& painter, const QRectF& rect, const QString& dayNumber) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    QPainterPath body;
    body.addRoundedRect(bodyRect(rect), kCornerRadius, kCornerRadius);
    painter.setPen(QPen(Qt::black, kOutlineWidth));
    // Clears a brush the caller may have set, which drawPath would otherwise use to fill the page.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(body);

    QPainterPath band;
    band.addRoundedRect(headerBandRect(rect), kBandRadius, kBandRadius);
    painter.fillPath(band, Qt::black);

    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The design's sizes are in device-independent pixels; a point is 4/3 of one at 96 dpi.
    font.setPointSizeF(kFontSize * 72.0 / 96.0);
    font.setWeight(QFont::DemiBold);
    font.setStyleHint(QFont::Monospace);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(dayNumberRect(rect), dayNumber, QTextOption(Qt::AlignHCenter | Qt::AlignVCenter));
    painter.restore();
}

}  // namespace pelorix::views

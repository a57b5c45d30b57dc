#include "Pelorix/modules/views/ShapeRasteriser.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <algorithm>
#include <cmath>

namespace pelorix::views {

namespace {

bool isMoveAndScale(const QTransform& device) {
    return device.type() <= QTransform::TxScale && device.m11() == device.m22() && device.m11() > 0;
}

}  // namespace

void ShapeRasteriser::fill(QPainter& painter, const QPainterPath& path, const QColor& color) {
    if (!isMoveAndScale(painter.deviceTransform())) {
        painter.fillPath(path, color);
        return;
    }
    fillInDeviceSpace(painter, path, color);
}

void ShapeRasteriser::stroke(QPainter& painter, const QPainterPath& path, const QPen& pen) {
    if (!isMoveAndScale(painter.deviceTransform()) || pen.isCosmetic() || pen.style() != Qt::SolidLine ||
        pen.brush().style() != Qt::SolidPattern) {
        painter.strokePath(path, pen);
        return;
    }
    QPainterPathStroker stroker(pen);
    fillInDeviceSpace(painter, stroker.createStroke(path), pen.color());
}

void ShapeRasteriser::fillInDeviceSpace(QPainter& painter, const QPainterPath& logicalPath, const QColor& color) {
    const QTransform device = painter.deviceTransform();
    const QPainterPath path = device.map(logicalPath);
    const QRect area = path.boundingRect().toAlignedRect().adjusted(-1, -1, 1, 1);
    if (area.isEmpty() || color.alpha() == 0) return;
    raster_.reset(area.width(), area.height());
    for (const auto& polygon : path.toSubpathPolygons(QTransform::fromTranslate(-area.left(), -area.top()))) {
        raster_.addPolygon(polygon);
    }
    const auto& coverage = raster_.resolve();

    if (image_.width() < area.width() || image_.height() < area.height()) {
        image_ = QImage(std::max(image_.width(), area.width()), std::max(image_.height(), area.height()),
                        QImage::Format_ARGB32_Premultiplied);
    }
    const QRgb premultiplied = qPremultiply(color.rgba());
    const float a = qAlpha(premultiplied), r = qRed(premultiplied), g = qGreen(premultiplied), b = qBlue(premultiplied);
    // Rounds half up as lround does for these non-negative values, without its library call.
    auto channel = [](float value, float c) { return static_cast<int>(value * c + 0.5f); };
    for (int y = 0; y < area.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image_.scanLine(y));
        const float* row = coverage.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(area.width());
        for (int x = 0; x < area.width(); ++x) {
            const float c = row[x];
            line[x] = c == 0   ? 0u
                      : c == 1 ? premultiplied
                               : qRgba(channel(r, c), channel(g, c), channel(b, c), channel(a, c));
        }
    }
    // Back to logical coordinates through the same transform, so the image lands on whole
    // device pixels, drawn 1:1.
    const qreal scale = device.m11();
    painter.drawImage(QRectF(device.inverted().map(QPointF(area.topLeft())), QSizeF(area.size()) / scale), image_,
                      QRectF(QPointF(0, 0), QSizeF(area.size())));
}

}  // namespace pelorix::views

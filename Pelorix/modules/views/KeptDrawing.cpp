/*
 * Copies a kept image of the callback's drawing to a whole device pixel, after making it anew if
 * the key, scale or subpixel step has changed. One image is held, so alternating between two keys
 * redraws on each call.
 */
#include "Pelorix/modules/views/KeptDrawing.h"

#include <QPainter>
#include <cmath>

#include "Pelorix/modules/views/DevicePixelSnap.h"

namespace pelorix::views {

namespace {

constexpr int subpixelSteps = 8;

}  // namespace

void KeptDrawing::paint(QPainter& painter, const QRectF& bounds, const QString& key,
                        const std::function<void(QPainter&)>& draw) {
    const QTransform device = painter.deviceTransform();
    // One scale serves both axes, so uneven or mirrored scaling also draws directly and leaves the
    // kept image as it was.
    if (device.type() > QTransform::TxScale || device.m11() != device.m22() || device.m11() <= 0) {
        draw(painter);
        return;
    }
    const qreal scale = device.m11();
    const auto snap = DevicePixelSnap::of(device.map(bounds.topLeft()), subpixelSteps);
    if (key != key_ || scale != scale_ || snap.stepX != stepX_ || snap.stepY != stepY_ || image_.isNull()) {
        const QSize pixels(static_cast<int>(std::ceil(bounds.width() * scale)) + 2,
                           static_cast<int>(std::ceil(bounds.height() * scale)) + 2);
        image_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        image_.fill(Qt::transparent);
        {
            QPainter imagePainter(&image_);
            imagePainter.setRenderHints(painter.renderHints());
            imagePainter.setFont(painter.font());
            // The last transform applies first: the bounds move to the origin, are scaled, then
            // shift by eighths of a device pixel, so step 3 is 0.375 at any scale.
            imagePainter.translate(snap.stepX / double(subpixelSteps), snap.stepY / double(subpixelSteps));
            imagePainter.scale(scale, scale);
            imagePainter.translate(-bounds.topLeft());
            draw(imagePainter);
        }
        // Set after drawing, because the image's painter would otherwise apply the scale a second
        // time.
        image_.setDevicePixelRatio(scale);
        key_ = key;
        scale_ = scale;
        stepX_ = snap.stepX;
        stepY_ = snap.stepY;
        renderCount_ += 1;
    }
    painter.drawImage(device.inverted().map(QPointF(snap.pixel)), image_);
}

}  // namespace pelorix::views

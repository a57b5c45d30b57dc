#include "Pelorix/modules/views/ModuleFillBarView.h"

#include <QPainter>
#include <cmath>

#include "Pelorix/modules/ModuleStatusStripLayout.h"
#include "Pelorix/modules/views/StripGeometry.h"

namespace pelorix::views {

namespace {

// A painter that puts the widget's pixels onto whole device pixels at this scale: a layer drawn
// at the scale and copied there gives the very pixels of drawing in place.
std::optional<qreal> wholePixelScale(const QPainter& painter) {
    const QTransform device = painter.deviceTransform();
    if (device.type() > QTransform::TxScale || device.m11() != device.m22() || device.m11() <= 0) return std::nullopt;
    if (device.dx() != std::round(device.dx()) || device.dy() != std::round(device.dy())) return std::nullopt;
    return device.m11();
}

void drawRoundedFrame(QPainter& painter, const QRectF& frame, double radius, const QColor& color) {
    painter.setBrush(color);
    painter.drawRoundedRect(frame, radius, radius);
}

}  // namespace

ModuleFillBarView::ModuleFillBarView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ModuleFillBarView::setFraction(double fraction) {
    // Every sample sets the fraction; repainting only on a change keeps a still bar from
    // costing a paint (and an X round trip) each tick.
    if (fraction == fraction_) return;
    const QRectF shown = fillFrame();
    fraction_ = fraction;
    // The same frame draws the same pixels: an idle processor's bar, held at its 1-pt floor, or a
    // volume whose figure moves by a few bytes, costs no layer at all.
    if (fillFrame() == shown) return;
    if (paintedScale_ && !fill_.image.isNull() && keyFor(*paintedScale_, fillColor()) == fill_.key) {
        drawLayer(spareFill_, fill_.key, fillFrame());
        if (spareFill_ == fill_.image) return;
        std::swap(spareFill_, fill_.image);
    } else {
        // Size, scale or colour moved since the last paint: the next paint draws the layer anew.
        fill_.image = QImage();
    }
    update();
}

ModuleFillBarView::LayerKey ModuleFillBarView::keyFor(qreal scale, QColor color) const {
    return {size(), scale, color.rgba()};
}

void ModuleFillBarView::drawLayer(QImage& layer, const LayerKey& key, const QRectF& frame) {
    const QSize pixels(static_cast<int>(std::ceil(key.size.width() * key.scale)),
                       static_cast<int>(std::ceil(key.size.height() * key.scale)));
    // An image of the right size is drawn over: it keeps its buffer and its paint engine.
    if (layer.size() != pixels || layer.format() != QImage::Format_ARGB32_Premultiplied) {
        layer = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    }
    layer.setDevicePixelRatio(key.scale);
    layer.fill(Qt::transparent);
    QPainter painter(&layer);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    drawRoundedFrame(painter, frame, cornerRadius(), QColor::fromRgba(key.color));
    ++layerDrawCount_;
}

QRectF ModuleFillBarView::fillFrame() const {
    return widgetRect(fillBarFillFrame(layoutSize(size()), fraction_), height());
}

double ModuleFillBarView::cornerRadius() const { return fillBarCornerRadius(layoutSize(size())); }

QColor ModuleFillBarView::trackColor() const {
    QColor color = palette().color(QPalette::WindowText);
    color.setAlphaF(0.18f);
    return color;
}

QColor ModuleFillBarView::fillColor() const {
    QColor color = palette().color(QPalette::WindowText);
    color.setAlphaF(0.9f);
    return color;
}

void ModuleFillBarView::paintEvent(QPaintEvent*) {
    if (width() <= 0 || height() <= 0) return;
    QPainter painter(this);
    const auto scale = wholePixelScale(painter);
    if (!scale) {
        paintDirectly(painter);
        return;
    }
    paintedScale_ = scale;
    // The palette is read when painting, so a light or dark switch reaches a bar already shown.
    if (const LayerKey key = keyFor(*scale, trackColor()); key != track_.key || track_.image.isNull()) {
        track_.key = key;
        drawLayer(track_.image, key, QRectF(rect()));
    }
    if (const LayerKey key = keyFor(*scale, fillColor()); key != fill_.key || fill_.image.isNull()) {
        fill_.key = key;
        drawLayer(fill_.image, key, fillFrame());
    }
    painter.drawImage(QPointF(0, 0), track_.image);
    painter.drawImage(QPointF(0, 0), fill_.image);
}

void ModuleFillBarView::paintDirectly(QPainter& painter) const {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    drawRoundedFrame(painter, QRectF(rect()), cornerRadius(), trackColor());
    drawRoundedFrame(painter, fillFrame(), cornerRadius(), fillColor());
}

}  // namespace pelorix::views

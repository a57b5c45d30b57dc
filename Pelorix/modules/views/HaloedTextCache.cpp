#include "Pelorix/modules/views/HaloedTextCache.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "Pelorix/modules/views/DevicePixelSnap.h"
#include "Pelorix/modules/views/HeroStagePainter.h"

namespace pelorix::views {

namespace {

constexpr int subpixelSteps = 8;
// Room around the text for the widest halo (offsets of up to 3 points), antialiasing included.
constexpr double haloMargin = 5;
// Texts come and go as figures change; a stage shows a handful at a time.
constexpr qsizetype keptImages = 96;
constexpr std::size_t keptFontKeys = 8;

}  // namespace

size_t qHash(const HaloedTextCache::Key& key, size_t seed) {
    return qHashMulti(seed, key.text, key.font, key.color.toArgb32(), key.halo.toArgb32(), key.scale, key.eighthsX,
                      key.eighthsY);
}

HaloedTextCache::HaloedTextCache(Drawing drawing) : drawing_(drawing ? drawing : &paintHaloedText) {}

void HaloedTextCache::paint(QPainter& painter, const QPointF& baseline, const QString& text, const QColor& color,
                            const QColor& halo) {
    const QTransform device = painter.deviceTransform();
    if (device.type() > QTransform::TxScale || device.m11() != device.m22() || device.m11() <= 0) {
        drawing_(painter, baseline, text, color, halo);
        return;
    }
    const auto snap = DevicePixelSnap::of(device.map(baseline), subpixelSteps);
    const Key key{text, fontKey(painter.font()), color.rgba64(), halo.rgba64(), device.m11(), snap.stepX, snap.stepY};
    auto found = images_.find(key);
    if (found == images_.end()) {
        if (images_.size() >= keptImages) images_.clear();
        found = images_.insert(key, render(painter, key, text));
    }
    // Back to logical coordinates through the same transform, so the image lands on whole
    // device pixels.
    const QPointF topLeft = device.inverted().map(QPointF(snap.pixel + found->offset));
    painter.drawImage(topLeft, found->image);
}

// A font's key is a string built on each call; a stage paints the same few fonts every frame.
const QString& HaloedTextCache::fontKey(const QFont& font) {
    for (const auto& [keyed, key] : fontKeys_) {
        if (keyed == font) return key;
    }
    if (fontKeys_.size() >= keptFontKeys) fontKeys_.clear();
    fontKeys_.emplace_back(font, font.key());
    return fontKeys_.back().second;
}

HaloedTextCache::Entry HaloedTextCache::render(const QPainter& painter, const Key& key, const QString& text) const {
    const QFontMetricsF metrics(painter.font());
    const double scale = key.scale;
    // Whole device pixels from the image's corner to the baseline, so the fraction is all that
    // places the text within its pixel.
    const int leftPixels = static_cast<int>(std::ceil(haloMargin * scale));
    const int topPixels = static_cast<int>(std::ceil((metrics.ascent() + haloMargin) * scale));
    const double left = leftPixels / scale;
    const double top = topPixels / scale;
    const QSize size(static_cast<int>(std::ceil((metrics.horizontalAdvance(text) + 2 * haloMargin + 2) * scale)),
                     static_cast<int>(std::ceil((metrics.height() + 2 * haloMargin + 2) * scale)));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    {
        QPainter imagePainter(&image);
        imagePainter.setRenderHints(painter.renderHints());
        imagePainter.setFont(painter.font());
        const QPointF fraction(key.eighthsX / double(subpixelSteps) / scale, key.eighthsY / double(subpixelSteps) / scale);
        drawing_(imagePainter, QPointF(left, top) + fraction, text, QColor(key.color), QColor(key.halo));
    }
    return {std::move(image), QPoint(-leftPixels, -topPixels)};
}

}  // namespace pelorix::views

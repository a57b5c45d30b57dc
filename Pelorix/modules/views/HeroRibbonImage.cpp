#include "Pelorix/modules/views/HeroRibbonImage.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>
#include <utility>

#include "Pelorix/modules/views/CoverageRaster.h"
#include "Pelorix/modules/views/DevicePixelSnap.h"
#include "Pelorix/modules/views/PaletteColors.h"
#include "Pelorix/modules/views/PolylineStroke.h"
#include "Pelorix/modules/views/RibbonRowBlender.h"

namespace pelorix::views {

namespace {

QPointF qtPoint(const platform::Point& point) {
    return {point.x, point.y};
}

// Half the contour's width of 1.5 points.
constexpr qreal contourHalfWidth = 0.75;

// Logical points near enough to draw the same device pixels.
bool nearlyEqual(const platform::Point& a, const platform::Point& b) {
    constexpr double tolerance = 1e-6;
    return std::abs(a.x - b.x) <= tolerance && std::abs(a.y - b.y) <= tolerance;
}

struct Premultiplied {
    float a = 0, r = 0, g = 0, b = 0;
};

Premultiplied premultiplied(QRgba64 color) {
    const float a = color.alpha() / 65535.0f;
    return {a, color.red() / 65535.0f * a, color.green() / 65535.0f * a, color.blue() / 65535.0f * a};
}

// Rounds half up as lround does for these non-negative values, without its library call: a
// stage that lands every frame converts every pixel of its ribbon each frame.
inline QRgb toPixel(const Premultiplied& c) {
    auto byte = [](float v) { return static_cast<int>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return qRgba(byte(c.r), byte(c.g), byte(c.b), byte(c.a));
}

// Appends the points QPainterPath::toSubpathPolygons gives for a quadTo from `from` (whose own
// point the line holds already), its coordinates scaled by `scale`, without building the path: a
// ribbon that ripples flattens its whole contour every frame, and the path's elements cost more
// than the flattening. The segment is the cubic quadTo makes of it, halved while it bends more
// than half a device pixel, nine times at most; a segment that is one point adds nothing.
void appendQuad(QPolygonF& line, QPointF from, QPointF control, QPointF to, qreal scale) {
    if (from == control && control == to) return;
    struct Cubic {
        double x1, y1, x2, y2, x3, y3, x4, y4;
    };
    const QPointF near((from.x() + 2 * control.x()) / 3, (from.y() + 2 * control.y()) / 3);
    const QPointF far((to.x() + 2 * control.x()) / 3, (to.y() + 2 * control.y()) / 3);
    Cubic stack[10];
    int levels[10];
    stack[0] = {from.x() * scale, from.y() * scale, near.x() * scale, near.y() * scale,
                far.x() * scale,  far.y() * scale,  to.x() * scale,   to.y() * scale};
    levels[0] = 9;
    for (int top = 0; top >= 0;) {
        Cubic& b = stack[top];
        const double dy = b.y4 - b.y1;
        const double dx = b.x4 - b.x1;
        double length = std::abs(dx) + std::abs(dy);
        double bend;
        if (length > 1) {
            bend = std::abs(dx * (b.y1 - b.y2) - dy * (b.x1 - b.x2)) + std::abs(dx * (b.y1 - b.y3) - dy * (b.x1 - b.x3));
        } else {
            bend = std::abs(b.x1 - b.x2) + std::abs(b.y1 - b.y2) + std::abs(b.x1 - b.x3) + std::abs(b.y1 - b.y3);
            length = 1;
        }
        if (bend < 0.5 * length || levels[top] == 0) {
            line << QPointF(b.x4, b.y4);
            --top;
            continue;
        }
        // The first half goes above the second, which stays in place.
        const Cubic whole = b;
        Cubic& first = stack[top + 1];
        const double midX = (whole.x2 + whole.x3) * .5;
        const double midY = (whole.y2 + whole.y3) * .5;
        first.x1 = whole.x1;
        first.y1 = whole.y1;
        first.x2 = (whole.x1 + whole.x2) * .5;
        first.y2 = (whole.y1 + whole.y2) * .5;
        b.x3 = (whole.x3 + whole.x4) * .5;
        b.y3 = (whole.y3 + whole.y4) * .5;
        first.x3 = (first.x2 + midX) * .5;
        first.y3 = (first.y2 + midY) * .5;
        b.x2 = (b.x3 + midX) * .5;
        b.y2 = (b.y3 + midY) * .5;
        first.x4 = b.x1 = (first.x3 + b.x2) * .5;
        first.y4 = b.y1 = (first.y3 + b.y2) * .5;
        levels[top + 1] = --levels[top];
        ++top;
    }
}

}  // namespace

void HeroRibbonImage::paint(QPainter& painter, const QSize& stage, const HeroStagePainter& style,
                            const HeroGeometry::Ribbon& ribbon, const PaletteColor& ink, const PaletteColor& core,
                            const PaletteColor& field, bool showsLeadingMarker) {
    const bool dark = style.colorScheme == HeroColorScheme::dark;
    const QColor inkColor = resolvedColor(ink, dark);
    const QColor coreColor = resolvedColor(core, dark);
    const QColor fieldColor = resolvedColor(field, dark);
    const QTransform device = painter.deviceTransform();
    if (device.type() > QTransform::TxScale || device.m11() != device.m22() || device.m11() <= 0) {
        style.paint(painter, ribbon, ink, core, field, showsLeadingMarker);
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    if (ribbon.unmeasuredSpanEnd) {
        painter.setPen(heroDashedPen(heroSeparatorShading(QApplication::palette())));
        painter.drawLine(QPointF(0, ribbon.unmeasuredSpanEnd->y), qtPoint(*ribbon.unmeasuredSpanEnd));
    }

    const auto [top, bottom] = style.fillOpacities();
    const qreal scale = device.m11();
    Key key{
        ribbon,
        withOpacity(coreColor, 0.9).rgba64(),
        withOpacity(fieldColor, top).rgba64(),
        withOpacity(fieldColor, bottom).rgba64(),
        QSize(static_cast<int>(std::ceil(stage.width() * scale)), static_cast<int>(std::ceil(stage.height() * scale))),
        scale};
    if (!key_ || !(*key_ == key)) {
        render(key);
        key_ = std::move(key);
        renderCount_ += 1;
    }
    if (!area_.isEmpty()) painter.drawImage(QPointF(area_.topLeft()) / key_->scale, image_);

    if (ribbon.peakY) {
        // The peak's line stands still while the ribbon under it lands: its dashes are laid
        // out once.
        const QColor peakColor = withOpacity(coreColor, 0.34);
        const QPointF from(0, *ribbon.peakY);
        const QPointF to(ribbon.leadingEdge.x, *ribbon.peakY);
        peakLine_.paint(painter, QRectF(-1, from.y() - 2, to.x() + 2, 4),
                        peakColor.name(QColor::HexArgb) + QString::number(to.x()), [&](QPainter& target) {
                            target.setPen(heroDashedPen(peakColor));
                            target.drawLine(from, to);
                        });
    }
    if (showsLeadingMarker) {
        const QPointF centre = qtPoint(ribbon.leadingEdge);
        // The glow, a disc of radius 16 that fades to nothing at its rim, and the dot of radius 2.2.
        paintMark(painter, glows_, centre, withOpacity(coreColor, dark ? 0.29 : 0.17),
                  [](const MarkKey& key) { return renderGlow(key, 16 * key.scale); });
        paintMark(painter, dots_, centre, inkColor, [this](const MarkKey& key) { return renderDot(key, 2.2 * key.scale); });
    }
    painter.restore();
}

// The contour after its first segment, moved so that it starts at the origin: while a sample
// lands, the whole history slides left and only the newest segment changes shape, so one
// flattening of the rest serves every frame of the landing.
HeroRibbonImage::Tail HeroRibbonImage::tailOf(const std::vector<HeroGeometry::ContourSegment>& contour, qreal scale) {
    Tail tail;
    tail.scale = scale;
    // A lone reading has no contour, so nothing follows it.
    if (contour.empty()) return tail;
    const platform::Point origin = contour.front().end;
    auto relative = [&](const platform::Point& point) {
        return platform::Point{point.x - origin.x, point.y - origin.y};
    };
    QPolygonF line;
    line.reserve(static_cast<qsizetype>(contour.size()) * 8);
    line << QPointF(0, 0);
    QPointF from(0, 0);
    for (std::size_t i = 1; i < contour.size(); ++i) {
        tail.segments.push_back({relative(contour[i].control), relative(contour[i].end)});
        const QPointF to = qtPoint(tail.segments.back().end);
        appendQuad(line, from, qtPoint(tail.segments.back().control), to, scale);
        from = to;
    }
    if (line.size() > 1) tail.line = std::move(line);
    return tail;
}

bool HeroRibbonImage::Tail::follows(const std::vector<HeroGeometry::ContourSegment>& contour, qreal atScale) const {
    if (atScale != scale) return false;
    if (contour.empty()) return segments.empty();
    if (contour.size() != segments.size() + 1) return false;
    const platform::Point origin = contour.front().end;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const auto& segment = contour[i + 1];
        if (!nearlyEqual({segment.control.x - origin.x, segment.control.y - origin.y}, segments[i].control) ||
            !nearlyEqual({segment.end.x - origin.x, segment.end.y - origin.y}, segments[i].end)) {
            return false;
        }
    }
    return true;
}

// The fill's gradient runs from the top opacity at the chart's top (extremeY) to the bottom
// opacity at its baseline, padded beyond; the contour, 1.5 points wide with flat caps, lies over
// it, stroked along the flattened curve (strokeOutline): a ribbon that ripples changes every
// point every frame, and a general stroker's offset curves and round joins cost more than the
// rest of the frame. Only the device pixels the ribbon can touch are rasterised and kept: a
// stage with two ribbons, one in each half, pays for each half once.
void HeroRibbonImage::render(const Key& key) {
    const auto& ribbon = key.ribbon;
    const qreal scale = key.scale;
    if (!tail_ || !tail_->follows(ribbon.contour, scale)) tail_ = tailOf(ribbon.contour, scale);
    const QPointF tailAt = ribbon.contour.empty() ? QPointF() : qtPoint(ribbon.contour.front().end) * scale;

    // The newest segment, flattened afresh each frame, then the rest.
    QPolygonF& line = line_;
    line.resize(0);
    if (!ribbon.contour.empty()) {
        line << qtPoint(ribbon.leadingEdge) * scale;
        appendQuad(line, qtPoint(ribbon.leadingEdge), qtPoint(ribbon.contour.front().control),
                   qtPoint(ribbon.contour.front().end), scale);
        if (line.size() == 1) line.clear();
    }
    for (qsizetype i = 1; i < tail_->line.size(); ++i) line << tail_->line[i] + tailAt;
    QPolygonF& contour = contour_;
    strokeOutline(line, contourHalfWidth * scale, contour, strokeBuffers_);
    // Down to the baseline under the leading edge, along the contour, back down to the baseline.
    QPolygonF& fill = fill_;
    fill.resize(0);
    fill << QPointF(ribbon.leadingEdge.x, ribbon.baseY) * scale << line;
    const double lastX = ribbon.contour.empty() ? ribbon.leadingEdge.x : ribbon.contour.back().end.x;
    fill << QPointF(lastX, ribbon.baseY) * scale;

    const QRectF deviceBounds = fill.boundingRect().united(contour.boundingRect());
    // One pixel more on each side for the antialiased edges.
    area_ = deviceBounds.toAlignedRect().adjusted(-1, -1, 1, 1).intersected(QRect(QPoint(0, 0), key.pixels));
    const int width = area_.width();
    const int height = area_.height();
    if (width <= 0 || height <= 0) {
        area_ = QRect();
        return;
    }
    if (image_.size() != area_.size()) image_ = QImage(area_.size(), QImage::Format_ARGB32_Premultiplied);
    image_.setDevicePixelRatio(key.scale);

    const Premultiplied topColor = premultiplied(key.fieldTop);
    const Premultiplied bottomColor = premultiplied(key.fieldBottom);
    const double gradientTop = key.ribbon.extremeY;
    const double gradientSpan = key.ribbon.baseY - key.ribbon.extremeY;
    const RibbonRowBlender blender(toPixel(premultiplied(key.core)));
    const QPointF toArea(-area_.left(), -area_.top());
    fillRaster_.reset(width, height);
    fillRaster_.addPolygon(fill, toArea);
    contourRaster_.reset(width, height);
    contourRaster_.addPolygon(contour, toArea);
    for (int y = 0; y < height; ++y) {
        const double logicalY = (area_.top() + y + 0.5) / key.scale;
        const float t =
            gradientSpan > 0 ? static_cast<float>(std::clamp((logicalY - gradientTop) / gradientSpan, 0.0, 1.0)) : 0.0f;
        const QRgb interior = toPixel({topColor.a + (bottomColor.a - topColor.a) * t,
                                       topColor.r + (bottomColor.r - topColor.r) * t,
                                       topColor.g + (bottomColor.g - topColor.g) * t,
                                       topColor.b + (bottomColor.b - topColor.b) * t});
        blender.blend(fillRaster_, contourRaster_, y, interior, reinterpret_cast<QRgb*>(image_.scanLine(y)));
    }
    fillRaster_.rowsCleared();
    contourRaster_.rowsCleared();
}

// Each mark is made for its centre's place within the device pixel to an eighth, the difference
// of a sixteenth of a pixel being invisible in a soft disc or a dot this small.
void HeroRibbonImage::paintMark(QPainter& painter, std::vector<Mark>& marks, const QPointF& centre,
                                const QColor& color, const std::function<Mark(const MarkKey&)>& render) {
    const QTransform device = painter.deviceTransform();
    const auto snap = DevicePixelSnap::of(device.map(centre), markSteps);
    const MarkKey key{color.rgba64(), device.m11(), snap.stepX, snap.stepY};
    auto mark = std::find_if(marks.begin(), marks.end(), [&](const Mark& kept) { return kept.key == key; });
    if (mark == marks.end()) {
        if (marks.size() >= keptMarks) marks.clear();
        marks.push_back(render(key));
        mark = marks.end() - 1;
    }
    painter.drawImage(device.inverted().map(QPointF(snap.pixel + mark->offset)), mark->image);
}

// The dot, filled as QPainter would fill it, at its place within the pixel.
HeroRibbonImage::Mark HeroRibbonImage::renderDot(const MarkKey& key, double deviceRadius) {
    const QPointF at(key.stepX / double(markSteps), key.stepY / double(markSteps));  // from the pixel's corner
    const int reach = static_cast<int>(std::ceil(deviceRadius)) + 1;
    const QRect area(-reach, -reach, 2 * reach + 1, 2 * reach + 1);
    QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter target(&image);
        target.translate(-area.left(), -area.top());
        QPainterPath dot;
        dot.addEllipse(at, deviceRadius, deviceRadius);
        shapes_.fill(target, dot, QColor::fromRgba64(key.color));
    }
    image.setDevicePixelRatio(key.scale);
    return {key, std::move(image), area.topLeft()};
}

// The glow's colour fades linearly from the centre to nothing at its rim, as the radial gradient
// would paint it, sampled at each device pixel's centre. Its rim is fully transparent, so the disc
// needs no edge antialiasing.
HeroRibbonImage::Mark HeroRibbonImage::renderGlow(const MarkKey& key, double deviceRadius) {
    const QPointF at(key.stepX / double(markSteps), key.stepY / double(markSteps));  // from the pixel's corner
    const QRect area(
        static_cast<int>(std::floor(at.x() - deviceRadius)), static_cast<int>(std::floor(at.y() - deviceRadius)),
        static_cast<int>(std::ceil(2 * deviceRadius)) + 2, static_cast<int>(std::ceil(2 * deviceRadius)) + 2);
    QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
    const QColor inner = QColor::fromRgba64(key.color);
    const float a = static_cast<float>(inner.alphaF());
    const float r = static_cast<float>(inner.redF()) * a, g = static_cast<float>(inner.greenF()) * a,
                b = static_cast<float>(inner.blueF()) * a;
    for (int y = 0; y < area.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const double dy = area.top() + y + 0.5 - at.y();
        for (int x = 0; x < area.width(); ++x) {
            const double dx = area.left() + x + 0.5 - at.x();
            const float fade = static_cast<float>(1 - std::sqrt(dx * dx + dy * dy) / deviceRadius);
            if (fade <= 0) {
                line[x] = 0;
                continue;
            }
            line[x] = toPixel({a * fade, r * fade, g * fade, b * fade});
        }
    }
    image.setDevicePixelRatio(key.scale);
    return {key, std::move(image), area.topLeft()};
}

}  // namespace pelorix::views

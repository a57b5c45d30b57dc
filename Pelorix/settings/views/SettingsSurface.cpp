/*
 * Draws the rounded surfaces behind the settings panels with the host widget's painter.
 * paintPanelSurfaces passes the geometry and style of each panel that is not hidden to
 * paintSettingsSurface, which works from back to front: two clipped shadows, the fill, the border,
 * then the highlight. Painter state is saved and restored around each surface, so one panel's clip
 * or pen does not reach the next.
 */
#include "Pelorix/settings/views/SettingsSurface.h"

#include <QPainter>
#include <QPainterPath>

#include "Pelorix/settings/views/SettingsAppearance.h"

namespace pelorix::views {

namespace {

QPainterPath roundedOutline(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// A soft shadow as rings of the outline spread by up to the radius, each faint, offset down.
void paintShadow(QPainter& painter, const QRectF& outline, double cornerRadius, const SettingsShadow& shadow) {
    if (shadow.color.opacity <= 0) return;
    // Each ring is a whole filled shape, so they overlap and the shade builds up towards the
    // outline. A radius of 3 gives 6 rings, spread by 0.5 to 3, each with a sixth of the alpha.
    const int rings = std::max(1, static_cast<int>(std::ceil(shadow.radius * 2)));
    QColor color = sRGBColor(shadow.color);
    color.setAlphaF(color.alphaF() / static_cast<float>(rings));
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    for (int ring = 0; ring < rings; ++ring) {
        const double spread = shadow.radius * (ring + 1) / rings;
        const QRectF rect = outline.translated(0, shadow.yOffset).adjusted(-spread, -spread, spread, spread);
        painter.drawPath(roundedOutline(rect, cornerRadius + spread));
    }
}

}  // namespace

void paintSettingsSurface(QPainter& painter, const QRectF& outline, const SettingsSurfaceStyle& style) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = roundedOutline(outline, style.cornerRadius);

    // The shadows, clipped to the outside of the outline.
    const double margin = style.shadowMargin();
    QPainterPath outside;
    outside.addRect(outline.adjusted(-margin, -margin, margin, margin));
    outside = outside.subtracted(shape);
    painter.save();
    painter.setClipPath(outside, Qt::IntersectClip);
    paintShadow(painter, outline, style.cornerRadius, style.nearShadow);
    paintShadow(painter, outline, style.cornerRadius, style.farShadow);
    painter.restore();

    painter.fillPath(shape, sRGBColor(style.fill));

    // Border and highlight are stroked inside their outlines.
    constexpr double line = 0.5;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(sRGBColor(style.border), line));
    painter.drawPath(roundedOutline(outline.adjusted(line / 2, line / 2, -line / 2, -line / 2), style.cornerRadius));
    // The border covers the first 0.5 inside the outline. Centring this path at 0.75 makes the
    // highlight cover 0.5 to 1, so the two touch without overlapping.
    const QRectF inset = outline.adjusted(0.5 + line / 2, 0.5 + line / 2, -0.5 - line / 2, -0.5 - line / 2);
    painter.setPen(QPen(sRGBColor(style.highlight), line));
    painter.drawPath(roundedOutline(inset, std::max(0.0, style.cornerRadius - 0.5)));
    painter.restore();
}

SettingsSurfaceStyle SettingsPanel::style() const {
    const bool dark = isDarkAppearance(palette());
    return kind_ == Kind::sidebar ? SettingsSurfaceStyle::sidebar(dark) : SettingsSurfaceStyle::detail(dark);
}

void paintPanelSurfaces(QPainter& painter, const QWidget& host) {
    for (const auto* panel : host.findChildren<SettingsPanel*>(Qt::FindDirectChildrenOnly)) {
        // geometry() is in the host's coordinates, so the painter must be too.
        if (!panel->isHidden()) paintSettingsSurface(painter, QRectF(panel->geometry()), panel->style());
    }
}

}  // namespace pelorix::views

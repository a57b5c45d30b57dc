#pragma once

#include <QRectF>
#include <QWidget>

#include "Pelorix/settings/SettingsSurfaceStyle.h"

class QPainter;

namespace pelorix::views {

// One rounded glass surface: its shadows only outside the outline (they never darken the
// translucent fill), the fill, a thin border and a highlight just inside it.
void paintSettingsSurface(QPainter& painter, const QRectF& outline, const SettingsSurfaceStyle& style);

// A panel of the settings window: the sidebar or the page beside it. Its surface, in the style
// of the current appearance, is painted by the widget it sits in (paintPanelSurfaces), since
// the shadows reach beyond the panel's own rectangle.
class SettingsPanel final : public QWidget {
    Q_OBJECT

public:
    enum class Kind { sidebar, detail };
    explicit SettingsPanel(Kind kind, QWidget* parent = nullptr) : QWidget(parent), kind_(kind) {}

    SettingsSurfaceStyle style() const;

private:
    Kind kind_;
};

// Paints the surface of every panel directly inside `host`, behind the panels.
void paintPanelSurfaces(QPainter& painter, const QWidget& host);

}  // namespace pelorix::views

#pragma once

#include <QColor>
#include <QPalette>
#include <functional>

class QWidget;

namespace pelorix::platform::views {

// Gives `widget` its own colour for `role`, made from the palette it inherits (a secondary text
// from the window text, a named colour's light or dark value), and makes it again whenever that
// palette changes: a colour taken once would stay light-on-light after the desktop switches
// between light and dark while the widget is shown. Lives as long as the widget.
void deriveColor(QWidget& widget, QPalette::ColorRole role, std::function<QColor(const QPalette& inherited)> derive);

}  // namespace pelorix::platform::views

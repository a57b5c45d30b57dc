#pragma once

#include <QColor>
#include <QRectF>
#include <string_view>

class QPainter;

namespace pelorix::views {

// The symbols of the settings window's page tiles and overlay: the module symbols the status
// strip already draws, plus our own "gearshape", "calendar", "network", "memorychip",
// "internaldrive", "info.circle" and "exclamationmark.triangle".
bool isKnownSettingsSymbol(std::string_view name);

// Draws the symbol as large as fits in `box`, centred, in one colour; nothing for an unknown name.
void paintSettingsSymbol(QPainter& painter, std::string_view name, const QRectF& box, const QColor& color,
                         bool bold = false);

}  // namespace pelorix::views

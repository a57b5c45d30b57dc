#pragma once

#include <QColor>
#include <QRectF>
#include <string_view>

class QPainter;

namespace pelorix::views {

// The small icon set the status strip draws, our own artwork in painter paths, keyed by the
// symbol names the modules put into their presentations ("arrow.up", "arrow.down", "fan",
// "thermometer.variable", "battery.0percent" … "battery.100percent", "battery.100percent.bolt",
// and the popover headers' "cpu" and "square.stack.3d.up").

// Width over height of the symbol's natural box; none for a name the set does not know.
double moduleSymbolAspectRatio(std::string_view name);
bool isKnownModuleSymbol(std::string_view name);

// Draws the symbol as large as fits in `box`, centred, in one colour; does nothing for an unknown
// name or an empty box. `bold` thickens the strokes (the text rows' symbols).
void paintModuleSymbol(QPainter& painter, std::string_view name, const QRectF& box, const QColor& color,
                       bool bold = false);

}  // namespace pelorix::views

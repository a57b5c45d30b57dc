#pragma once

#include <QColor>

#include "Pelorix/modules/PaletteColor.h"

class QPalette;
class QWidget;

namespace pelorix::views {

// Dark when the palette's window colour is dark (lightness below 128); the desktop's light or
// dark scheme reaches the program through the application palette.
bool isDarkAppearance(const QPalette& palette);
bool isDarkAppearance(const QWidget& widget);

// The screen colour of a palette colour in the given appearance: Display-P3 values are converted
// to sRGB, sRGB values taken as they are; the palette colour's alpha is kept.
QColor resolvedColor(const PaletteColor& color, bool darkAppearance);

// The colour with its alpha multiplied by the opacity.
QColor withOpacity(QColor color, double opacity);

}  // namespace pelorix::views

#pragma once

#include <QColor>
#include <QFont>

#include "Pelorix/modules/views/PaletteColors.h"
#include "Pelorix/settings/SettingsSurfaceStyle.h"

class QPalette;
class QWidget;

namespace pelorix::views {

// 0xRRGGBB in sRGB at the given opacity.
QColor sRGBColor(SettingsColor color);

// The settings window's text styles, scaled from the widget's own font (the body size).
enum class SettingsTextStyle { body, callout, subheadline, caption, title2, headline };
QFont settingsFont(const QFont& body, SettingsTextStyle style, QFont::Weight weight = QFont::Normal);

// The secondary and tertiary text colours of the palette.
QColor secondaryTextColor(const QPalette& palette);
QColor tertiaryTextColor(const QPalette& palette);
// The outline of a box grouping a section's rows: a shade of the text, so that it shows on a dark
// page as on a light one.
QColor groupOutlineColor(const QPalette& palette);

}  // namespace pelorix::views

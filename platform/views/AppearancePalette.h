#pragma once

#include <QPalette>

#include "platform/qt/PortalColorSchemeSetting.h"

namespace pelorix::platform::views {

// Whether a palette draws dark: its window colour is darker than middle grey.
bool isDarkPalette(const QPalette& palette);

// The program's dark palette, made over `base` so that its selection colour stays the desktop's.
QPalette darkPalette(const QPalette& base);

// The application palette for `preference`, given the one Qt chose for this desktop (`system`)
// and the style's own light one: a preference the system palette already meets keeps it.
QPalette paletteFor(ColorSchemePreference preference, const QPalette& system, const QPalette& light);

}  // namespace pelorix::platform::views

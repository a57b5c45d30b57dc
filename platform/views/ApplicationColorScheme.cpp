/*
 * Swaps the application's palette whenever the published preference changes, always choosing
 * against the palette found at construction.
 */
#include "platform/views/ApplicationColorScheme.h"

#include <QApplication>
#include <QStyle>

#include "platform/views/AppearancePalette.h"

namespace pelorix::platform::views {

// Members are initialised in declaration order, so system_ and replaced_ are ready even if
// subscribing calls apply at once.
ApplicationColorScheme::ApplicationColorScheme(Published<ColorSchemePreference>& preference)
    : system_(QApplication::palette()),
      subscription_(preference.subscribe([this](const ColorSchemePreference& next) { apply(next); })) {}

void ApplicationColorScheme::apply(ColorSchemePreference preference) {
    const QPalette wanted = paletteFor(preference, system_, QApplication::style()->standardPalette());
    const bool replaces = wanted != system_;
    // Nothing of ours is set and nothing is wanted, so widgets are spared a needless palette
    // change.
    if (!replaces && !replaced_) return;
    // An empty palette hands the application back the palette Qt chooses itself.
    QApplication::setPalette(replaces ? wanted : QPalette());
    replaced_ = replaces;
}

}  // namespace pelorix::platform::views

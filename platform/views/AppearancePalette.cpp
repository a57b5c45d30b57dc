/*
 * Decides which palette the application draws with for a given light or dark preference.
 * paletteFor first asks isDarkPalette whether the system palette already meets the preference; on
 * a mismatch it builds a dark palette over the system one or returns the light one it was handed.
 * The functions keep no state: they read their arguments and return a palette by value.
 */
#include "platform/views/AppearancePalette.h"

namespace pelorix::platform::views {

// Lightness runs from 0 to 255: a window of 0x24 grey (36) is dark, one of 0xF6 grey (246) is
// light, and exactly 128 counts as light.
bool isDarkPalette(const QPalette& palette) { return palette.color(QPalette::Window).lightness() < 128; }

QPalette darkPalette(const QPalette& base) {
    // Starting from a copy leaves the roles not set below, such as Highlight and HighlightedText,
    // as they are in the base.
    QPalette dark = base;
    const QColor window(0x24, 0x24, 0x24);
    // Fields, check boxes and buttons lighter than the window, as dark desktops draw them: the
    // style outlines them in a shade darker than the window, which a dark window hides.
    const QColor field(0x36, 0x36, 0x36);
    // The bevel shades are scaled from this one: 0x3A is 58, so lighter(150) gives about 87 and
    // darker(160) about 36.
    const QColor button(0x3A, 0x3A, 0x3A);
    const QColor text(0xF6, 0xF6, 0xF6);
    const QColor disabledText(0x8A, 0x8A, 0x8A);
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const QColor& ink = group == QPalette::Disabled ? disabledText : text;
        dark.setColor(group, QPalette::Window, window);
        dark.setColor(group, QPalette::WindowText, ink);
        dark.setColor(group, QPalette::Base, field);
        dark.setColor(group, QPalette::AlternateBase, window);
        dark.setColor(group, QPalette::Text, ink);
        dark.setColor(group, QPalette::Button, button);
        dark.setColor(group, QPalette::ButtonText, ink);
        dark.setColor(group, QPalette::ToolTipBase, QColor(0x38, 0x38, 0x38));
        dark.setColor(group, QPalette::ToolTipText, text);
        dark.setColor(group, QPalette::PlaceholderText, QColor(0xF6, 0xF6, 0xF6, 0x80));
        dark.setColor(group, QPalette::BrightText, QColor(0xFF, 0x7B, 0x63));
        dark.setColor(group, QPalette::Link, QColor(0x78, 0xAE, 0xED));
        dark.setColor(group, QPalette::LinkVisited, QColor(0xC0, 0x61, 0xCB));
        // The bevels a style draws around buttons and frames.
        dark.setColor(group, QPalette::Light, button.lighter(150));
        dark.setColor(group, QPalette::Midlight, button.lighter(125));
        dark.setColor(group, QPalette::Mid, button.darker(130));
        dark.setColor(group, QPalette::Dark, button.darker(160));
        dark.setColor(group, QPalette::Shadow, Qt::black);
    }
    return dark;
}

QPalette paletteFor(ColorSchemePreference preference, const QPalette& system, const QPalette& light) {
    switch (preference) {
        case ColorSchemePreference::dark: return isDarkPalette(system) ? system : darkPalette(system);
        case ColorSchemePreference::light: return isDarkPalette(system) ? light : system;
        // Falls through to the system palette, as a value outside the enumerators would.
        case ColorSchemePreference::noPreference: break;
    }
    return system;
}

}  // namespace pelorix::platform::views

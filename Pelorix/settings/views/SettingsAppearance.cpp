/*
 * Turns the settings pages' colour values and text styles into Qt colours and fonts. Each function
 * works from its arguments alone and keeps no state, so callers can run it again whenever the
 * palette or font changes.
 */
#include "Pelorix/settings/views/SettingsAppearance.h"

#include <QPalette>

#include "Pelorix/modules/views/ModuleStatusFonts.h"

namespace pelorix::views {

// The channels are cut out of the packed value by shift and mask: 0x3366CC gives red 51, green 102
// and blue 204.
QColor sRGBColor(SettingsColor color) {
    QColor made(static_cast<int>((color.rgb >> 16) & 0xFF), static_cast<int>((color.rgb >> 8) & 0xFF),
                static_cast<int>(color.rgb & 0xFF));
    made.setAlphaF(static_cast<float>(color.opacity));
    return made;
}

// Caption leaves early with the size captionFont() picks; the other styles multiply the body size
// by their factor, so a 13 point body gives a 12 point callout and a 17 point title2.
QFont settingsFont(const QFont& body, SettingsTextStyle style, QFont::Weight weight) {
    // The ratios of the original text styles to their body size of 13.
    double factor = 1;
    switch (style) {
        case SettingsTextStyle::body: factor = 1; break;
        case SettingsTextStyle::headline: factor = 1; break;
        case SettingsTextStyle::callout: factor = 12.0 / 13; break;
        case SettingsTextStyle::subheadline: factor = 11.0 / 13; break;
        case SettingsTextStyle::title2: factor = 17.0 / 13; break;
        case SettingsTextStyle::caption: {
            QFont font = captionFont(body);
            font.setWeight(weight);
            return font;
        }
    }
    QFont font = body;
    // pointSizeF() is -1 for a font sized in pixels, so such a font is scaled by pixel size
    // instead.
    if (font.pointSizeF() > 0) {
        font.setPointSizeF(font.pointSizeF() * factor);
    } else {
        // The cast drops the fraction (14 pixels as callout is 12.9, so 12), and the floor of 1 is
        // there because Qt rejects a pixel size of 0.
        font.setPixelSize(std::max(1, static_cast<int>(font.pixelSize() * factor)));
    }
    // Headline differs from body by weight alone. Normal counts as "not chosen" here, so a
    // headline asked for in Normal still comes out DemiBold.
    font.setWeight(style == SettingsTextStyle::headline && weight == QFont::Normal ? QFont::DemiBold : weight);
    return font;
}

QColor secondaryTextColor(const QPalette& palette) {
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(0.62F);
    return color;
}

QColor tertiaryTextColor(const QPalette& palette) {
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(0.42F);
    return color;
}

QColor groupOutlineColor(const QPalette& palette) {
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(0.25F);
    return color;
}

}  // namespace pelorix::views

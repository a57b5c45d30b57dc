/*
 * Supplies the colours, borders and shadows of the settings window for dark and light appearance.
 * Both panels share one recipe and differ only in fill opacity; the window tint and row selection
 * are separate colours.
 */
#include "Pelorix/settings/SettingsSurfaceStyle.h"

#include <algorithm>

namespace pelorix {

namespace {

constexpr std::uint32_t black = 0x000000;
constexpr std::uint32_t white = 0xFFFFFF;

// The two opacities have the same type, light before dark, so swapped arguments would go unnoticed
// by the compiler.
SettingsSurfaceStyle surface(bool isDark, double lightFill, double darkFill) {
    SettingsSurfaceStyle style;
    style.fill = isDark ? SettingsColor{0x191E27, darkFill} : SettingsColor{0xF5F8FB, lightFill};
    style.cornerRadius = 16;
    style.border = isDark ? SettingsColor{white, 0.12} : SettingsColor{0x16202E, 0.12};
    style.highlight = {white, isDark ? 0.08 : 0.25};
    style.farShadow = {{black, isDark ? 0.34 : 0.10}, 12, 5};
    style.nearShadow = {{black, isDark ? 0.20 : 0.06}, 1.5, 1};
    return style;
}

}  // namespace

SettingsSurfaceStyle SettingsSurfaceStyle::sidebar(bool isDark) { return surface(isDark, 0.28, 0.32); }

SettingsSurfaceStyle SettingsSurfaceStyle::detail(bool isDark) { return surface(isDark, 0.55, 0.62); }

// Takes the larger reach of the two shadows, each three radii plus its downward offset: 3 * 12 + 5
// = 41 against 3 * 1.5 + 1 = 5.5, so 41.
double SettingsSurfaceStyle::shadowMargin() const {
    return std::max(3 * farShadow.radius + farShadow.yOffset, 3 * nearShadow.radius + nearShadow.yOffset);
}

SettingsColor settingsWindowTint(bool isDark) {
    return isDark ? SettingsColor{0x12161D, 0.52} : SettingsColor{0xF7FAFC, 0.42};
}

SettingsColor settingsSidebarSelectionFill(bool isDark) {
    return isDark ? SettingsColor{0xE9EDF3, 0.09} : SettingsColor{0x16202E, 0.08};
}

}  // namespace pelorix

#pragma once

#include <cstdint>

namespace pelorix {

// A colour of the settings window: 0xRRGGBB in sRGB with a separate opacity.
struct SettingsColor {
    std::uint32_t rgb = 0;
    double opacity = 1;
    friend bool operator==(const SettingsColor&, const SettingsColor&) = default;
};

struct SettingsShadow {
    SettingsColor color;
    double radius = 0;
    // Downwards.
    double yOffset = 0;
    friend bool operator==(const SettingsShadow&, const SettingsShadow&) = default;
};

// The look of one of the window's two rounded panels (the sidebar and the page beside it).
struct SettingsSurfaceStyle {
    SettingsColor fill;
    double cornerRadius = 16;
    SettingsColor border;
    SettingsColor highlight;
    SettingsShadow farShadow;
    SettingsShadow nearShadow;

    static SettingsSurfaceStyle sidebar(bool isDark);
    static SettingsSurfaceStyle detail(bool isDark);

    // How far beyond the outline the shadows reach: drawing stays inside this margin.
    double shadowMargin() const;

    friend bool operator==(const SettingsSurfaceStyle&, const SettingsSurfaceStyle&) = default;
};

// The flat tint over the window's background that evens out its colour.
SettingsColor settingsWindowTint(bool isDark);
// Behind the selected sidebar row; unselected rows have none.
SettingsColor settingsSidebarSelectionFill(bool isDark);

}  // namespace pelorix

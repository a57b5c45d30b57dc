/*
 * Pins the colours, opacities and sizes that the settings window and its page icons use. Surface
 * values are looked up by light or dark appearance, icon values by tile size and contrast setting,
 * and the tests compare the results with fixed numbers.
 */
#include <gtest/gtest.h>

#include "Pelorix/settings/SettingsPageIconStyle.h"
#include "Pelorix/settings/SettingsSurfaceStyle.h"

namespace pelorix {
namespace {

TEST(SettingsSurfaceStyle, PanelsFollowTheAppearance) {
    struct Case {
        bool dark;
        SettingsColor sidebar;
        SettingsColor detail;
        SettingsColor tint;
    };
    // Sidebar and detail share one colour per appearance and differ in opacity, for example 0.28
    // against 0.55 in light, so swapping the two panels fails.
    for (const auto& c : {Case{false, {0xF5F8FB, 0.28}, {0xF5F8FB, 0.55}, {0xF7FAFC, 0.42}},
                          Case{true, {0x191E27, 0.32}, {0x191E27, 0.62}, {0x12161D, 0.52}}}) {
        EXPECT_EQ(SettingsSurfaceStyle::sidebar(c.dark).fill, c.sidebar) << c.dark;
        EXPECT_EQ(SettingsSurfaceStyle::detail(c.dark).fill, c.detail) << c.dark;
        EXPECT_EQ(settingsWindowTint(c.dark), c.tint) << c.dark;
        EXPECT_EQ(SettingsSurfaceStyle::detail(c.dark).shadowMargin(), 41) << c.dark;
    }
}

TEST(SettingsPageIconStyle, IncreasedContrastStrengthensBorderAndShadowOfEveryTile) {
    for (auto size : {SettingsPageIconStyle::Size::sidebar, SettingsPageIconStyle::Size::header}) {
        const auto standard = SettingsPageIconStyle::of(size, false);
        const auto increased = SettingsPageIconStyle::of(size, true);
        // EXPECT_EQ compares doubles exactly, so a value that picks up rounding on the way would
        // fail.
        EXPECT_EQ(standard.borderOpacity, 0.28);
        EXPECT_EQ(standard.borderWidth, 0.5);
        EXPECT_EQ(standard.shadowOpacity, 0.16);
        EXPECT_EQ(increased.borderOpacity, 0.55);
        EXPECT_EQ(increased.borderWidth, 1.0);
        EXPECT_EQ(increased.shadowOpacity, 0.28);
        // Higher contrast must leave the tile's size alone.
        EXPECT_EQ(increased.tileEdge, standard.tileEdge);
    }
    EXPECT_EQ(SettingsPageIconStyle::of(SettingsPageIconStyle::Size::header, false).tileEdge, 44);
}

}  // namespace
}  // namespace pelorix

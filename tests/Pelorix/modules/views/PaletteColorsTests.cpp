#include <gtest/gtest.h>

#include <QPalette>

#include "Pelorix/modules/ModulePalette.h"
#include "Pelorix/modules/views/PaletteColors.h"

namespace pelorix::views {
namespace {

TEST(PaletteColorsTest, DarkAppearanceFollowsTheWindowColour) {
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(30, 30, 30));
    EXPECT_TRUE(isDarkAppearance(palette));
    palette.setColor(QPalette::Window, QColor(240, 240, 240));
    EXPECT_FALSE(isDarkAppearance(palette));
}

TEST(PaletteColorsTest, DisplayP3ValuesAreConvertedIntoSRGB) {
    // Display-P3 pure red lies outside sRGB; a converted red is more saturated than sRGB can
    // show, so its sRGB red stays full while green and blue are clipped to the gamut.
    PaletteColor red = dynamicPaletteColor("test", {1, 0, 0}, {1, 0, 0});
    QColor converted = resolvedColor(red, false);
    EXPECT_GE(converted.redF(), 0.99f);
    EXPECT_LE(converted.greenF(), 0.01f);

    // A mid-tone keeps its hue but shifts: the P3 blue of the module core is a little bluer and
    // less green once written in sRGB.
    QColor core = resolvedColor(ModulePalette::moduleCore(), false);
    EXPECT_LT(core.redF(), 0.247f);
    EXPECT_GT(core.blueF(), 0.821f);
}

TEST(PaletteColorsTest, EachAppearanceTakesItsOwnValueAndTheSolidFillIsFixed) {
    const PaletteColor& ink = ModulePalette::moduleInk();
    EXPECT_GT(resolvedColor(ink, true).lightness(), resolvedColor(ink, false).lightness());

    const PaletteColor& fill = ModulePalette::moduleSolidFill();
    EXPECT_EQ(resolvedColor(fill, true), resolvedColor(fill, false));
    EXPECT_EQ(resolvedColor(fill, false).rgb(), QColor(0, 119, 182).rgb());
}

}  // namespace
}  // namespace pelorix::views

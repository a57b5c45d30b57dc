/*
 * Paints ribbons into a transparent image and checks single pixels, so alpha tells where the
 * painter drew and the channels tell which of three distinct colours it used. flatRibbon builds
 * the geometry, painted runs the painter over it, and the tests read points worked out from the
 * same scale: a fraction f lies at y = 100 - 80f, so 0.5 is at 60. The opacity test needs no image
 * and asks the painter directly.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "Pelorix/modules/HeroGeometry.h"
#include "Pelorix/modules/views/HeroStagePainter.h"

namespace pelorix::views {
namespace {

const PaletteColor ink{"ink", {0, 0, 0}, {0, 0, 0}, PaletteColorSpace::sRGB, 1};
const PaletteColor core{"core", {0, 0, 1}, {0, 0, 1}, PaletteColorSpace::sRGB, 1};
const PaletteColor field{"field", {1, 0, 0}, {1, 0, 0}, PaletteColorSpace::sRGB, 1};

HeroGeometry::Ribbon flatRibbon(std::optional<double> peak, const std::vector<std::optional<double>>& history) {
    HeroGeometry::Standing standing;
    standing.fraction = 0.5;
    standing.peakFraction = peak;
    return *HeroGeometry::ribbon(history, standing, {100, 80, 200});  // baseline 100, top 20, edge x 200
}

// The image runs 40 pixels past the ribbon's edge at x 200, which leaves room to see how far the
// marker's glow spreads.
QImage painted(const HeroGeometry::Ribbon& ribbon, HeroStagePainter painter, bool marker) {
    QImage image(240, 120, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    painter.paint(p, ribbon, ink, core, field, marker);
    return image;
}

TEST(HeroStagePainterTest, FillsUnderTheContourWithAFadingField) {
    const auto ribbon = flatRibbon(std::nullopt, {0.5, 0.5, 0.5});
    const QImage image = painted(ribbon, {}, false);
    const QColor high = image.pixelColor(100, 62);
    // Two pixels above the baseline at 100; the sample before it sits two pixels under the contour
    // at 60.
    const QColor low = image.pixelColor(100, 98);
    EXPECT_GT(high.red(), 200);
    EXPECT_GT(high.alpha(), low.alpha()) << "stronger at the top of the chart";
    EXPECT_EQ(image.pixelColor(100, 40).alpha(), 0) << "nothing above the contour";
    const QColor line = image.pixelColor(100, 60);
    EXPECT_GT(line.blue(), 150) << "the contour in the core colour";
}

TEST(HeroStagePainterTest, OpacitiesFollowSchemeAndContrast) {
    HeroStagePainter painter;
    EXPECT_EQ(painter.fillOpacities(), std::make_pair(0.42, 0.07));
    painter.colorScheme = HeroColorScheme::dark;
    EXPECT_EQ(painter.fillOpacities(), std::make_pair(0.48, 0.09));
    painter.colorSchemeContrast = HeroColorSchemeContrast::increased;
    EXPECT_EQ(painter.fillOpacities(), std::make_pair(0.68, 0.14));
    // With increased contrast the scheme no longer matters: light gives the same pair as dark.
    painter.colorScheme = HeroColorScheme::light;
    EXPECT_EQ(painter.fillOpacities(), std::make_pair(0.68, 0.14));
}

TEST(HeroStagePainterTest, PeakLineIsDashedAndAbsentWithoutAPeak) {
    const auto withPeak = flatRibbon(0.9, {0.5, 0.5, 0.5});  // peak y = 28
    const QImage image = painted(withPeak, {}, false);
    int inked = 0;
    int gaps = 0;
    // The conditional picks which counter to increment. A period of 6 over 150 pixels makes 25
    // dashes, about 50 inked and 100 clear pixels, so the limits of 20 and 60 leave slack for soft
    // dash ends.
    for (int x = 0; x < 150; ++x) (image.pixelColor(x, 28).alpha() > 30 ? inked : gaps)++;
    EXPECT_GT(inked, 20);
    EXPECT_GT(gaps, 60) << "2 on, 4 off";

    const QImage none = painted(flatRibbon(std::nullopt, {0.5, 0.5, 0.5}), {}, false);
    for (int x = 0; x < 150; ++x) ASSERT_EQ(none.pixelColor(x, 28).alpha(), 0);
}

TEST(HeroStagePainterTest, MarkerDrawsAGlowAndAnInkDotOnlyWhenAsked) {
    const auto ribbon = flatRibbon(std::nullopt, {0.5, 0.5});
    const QImage marked = painted(ribbon, {}, true);
    const QColor dot = marked.pixelColor(200, 60);
    // Black ink keeps the sum near 0, while pure core blue would bring it to about 255.
    EXPECT_LT(dot.red() + dot.green() + dot.blue(), 60);
    EXPECT_GT(dot.alpha(), 200);
    EXPECT_GT(marked.pixelColor(212, 60).alpha(), 0) << "the glow reaches beyond the edge";
    EXPECT_EQ(marked.pixelColor(230, 60).alpha(), 0);

    const QImage plain = painted(ribbon, {}, false);
    EXPECT_EQ(plain.pixelColor(212, 60).alpha(), 0);
}

TEST(HeroStagePainterTest, UnmeasuredSpanIsADashedLineOnTheBaseline) {
    const auto ribbon = flatRibbon(std::nullopt, {std::nullopt, std::nullopt, 0.5, 0.5});
    ASSERT_TRUE(ribbon.unmeasuredSpanEnd);
    const QImage image = painted(ribbon, {}, false);
    int inked = 0;
    for (int x = 0; x < static_cast<int>(ribbon.unmeasuredSpanEnd->x) - 2; ++x) {
        if (image.pixelColor(x, 100).alpha() > 0) ++inked;
    }
    EXPECT_GT(inked, 10);
    // y 80 is midway between the baseline and the 0.5 level, so a fill drawn here at the measured
    // height would cover it.
    EXPECT_EQ(image.pixelColor(60, 80).alpha(), 0) << "no fill over the unmeasured span";
}

}  // namespace
}  // namespace pelorix::views

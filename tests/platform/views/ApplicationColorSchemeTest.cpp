/*
 * Checks how a colour scheme preference turns into a palette, first as a plain function over
 * palettes and then live on shown windows. The first test derives a dark palette from a light one
 * and runs paletteFor over six combinations. The second publishes preferences to an
 * ApplicationColorScheme and, after each change, samples a rendered strip and a label's derived
 * ink. It works on the process-wide application palette, so it first requires that palette to be
 * light.
 */
#include "platform/views/ApplicationColorScheme.h"

#include <QApplication>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "platform/views/AppearancePalette.h"
#include "platform/views/DerivedPaletteColor.h"
#include "platform/views/StatusBarPanel.h"
#include "tests/support/QtTestApplication.h"

namespace pelorix::platform::views {
namespace {

// Registered during static initialisation because googletest must know the environment before the
// tests start; googletest takes ownership of the object.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtTestApplication);

// Computes from the palette it is given, so running it again on a new palette yields fresh ink at
// the same half opacity.
QColor secondaryText(const QPalette& inherited) {
    QColor color = inherited.color(QPalette::WindowText);
    color.setAlphaF(0.5F);
    return color;
}

TEST(AppearancePalette, APreferenceTheSystemPaletteMeetsKeepsIt) {
    const QPalette light = QApplication::style()->standardPalette();
    ASSERT_FALSE(isDarkPalette(light));
    QPalette accented = light;
    accented.setColor(QPalette::Highlight, QColor(0xE0, 0x1B, 0x24));
    const QPalette dark = darkPalette(accented);
    EXPECT_TRUE(isDarkPalette(dark));
    EXPECT_EQ(dark.color(QPalette::Highlight), accented.color(QPalette::Highlight)) << "the desktop's accent stays";
    EXPECT_GT(dark.color(QPalette::WindowText).lightness(), 200);
    EXPECT_GT(dark.color(QPalette::Text).lightness(), 200);

    struct Case {
        ColorSchemePreference preference;
        QPalette system;
        QPalette expected;
    };
    // A fitting system palette is returned untouched: light over accented gives accented, red
    // highlight included. Light over dark falls back to the third argument, light.
    const Case cases[] = {
        {ColorSchemePreference::noPreference, light, light}, {ColorSchemePreference::noPreference, dark, dark},
        {ColorSchemePreference::dark, accented, dark},       {ColorSchemePreference::dark, dark, dark},
        {ColorSchemePreference::light, dark, light},         {ColorSchemePreference::light, accented, accented},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(paletteFor(c.preference, c.system, light), c.expected)
            << "preference " << static_cast<int>(c.preference) << " over a "
            << (isDarkPalette(c.system) ? "dark" : "light") << " system palette";
    }
}

TEST(ApplicationColorScheme, SwitchesShownWindowsLiveAndHandsQtItsPaletteBack) {
    const QPalette original = QApplication::palette();
    ASSERT_FALSE(isDarkPalette(original)) << "Qt's own palette under the offscreen platform is light";
    StatusBarPanel strip;
    strip.resize(300, 24);
    strip.show();
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* caption = new QLabel(QStringLiteral("Secondary"));
    deriveColor(*caption, QPalette::WindowText, secondaryText);
    layout->addWidget(caption);
    window.show();
    // Grabbing renders the strip, so this samples what is painted and not a palette entry.
    const auto stripShade = [&] { return strip.grab().toImage().pixelColor(150, 10).lightness(); };
    const auto captionInk = [&] { return caption->palette().color(QPalette::WindowText); };
    ASSERT_GT(stripShade(), 200);
    ASSERT_LT(captionInk().lightness(), 80);

    Published<ColorSchemePreference> preference{ColorSchemePreference::noPreference};
    const ApplicationColorScheme scheme(preference);
    EXPECT_EQ(QApplication::palette(), original);

    preference.set(ColorSchemePreference::dark);
    QCoreApplication::processEvents();
    EXPECT_LT(stripShade(), 60);
    EXPECT_GT(captionInk().lightness(), 200);
    EXPECT_NEAR(captionInk().alphaF(), 0.5, 0.01);

    // Back to no preference: Qt's own palette again, also for what derived its colours.
    preference.set(ColorSchemePreference::noPreference);
    QCoreApplication::processEvents();
    EXPECT_GT(stripShade(), 200);
    EXPECT_LT(captionInk().lightness(), 80);
    EXPECT_NEAR(captionInk().alphaF(), 0.5, 0.01);
    // Qt sets this attribute while a palette is explicitly assigned, so finding it clear shows
    // more than an equal copy having been put back.
    EXPECT_FALSE(QCoreApplication::testAttribute(Qt::AA_SetPalette));
}

}  // namespace
}  // namespace pelorix::platform::views

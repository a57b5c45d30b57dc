/*
 * Builds the top processes section from presentations of each state and kind, lays it out off
 * screen and checks the resulting child widgets. A measurement goes through
 * TopProcessesPresentation::make() into the section, render() forces the layout, and the tests
 * then find labels by object name and compare text, font, colour and position. Geometry means
 * nothing before render() has run, so each test calls it first, even where the image is not used.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>

#include "Pelorix/modules/ModulePalette.h"
#include "Pelorix/modules/views/ModuleStatusFonts.h"
#include "Pelorix/modules/views/ModuleSymbolView.h"
#include "Pelorix/modules/views/PaletteColors.h"
#include "Pelorix/modules/views/TopProcessesSection.h"
#include "tests/support/QtTestApplication.h"
#include "tests/support/WidgetInk.h"

namespace pelorix::views {
namespace {

using pelorix::testing::hasInk;

// Registered during static initialization, so googletest sets it up before the first test and
// later deletes it. The variable exists only to hold the initializer.
[[maybe_unused]] const auto* environment = ::testing::AddGlobalTestEnvironment(new QtTestApplication);

// The widget is never shown, so adjustSize() has to give it its size before the image is made to
// match. The transparent fill leaves only what the widget paints itself to be found as ink.
QImage render(QWidget& widget) {
    widget.adjustSize();
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    widget.render(&image);
    return image;
}

TEST(TopProcessesSection, ShowsGuidanceUnderTheHeading) {
    TopProcessesSection section(TopProcessesPresentation::make(TopProcessesState::collecting(), TopProcessKind::cpu));
    auto image = render(section);
    EXPECT_EQ(section.width(), TopProcessesSection::sectionWidth);
    auto* header = section.findChild<QLabel*>("header");
    auto* guidance = section.findChild<QLabel*>("guidance");
    ASSERT_TRUE(header && guidance);
    EXPECT_EQ(header->text(), "Top Processes");
    EXPECT_EQ(guidance->text(), QString::fromUtf8("Collecting Top Processes\u2026"));
    EXPECT_GE(section.findChild<QWidget*>("content")->height(), TopProcessesSection::contentMinimumHeight);
    // geometry() is relative to the label's parent; adding the parent's position turns it into
    // section coordinates, which are those of the image.
    EXPECT_TRUE(hasInk(image, guidance->geometry().translated(guidance->parentWidget()->pos())));
    // The whole width, so the short line never wraps.
    EXPECT_EQ(guidance->width(), TopProcessesSection::sectionWidth);
    EXPECT_LT(guidance->height(), 2 * guidance->fontMetrics().lineSpacing());
}

TEST(TopProcessesSection, FiguresUseMonospacedDigitsAndNamesStayOnOneLine) {
    TopProcess broken{{3, 0}, "two\nlines", {TopProcessMeasurement::Memory{1'234'567}}};
    TopProcessesSection section(
        TopProcessesPresentation::make(TopProcessesState::known({broken}), TopProcessKind::memory));
    render(section);
    auto* value = section.findChild<QLabel*>("value");
    ASSERT_TRUE(value);
    // Asking for monospaced digits a second time changes nothing, so equality shows that the
    // label's font already had them.
    EXPECT_EQ(value->font(), withMonospacedDigits(value->font()));
    auto* name = section.findChild<QWidget*>("name");
    ASSERT_TRUE(name);
    // The line break becomes a visible backslash and n in the presentation, before a widget sees
    // the name.
    EXPECT_EQ(section.presentation().rows.front().name, "two\\nlines");
    EXPECT_LT(name->height(), 2 * name->fontMetrics().lineSpacing());
}

TEST(TopProcessesSection, NetworkRowsShowDownloadBeforeUploadInTheirColours) {
    TopProcess web{{7, 0},
                   "A very long process name that cannot possibly fit the row",
                   {TopProcessMeasurement::Network{20, 1500}}};
    TopProcessesSection section(
        TopProcessesPresentation::make(TopProcessesState::known({web}), TopProcessKind::network));
    render(section);

    auto* download = section.findChild<QWidget*>("download");
    auto* upload = section.findChild<QWidget*>("upload");
    ASSERT_TRUE(download && upload);
    // The two rates may sit in nested parents, so both positions are mapped to the section before
    // they are compared.
    EXPECT_LT(download->mapTo(&section, QPoint()).x(), upload->mapTo(&section, QPoint()).x());
    const bool dark = isDarkAppearance(section);
    EXPECT_EQ(download->palette().color(QPalette::WindowText), resolvedColor(DirectionPalette::downloadInk(), dark));
    EXPECT_EQ(upload->palette().color(QPalette::WindowText), resolvedColor(DirectionPalette::uploadInk(), dark));
    auto* arrow = download->findChild<ModuleSymbolView*>("symbol");
    ASSERT_TRUE(arrow);
    EXPECT_EQ(arrow->symbolName(), std::optional<std::string>("arrow.down"));
    EXPECT_LE(upload->mapTo(&section, QPoint(upload->width(), 0)).x(), TopProcessesSection::sectionWidth)
        << "the long name gives way, not the rates";

    auto* row = download->parentWidget()->parentWidget();
    EXPECT_EQ(row->accessibleName().toStdString(), section.presentation().rows.front().accessibilityLabel);
}

TEST(TopProcessesSection, ReplacesRowsWithANewPresentation) {
    TopProcess mail{{3, 0}, "Mail", {TopProcessMeasurement::CPU{0.125}}};
    TopProcessesSection section;
    section.setPresentation(TopProcessesPresentation::make(TopProcessesState::known({mail}), TopProcessKind::cpu));
    render(section);
    auto* value = section.findChild<QLabel*>("value");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->text(), "12.5%");
    // findChild() also finds hidden widgets, so the guidance has to be out of the tree and not
    // just invisible.
    EXPECT_FALSE(section.findChild<QLabel*>("guidance"));
}

}  // namespace
}  // namespace pelorix::views

/*
 * Checks that text in the menu bar can be measured reliably: digits share one width in the fonts
 * used, and the shared measurer's remembered widths equal those the font metrics give directly.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetricsF>

#include "Pelorix/modules/views/ModuleStatusFonts.h"
#include "Pelorix/modules/views/QtModuleTextMeasurer.h"

namespace pelorix::views {
namespace {

// Returns the gap between the widest and narrowest digit. Zero means a changing figure with the
// same number of digits keeps its width, so the text around it does not shift.
double widestDigitDifference(const QFont& font) {
    const QFontMetricsF metrics(font);
    double narrowest = metrics.horizontalAdvance(QLatin1Char('0'));
    double widest = narrowest;
    for (char digit = '1'; digit <= '9'; ++digit) {
        const double advance = metrics.horizontalAdvance(QLatin1Char(digit));
        narrowest = std::min(narrowest, advance);
        widest = std::max(widest, advance);
    }
    return widest - narrowest;
}

TEST(ModuleStatusFonts, FiguresKeepTheirWidthAtEverySizeAndWeight) {
    for (int pixels : {10, 11, 28}) {
        for (auto weight : {QFont::Normal, QFont::DemiBold}) {
            QFont font = QApplication::font();
            font.setPixelSize(pixels);
            font.setWeight(weight);
            const QFont digits = withMonospacedDigits(font);
            EXPECT_EQ(widestDigitDifference(digits), 0) << pixels << " px, weight " << weight;
            // Size and weight are compared as well, because equal digits would be no use if the
            // font came back in another size or weight.
            EXPECT_EQ(digits.pixelSize(), pixels);
            EXPECT_EQ(digits.weight(), weight);
        }
    }
}

// Widths are remembered per text; asked again, and after more texts than it keeps, each text
// still measures what the strip's font says.
TEST(ModuleStatusFonts, RememberedWidthsMatchTheFont) {
    const auto& measurer = QtModuleTextMeasurer::shared();
    const QFontMetricsF metrics(statusRowFont());
    for (int round = 0; round < 2; ++round) {
        // Steps of 7 give 43 figures from 0 to 294, so each round asks for 86 distinct texts plus
        // the repeated "99+°". The second round asks for all of them again, whether or not they
        // are still remembered.
        for (int figure = 0; figure < 300; figure += 7) {
            for (const std::string& text : {std::to_string(figure) + "%", std::to_string(figure) + " KB/s", std::string("99+°")}) {
                ASSERT_EQ(measurer.width(text, ModuleTextFont::statusRow),
                          metrics.horizontalAdvance(QString::fromStdString(text)))
                    << text << " in round " << round;
            }
        }
    }
    EXPECT_EQ(measurer.width("", ModuleTextFont::statusRow), 0.0);
}

}  // namespace
}  // namespace pelorix::views

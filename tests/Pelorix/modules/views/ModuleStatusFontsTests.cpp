#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetricsF>

#include "Pelorix/modules/views/ModuleStatusFonts.h"

namespace pelorix::views {
namespace {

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
            EXPECT_EQ(digits.pixelSize(), pixels);
            EXPECT_EQ(digits.weight(), weight);
        }
    }
}

}  // namespace
}  // namespace pelorix::views

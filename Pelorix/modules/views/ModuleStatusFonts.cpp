#include "Pelorix/modules/views/ModuleStatusFonts.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace pelorix::views {
namespace {

// Point sizes become pixels at the screen's logical resolution; scaling by it makes the pixel size
// equal the layout's points.
QFont sizedToPoints(QFont font, double points) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dotsPerInch = screen ? screen->logicalDotsPerInchY() : 96.0;
    font.setPointSizeF(points * 72.0 / dotsPerInch);
    return font;
}

bool hasEqualDigitAdvances(const QFont& font) {
    const QFontMetricsF metrics(font);
    const double zero = metrics.horizontalAdvance(QLatin1Char('0'));
    for (char digit = '1'; digit <= '9'; ++digit) {
        if (metrics.horizontalAdvance(QLatin1Char(digit)) != zero) return false;
    }
    return true;
}

}  // namespace

QFont captionFont(QFont font) {
    // A font sized in pixels reports no point size; it gets the same share of its pixels.
    if (font.pointSizeF() > 0) {
        font.setPointSizeF(font.pointSizeF() * 0.85);
    } else {
        font.setPixelSize(std::max(1, static_cast<int>(font.pixelSize() * 0.85)));
    }
    return font;
}

QFont withMonospacedDigits(const QFont& font) {
    if (hasEqualDigitAdvances(font)) return font;
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (font.pixelSize() > 0) {
        fixed.setPixelSize(font.pixelSize());
    } else {
        fixed.setPointSizeF(font.pointSizeF());
    }
    fixed.setWeight(font.weight());
    return fixed;
}

const QFont& statusRowFont() {
    static const QFont font = [] {
        QFont fixed = sizedToPoints(QFontDatabase::systemFont(QFontDatabase::FixedFont), 9);
        fixed.setWeight(QFont::DemiBold);
        return fixed;
    }();
    return font;
}

QFont statusLabelFont(double points) {
    QFont font = sizedToPoints(QApplication::font(), points);
    font.setWeight(QFont::DemiBold);
    return font;
}

const QFont& nothingToReportFont() {
    static const QFont font = sizedToPoints(QApplication::font(), 12);
    return font;
}

}  // namespace pelorix::views

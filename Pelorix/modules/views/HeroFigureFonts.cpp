/*
 * Derives a figure's three fonts and their metrics from one base font, and rebuilds them only when
 * that base changes.
 */
#include "Pelorix/modules/views/HeroFigureFonts.h"

#include <QFontMetricsF>

#include "Pelorix/modules/views/ModuleStatusFonts.h"

namespace pelorix::views {

const HeroFigureFonts::Fonts& HeroFigureFonts::of(const QFont& base) {
    // The returned reference points into fonts_, so a later call with another base overwrites what
    // it shows.
    if (fonts_ && base_ == base) return *fonts_;
    Fonts fonts;
    fonts.value = base;
    fonts.value.setPixelSize(valuePixelSize_);
    fonts.value.setWeight(QFont::DemiBold);
    // Applied after size and weight, since digit widths depend on both.
    fonts.value = withMonospacedDigits(fonts.value);
    fonts.unit = base;
    fonts.unit.setPixelSize(unitPixelSize_);
    fonts.unit.setWeight(QFont::Medium);
    fonts.caption = base;
    fonts.caption.setPixelSize(unitPixelSize_);
    const QFontMetricsF valueMetrics(fonts.value);
    fonts.valueAscent = valueMetrics.ascent();
    fonts.valueDescent = valueMetrics.descent();
    fonts.valueHeight = valueMetrics.height();
    fonts.captionAscent = QFontMetricsF(fonts.caption).ascent();
    base_ = base;
    fonts_ = std::move(fonts);
    return *fonts_;
}

double HeroFigureFonts::valueAdvance(const QString& text) {
    // Before the first of() there is no font to measure with, so the width is 0.
    if (!fonts_) return 0;
    return advances_.of(fonts_->value, text);
}

}  // namespace pelorix::views

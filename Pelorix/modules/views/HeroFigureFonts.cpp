#include "Pelorix/modules/views/HeroFigureFonts.h"

#include <QFontMetricsF>

#include "Pelorix/modules/views/ModuleStatusFonts.h"

namespace pelorix::views {

namespace {

// Figures change with every sample; a stage shows a few at a time.
constexpr qsizetype keptAdvances = 64;

}  // namespace

const HeroFigureFonts::Fonts& HeroFigureFonts::of(const QFont& base) {
    if (fonts_ && base_ == base) return *fonts_;
    Fonts fonts;
    fonts.value = base;
    fonts.value.setPixelSize(valuePixelSize_);
    fonts.value.setWeight(QFont::DemiBold);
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
    advances_.clear();
    return *fonts_;
}

double HeroFigureFonts::valueAdvance(const QString& text) {
    if (!fonts_) return 0;
    if (const auto found = advances_.constFind(text); found != advances_.constEnd()) return *found;
    if (advances_.size() >= keptAdvances) advances_.clear();
    return *advances_.insert(text, QFontMetricsF(fonts_->value).horizontalAdvance(text));
}

}  // namespace pelorix::views

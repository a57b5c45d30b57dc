#include "Pelorix/modules/views/PaletteColors.h"

#include <QColorSpace>
#include <QColorTransform>
#include <QPalette>
#include <QWidget>

#include "platform/views/AppearancePalette.h"

namespace pelorix::views {

bool isDarkAppearance(const QPalette& palette) { return platform::views::isDarkPalette(palette); }

bool isDarkAppearance(const QWidget& widget) { return isDarkAppearance(widget.palette()); }

QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

QColor resolvedColor(const PaletteColor& color, bool darkAppearance) {
    const PaletteComponents& components = color.components(darkAppearance);
    QColor source = QColor::fromRgbF(static_cast<float>(components.red), static_cast<float>(components.green),
                                     static_cast<float>(components.blue), static_cast<float>(color.alpha));
    if (color.colorSpace == PaletteColorSpace::sRGB) return source;
    // Built once; a transform is immutable and cheap to apply.
    static const QColorTransform displayP3ToSRgb =
        QColorSpace(QColorSpace::DisplayP3).transformationToColorSpace(QColorSpace(QColorSpace::SRgb));
    QColor converted = displayP3ToSRgb.map(source);
    converted.setAlphaF(static_cast<float>(color.alpha));
    return converted;
}

}  // namespace pelorix::views

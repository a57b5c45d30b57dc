#pragma once

#include <QFont>
#include <QString>
#include <optional>

#include "Pelorix/modules/views/KeptTextAdvances.h"

namespace pelorix::views {

// The fonts of a hero stage's figure (steady-width digits, demibold), its unit (medium) and its
// caption, with the metrics the layout needs. A stage repaints sixty times a second, and looking
// the fonts up and checking their digits' advances costs more than drawing its kept texts, so
// they are made once per widget font, and each figure's width once per text.
class HeroFigureFonts {
public:
    struct Fonts {
        QFont value;
        QFont unit;
        QFont caption;
        double valueAscent = 0;
        double valueDescent = 0;
        double valueHeight = 0;
        double captionAscent = 0;
    };

    HeroFigureFonts(int valuePixelSize, int unitPixelSize) : valuePixelSize_(valuePixelSize), unitPixelSize_(unitPixelSize) {}

    const Fonts& of(const QFont& base);
    // The width of `text` in the value font of the last `of()`.
    double valueAdvance(const QString& text);

private:
    int valuePixelSize_;
    int unitPixelSize_;
    QFont base_;
    std::optional<Fonts> fonts_;
    KeptTextAdvances advances_;
};

}  // namespace pelorix::views

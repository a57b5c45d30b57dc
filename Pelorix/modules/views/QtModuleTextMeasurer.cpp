#include "Pelorix/modules/views/QtModuleTextMeasurer.h"

#include <QFontMetricsF>
#include <QString>

#include "Pelorix/modules/views/ModuleStatusFonts.h"

namespace pelorix::views {

double QtModuleTextMeasurer::width(std::string_view text, ModuleTextFont font) const {
    switch (font) {
        case ModuleTextFont::statusRow:
            return QFontMetricsF(statusRowFont())
                .horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    }
    return 0;
}

const QtModuleTextMeasurer& QtModuleTextMeasurer::shared() {
    static const QtModuleTextMeasurer measurer;
    return measurer;
}

}  // namespace pelorix::views

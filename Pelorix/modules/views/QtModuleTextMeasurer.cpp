#include "Pelorix/modules/views/QtModuleTextMeasurer.h"

#include <QFontMetricsF>
#include <QString>

#include "Pelorix/modules/views/ModuleStatusFonts.h"

namespace pelorix::views {

double QtModuleTextMeasurer::measure(std::string_view text, ModuleTextFont font) {
    switch (font) {
        case ModuleTextFont::statusRow:
            return QFontMetricsF(statusRowFont())
                .horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    }
    return 0;
}

double QtModuleTextMeasurer::width(std::string_view text, ModuleTextFont font) const {
    if (font != ModuleTextFont::statusRow) return measure(text, font);
    std::lock_guard guard(lock_);
    std::string key(text);
    if (auto known = statusRowWidths_.find(key); known != statusRowWidths_.end()) return known->second;
    if (statusRowWidths_.size() >= rememberedWidths) statusRowWidths_.clear();
    const double measured = measure(text, font);
    statusRowWidths_.emplace(std::move(key), measured);
    return measured;
}

const QtModuleTextMeasurer& QtModuleTextMeasurer::shared() {
    static const QtModuleTextMeasurer measurer;
    return measurer;
}

}  // namespace pelorix::views

#include "Pelorix/modules/views/ModuleIndicatorTextRowsView.h"

#include "Pelorix/modules/ModuleStatusStripLayout.h"
#include "Pelorix/modules/views/ModuleStatusFonts.h"
#include "Pelorix/modules/views/ModuleSymbolView.h"
#include "Pelorix/modules/views/StatusItemTextField.h"
#include "Pelorix/modules/views/StripGeometry.h"

namespace pelorix::views {

ModuleIndicatorTextRowsView::ModuleIndicatorTextRowsView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Symbols first, then the labels, so a label draws over a symbol it overlaps.
    for (auto& symbol : symbols_) {
        symbol = new ModuleSymbolView(10, true, this);
        symbol->hide();
    }
    for (auto& label : labels_) {
        label = new StatusItemTextField(this);
        label->setTextFont(statusRowFont());
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
}

void ModuleIndicatorTextRowsView::updateRows(const std::vector<ModuleIndicatorTextRow>& rows) {
    for (std::size_t i = 0; i < 2; ++i) {
        const ModuleIndicatorTextRow row = i < rows.size() ? rows[i] : ModuleIndicatorTextRow{};
        labels_[i]->setText(QString::fromStdString(row.text));
        symbols_[i]->setSymbolName(row.symbolName);
        symbols_[i]->setVisible(row.symbolName.has_value());
    }
    layoutRows();
}

void ModuleIndicatorTextRowsView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutRows();
}

void ModuleIndicatorTextRowsView::layoutRows() {
    const auto frames = layoutTextRows(layoutSize(size()), {!symbols_[0]->isHidden(), !symbols_[1]->isHidden()});
    for (std::size_t i = 0; i < 2; ++i) {
        symbols_[i]->setGeometry(widgetRect(frames.symbols[i], height()).toRect());
        labels_[i]->setGeometry(widgetRect(frames.labels[i], height()).toRect());
    }
}

}  // namespace pelorix::views

#pragma once

#include <QWidget>
#include <array>
#include <vector>

#include "Pelorix/modules/ModuleIndicatorPresentation.h"

namespace pelorix::views {

class ModuleSymbolView;
class StatusItemTextField;

// Two short right-aligned text rows, each with an optional symbol on its left; row 0 is the upper.
class ModuleIndicatorTextRowsView final : public QWidget {
    Q_OBJECT

public:
    explicit ModuleIndicatorTextRowsView(QWidget* parent = nullptr);

    // Rows beyond the second are ignored; a missing row shows an empty text without a symbol.
    void updateRows(const std::vector<ModuleIndicatorTextRow>& rows);

    StatusItemTextField& label(std::size_t row) const { return *labels_[row]; }
    ModuleSymbolView& symbol(std::size_t row) const { return *symbols_[row]; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutRows();

    std::array<ModuleSymbolView*, 2> symbols_{};
    std::array<StatusItemTextField*, 2> labels_{};
};

}  // namespace pelorix::views

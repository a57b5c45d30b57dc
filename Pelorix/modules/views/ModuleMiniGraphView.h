#pragma once

#include <QWidget>
#include <optional>
#include <vector>

#include "Pelorix/modules/ModuleIndicatorPresentation.h"

namespace pelorix::views {

// The strip's mini history graph: one bar per slot from the bottom, or, with a two-direction
// graph, bars above and below a midline in the graph's own colours.
class ModuleMiniGraphView final : public QWidget {
    Q_OBJECT

public:
    explicit ModuleMiniGraphView(int slotCount, QWidget* parent = nullptr);

    void setGraph(std::vector<ModuleHistorySlot> samples, std::optional<ModuleTwoDirectionGraph> twoDirection);

    // The desktop offers no increased-contrast setting; a stand-in that tests can turn on.
    void setIncreasedContrast(bool increased);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintOneDirection(QPainter& painter);
    void paintTwoDirections(QPainter& painter);

    int slotCount_;
    std::vector<ModuleHistorySlot> samples_;
    std::optional<ModuleTwoDirectionGraph> twoDirection_;
    bool increasedContrast_ = false;
};

}  // namespace pelorix::views

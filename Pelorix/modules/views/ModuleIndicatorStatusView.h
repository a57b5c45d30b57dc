#pragma once

#include <QWidget>
#include <memory>

#include "Pelorix/modules/ModuleIndicator.h"
#include "Pelorix/modules/ModuleIndicatorPresentation.h"
#include "Pelorix/modules/ModuleStatusStripLayout.h"
#include "Pelorix/modules/ModuleStatusView.h"
#include "Pelorix/modules/views/QtModuleTextMeasurer.h"

namespace pelorix::views {

class ModuleFillBarView;
class ModuleIndicatorTextRowsView;
class ModuleLabelColumnView;
class ModuleMiniGraphView;
class ModuleSymbolView;
class StatusItemTextField;

// One status item's or Ambrel segment's drawing: a symbol, up to two text rows, a label column
// with a fill bar and a mini graph, laid out from the applied presentation, or a centred dash when
// there is nothing to report. It takes no mouse events: clicks reach the item underneath.
class ModuleIndicatorStatusView final : public QWidget {
    Q_OBJECT

public:
    // Starts with the module's placeholder: a centred em dash. A segment of The Ambrel is a
    // button for assistive technologies, since it is the one thing there that answers a click.
    ModuleIndicatorStatusView(ModuleIndicatorMetrics metrics, QSize size, QWidget* parent = nullptr,
                              bool isSegment = false);
    ~ModuleIndicatorStatusView() override;

    // The width an item needs for a choice, whatever is shown now.
    template <ModuleIndicator I>
    static double width(const typename I::MenuBarPresentation& choice) {
        return statusItemWidth<I>(choice, QtModuleTextMeasurer::shared());
    }

    void apply(const ModuleIndicatorPresentation& presentation);
    const ModuleIndicatorPresentation& presentation() const { return presentation_; }
    bool isSegment() const { return isSegment_; }

    StatusItemTextField& nothingToReportLabel() const { return *nothingToReportLabel_; }
    ModuleSymbolView& symbolView() const { return *symbolView_; }
    ModuleIndicatorTextRowsView& textRowsView() const { return *textRowsView_; }
    ModuleLabelColumnView& moduleLabelView() const { return *moduleLabelView_; }
    ModuleFillBarView& barView() const { return *barView_; }
    ModuleMiniGraphView& graphView() const { return *graphView_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutElements();

    ModuleIndicatorMetrics metrics_;
    bool isSegment_;
    ModuleIndicatorPresentation presentation_;
    StatusItemTextField* nothingToReportLabel_;
    ModuleSymbolView* symbolView_;
    ModuleIndicatorTextRowsView* textRowsView_;
    ModuleLabelColumnView* moduleLabelView_;
    ModuleFillBarView* barView_;
    ModuleMiniGraphView* graphView_;
};

// A factory for a module controller: status views of the indicator's metrics, handed over as
// ModuleStatusView handles whose content goes into a status item or The Ambrel.
ModuleStatusViewFactory moduleStatusViewFactory(ModuleIndicatorMetrics metrics);

template <ModuleIndicator I>
ModuleStatusViewFactory moduleStatusViewFactory() {
    return moduleStatusViewFactory(metricsOf<I>(QtModuleTextMeasurer::shared()));
}

}  // namespace pelorix::views

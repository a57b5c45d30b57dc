#pragma once

#include <QWidget>
#include <array>

#include "Pelorix/fan-control/CoolingPresetPickerPresentation.h"
#include "Pelorix/fan-control/FanControlViewModel.h"

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QMenu;
class QToolButton;

namespace pelorix::views {

// The cooling preset picker. The full form is a five-segment control while it fits the width,
// else the menu row; the compact form is always the menu row ("Cooling preset" and a borderless
// pull-down naming the active preset). It shows what the view model publishes and hands every
// choice to it; a click never moves the selection by itself.
class CoolingPresetPickerView : public QWidget {
    Q_OBJECT
public:
    CoolingPresetPickerView(FanControlViewModel& viewModel, bool compact, QWidget* parent = nullptr);

    const CoolingPresetPickerPresentation& presentation() const { return presentation_; }
    bool showsSegments() const;
    QAbstractButton* segment(CoolingPreset preset) const;
    QToolButton* menuButton() const { return menuButton_; }
    QMenu* menu() const { return menu_; }
    QWidget* pendingRow() const { return pendingRow_; }
    QLabel* pendingLabel() const { return pendingText_; }

    // What a click on segment `index` does: keep the active segment selected and hand the
    // clicked preset to the view model; an index outside 0...4 does nothing.
    void chooseSegment(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void chooseFormForWidth();

    FanControlViewModel& viewModel_;
    bool compact_;
    CoolingPresetPickerPresentation presentation_;
    QWidget* segments_;
    QButtonGroup* segmentGroup_;
    std::array<QAbstractButton*, 5> segmentButtons_{};
    QWidget* menuRow_;
    QToolButton* menuButton_;
    QMenu* menu_;
    QWidget* pendingRow_;
    QLabel* pendingText_;
    platform::Subscription changes_;
};

}  // namespace pelorix::views

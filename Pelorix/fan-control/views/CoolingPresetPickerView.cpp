/*
 * Builds two forms of one preset choice, a row of segments and a pull-down menu, and shows
 * whichever suits the width. Clicks on either go to the view model, and refresh copies the
 * published state into both, so the hidden form is current when a resize brings it up. Buttons,
 * menu actions and presentation entries are matched by position, so all three must keep the order
 * of allCoolingPresets.
 */
#include "Pelorix/fan-control/views/CoolingPresetPickerView.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "Pelorix/fan-control/views/FanControlStyle.h"

namespace pelorix::views {

CoolingPresetPickerView::CoolingPresetPickerView(FanControlViewModel& viewModel, bool compact, QWidget* parent)
    : QWidget(parent), viewModel_(viewModel), compact_(compact) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    // The picker takes the width it is given and picks its form for it; the segments' width must
    // not become its minimum.
    layout->setSizeConstraint(QLayout::SetNoConstraint);

    segments_ = new QWidget(this);
    auto* segmentLayout = new QHBoxLayout(segments_);
    segmentLayout->setContentsMargins(0, 0, 0, 0);
    segmentLayout->setSpacing(0);
    segmentGroup_ = new QButtonGroup(segments_);
    segmentGroup_->setExclusive(true);
    for (std::size_t index = 0; index < allCoolingPresets.size(); ++index) {
        auto* button = new QToolButton(segments_);
        button->setText(qText(displayName(allCoolingPresets[index])));
        button->setCheckable(true);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        segmentGroup_->addButton(button, int(index));
        segmentLayout->addWidget(button);
        segmentButtons_[index] = button;
    }
    segments_->setAccessibleName(qText(coolingPresetLabel));
    segments_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    // idClicked comes from user clicks, not from setChecked, so refresh can move the selection
    // without choosing a preset again.
    connect(segmentGroup_, &QButtonGroup::idClicked, this, [this](int index) { chooseSegment(index); });
    layout->addWidget(segments_, 0, Qt::AlignLeft);

    menuRow_ = new QWidget(this);
    auto* menuLayout = new QHBoxLayout(menuRow_);
    menuLayout->setContentsMargins(0, 0, 0, 0);
    menuLayout->addWidget(new QLabel(qText(coolingPresetLabel), menuRow_));
    menuLayout->addStretch();
    menuButton_ = new QToolButton(menuRow_);
    menuButton_->setAutoRaise(true);  // borderless
    menuButton_->setPopupMode(QToolButton::InstantPopup);
    menuButton_->setAccessibleName(qText(coolingPresetLabel));
    menu_ = new QMenu(menuButton_);
    menu_->setToolTipsVisible(true);
    for (auto preset : allCoolingPresets) {
        auto* action = menu_->addAction(qText(displayName(preset)));
        action->setCheckable(true);
        // Qt has already toggled the checkable action when triggered arrives, hence the refresh
        // after the choice even if the view model publishes no change.
        connect(action, &QAction::triggered, this, [this, preset] {
            fan_control_actions::choosePreset(viewModel_, preset, compact_);
            refresh();  // the check mark follows the view model, not the click
        });
    }
    menuButton_->setMenu(menu_);
    menuLayout->addWidget(menuButton_);
    layout->addWidget(menuRow_);

    pendingRow_ = new QWidget(this);
    auto* pendingLayout = new QHBoxLayout(pendingRow_);
    pendingLayout->setContentsMargins(0, 0, 0, 0);
    pendingLayout->setSpacing(6);
    pendingLayout->addWidget(smallProgressIndicator(pendingRow_));
    pendingText_ = secondaryLabel(fanControlCaptionFont(), pendingRow_);
    pendingLayout->addWidget(pendingText_, 1);
    layout->addWidget(pendingRow_);

    // Subscribed last because refresh touches every widget built above; the direct call fills in
    // the first state.
    changes_ = viewModel_.observeChanges([this] { refresh(); });
    refresh();
}

// Reads the view's own hide flag, not isVisible, so the answer also holds before the window is on
// screen.
bool CoolingPresetPickerView::showsSegments() const {
    return !segments_->isHidden();
}

QAbstractButton* CoolingPresetPickerView::segment(CoolingPreset preset) const {
    return segmentButtons_[presetIndex(preset)];
}

void CoolingPresetPickerView::chooseSegment(int index) {
    auto preset = CoolingPresetPickerPresentation::presetForSegment(index);
    if (!preset) return;
    // The exclusive group has already checked the clicked button; checking the active one moves
    // the selection back. This comes before the choice is handed over, so that a refresh during
    // that call is not overwritten.
    segmentButtons_[presetIndex(presentation_.active)]->setChecked(true);
    fan_control_actions::choosePreset(viewModel_, *preset, compact_);
}

void CoolingPresetPickerView::refresh() {
    presentation_ = CoolingPresetPickerPresentation::make(viewModel_);
    const auto actions = menu_->actions();
    // Entry n fills button n and action n, so there must be no more entries than presets.
    for (std::size_t index = 0; index < presentation_.entries.size(); ++index) {
        const auto& entry = presentation_.entries[index];
        auto* button = segmentButtons_[index];
        button->setEnabled(entry.enabled);
        button->setToolTip(QString::fromStdString(entry.help));
        // An exclusive group ignores unchecking its checked button; the old selection goes when
        // the loop checks the new one.
        button->setChecked(entry.checked);
        auto* action = actions[qsizetype(index)];
        action->setEnabled(entry.enabled);
        action->setToolTip(QString::fromStdString(entry.help));
        action->setChecked(entry.checked);
    }
    menuButton_->setText(QString::fromStdString(presentation_.menuLabel));
    menuButton_->setEnabled(presentation_.menuEnabled);
    menuButton_->setAccessibleDescription(QString::fromStdString(presentation_.accessibilityValue));
    pendingRow_->setVisible(presentation_.pendingText.has_value());
    pendingText_->setText(QString::fromStdString(presentation_.pendingText.value_or(std::string())));
    pendingRow_->setAccessibleName(pendingText_->text());
    chooseFormForWidth();
}

void CoolingPresetPickerView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    chooseFormForWidth();
}

void CoolingPresetPickerView::chooseFormForWidth() {
    // The segments at their ideal width when they fit, else the menu row.
    bool segmentsFit = !compact_ && segments_->sizeHint().width() <= width();
    // The size hint can be read while the segments are hidden, so widening the view brings them
    // back. A width equal to the hint still fits.
    segments_->setVisible(segmentsFit);
    menuRow_->setVisible(!segmentsFit);
}

}  // namespace pelorix::views

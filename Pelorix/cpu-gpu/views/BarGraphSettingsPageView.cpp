#include "Pelorix/cpu-gpu/views/BarGraphSettingsPageView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "Pelorix/app/AppPreferences.h"

namespace pelorix::views {

BarGraphSettingsPageView::BarGraphSettingsPageView(BarGraphSettingsPage page, AppPreferences& preferences,
                                                   ModuleLayoutActions actions, QWidget* parent)
    : QWidget(parent), page_(std::move(page)), preferences_(preferences), actions_(actions) {
    auto* layout = new QVBoxLayout(this);
    auto* section = new QGroupBox("Menu Bar", this);
    auto* form = new QFormLayout(section);
    // Stands in for the framework's placement row until it lands: shows or hides the module
    // through the same layout actions.
    showToggle_ = new QCheckBox(QString::fromStdString(page_.showToggleLabel), section);
    form->addRow(showToggle_);
    picker_ = new QComboBox(section);
    for (auto choice : allMenuBarPresentations<CPUMenuBarPresentation>()) {
        picker_->addItem(QString::fromUtf8(optionLabel(choice).data(), static_cast<int>(optionLabel(choice).size())));
    }
    form->addRow("Presentation", picker_);
    auto* footer = new QLabel(QString::fromStdString(page_.footer), section);
    footer->setWordWrap(true);
    QFont caption = footer->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    footer->setFont(caption);
    footer->setForegroundRole(QPalette::PlaceholderText);
    form->addRow(footer);
    layout->addWidget(section);
    layout->addStretch(1);

    connect(showToggle_, &QCheckBox::toggled, this, [this](bool shown) {
        if (!refreshing_) actions_.setShown(shown, page_.module);
    });
    connect(picker_, qOverload<int>(&QComboBox::activated), this, &BarGraphSettingsPageView::choose);
    // The published properties tell subscribers before they store the new value, so the page reads
    // them back once the change has settled.
    auto later = [this] { QTimer::singleShot(0, this, [this] { refresh(); }); };
    placements_ = preferences_.modulePlacements.subscribe([later](const auto&) { later(); });
    if (page_.module == ModuleIdentity::cpu) {
        presentation_ = preferences_.cpuMenuBarPresentation.subscribe([later](const auto&) { later(); });
    } else {
        presentation_ = preferences_.gpuMenuBarPresentation.subscribe([later](const auto&) { later(); });
    }
    refresh();
}

void BarGraphSettingsPageView::refresh() {
    refreshing_ = true;
    const auto placement = preferences_.placement(page_.module);
    showToggle_->setChecked(placement != ModulePlacement::hidden);
    const int selected = page_.module == ModuleIdentity::cpu
                             ? static_cast<int>(BarGraphSettingsPage::selectedCPUPresentation(preferences_))
                             : static_cast<int>(BarGraphSettingsPage::selectedGPUPresentation(preferences_));
    picker_->setCurrentIndex(selected);
    picker_->setEnabled(BarGraphSettingsPage::isPresentationPickerEnabled(preferences_, page_.module));
    refreshing_ = false;
}

void BarGraphSettingsPageView::choose(int index) {
    if (index < 0 || index > 2) return;
    if (page_.module == ModuleIdentity::cpu) {
        actions_.setCPUMenuBarPresentation(allMenuBarPresentations<CPUMenuBarPresentation>()[static_cast<std::size_t>(index)]);
    } else {
        actions_.setGPUMenuBarPresentation(allMenuBarPresentations<GPUMenuBarPresentation>()[static_cast<std::size_t>(index)]);
    }
    refresh();
}

}  // namespace pelorix::views

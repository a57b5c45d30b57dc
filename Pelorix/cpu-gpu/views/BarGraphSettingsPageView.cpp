#include "Pelorix/cpu-gpu/views/BarGraphSettingsPageView.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "Pelorix/app/AppPreferences.h"
#include "Pelorix/modules/views/ModulePlacementRow.h"
#include "Pelorix/modules/views/ModuleStatusFonts.h"

namespace pelorix::views {

BarGraphSettingsPageView::BarGraphSettingsPageView(BarGraphSettingsPage page, AppPreferences& preferences,
                                                   ModuleLayoutActions actions, QWidget* parent)
    : QWidget(parent), page_(std::move(page)), preferences_(preferences), actions_(actions) {
    auto* layout = new QVBoxLayout(this);
    auto* section = new QGroupBox("Menu Bar", this);
    auto* form = new QFormLayout(section);
    // The framework's row shows, hides or moves the module itself; it carries the page's show
    // label as its accessible name so assistive tools still announce what it controls.
    placementRow_ = new ModulePlacementRow(page_.module, actions_, section);
    placementRow_->setAccessibleName(QString::fromStdString(page_.showToggleLabel));
    form->addRow(placementRow_);
    picker_ = new QComboBox(section);
    for (auto choice : allMenuBarPresentations<CPUMenuBarPresentation>()) {
        picker_->addItem(QString::fromUtf8(optionLabel(choice).data(), static_cast<int>(optionLabel(choice).size())));
    }
    form->addRow("Presentation", picker_);
    auto* footer = new QLabel(QString::fromStdString(page_.footer), section);
    footer->setWordWrap(true);
    footer->setFont(captionFont(footer->font()));
    footer->setForegroundRole(QPalette::PlaceholderText);
    form->addRow(footer);
    layout->addWidget(section);
    layout->addStretch(1);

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
    const int selected = page_.module == ModuleIdentity::cpu
                             ? static_cast<int>(BarGraphSettingsPage::selectedCPUPresentation(preferences_))
                             : static_cast<int>(BarGraphSettingsPage::selectedGPUPresentation(preferences_));
    picker_->setCurrentIndex(selected);
    picker_->setEnabled(BarGraphSettingsPage::isPresentationPickerEnabled(preferences_, page_.module));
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

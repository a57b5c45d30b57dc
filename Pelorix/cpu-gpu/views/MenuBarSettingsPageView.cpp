#include "Pelorix/cpu-gpu/views/MenuBarSettingsPageView.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "Pelorix/modules/views/ModulePlacementRow.h"
#include "Pelorix/preferences/AppPreferences.h"
#include "Pelorix/settings/views/SettingsSection.h"

namespace pelorix::views {

MenuBarSettingsPageView::MenuBarSettingsPageView(MenuBarSettingsPage page, AppPreferences& preferences,
                                                 ModuleLayoutActions actions, QWidget* parent)
    : QWidget(parent), page_(std::move(page)), preferences_(preferences), actions_(actions) {
    auto* layout = new QVBoxLayout(this);
    const auto section = makeSettingsSection(QStringLiteral("Menu Bar"), this);
    auto* form = new QFormLayout;
    section.rows->addLayout(form);
    // The row carries the page's show label as its accessible name, so assistive tools still
    // announce what it controls.
    placementRow_ = new ModulePlacementRow(page_.module, actions_, section.widget);
    placementRow_->setAccessibleName(QString::fromStdString(page_.showToggleLabel));
    form->addRow(placementRow_);
    if (page_.hasPresentationPicker()) {
        picker_ = new QComboBox(section.widget);
        for (const auto& option : page_.presentationOptions) picker_->addItem(QString::fromStdString(option));
        form->addRow("Presentation", picker_);
        connect(picker_, qOverload<int>(&QComboBox::activated), this, &MenuBarSettingsPageView::choose);
    }
    section.footer->addWidget(makeSettingsFooter(QString::fromStdString(page_.footer), section.widget));
    layout->addWidget(section.widget);
    layout->addStretch(1);

    // The published properties tell subscribers before they store the new value, so the page
    // reads them back once the change has settled.
    auto later = [this] { QTimer::singleShot(0, this, [this] { refresh(); }); };
    placements_ = preferences_.modulePlacements.subscribe([later](const auto&) { later(); });
    presentation_ = page_.observePresentation(preferences_, later);
    refresh();
}

void MenuBarSettingsPageView::refresh() {
    if (!picker_) return;
    picker_->setCurrentIndex(page_.selectedPresentation(preferences_));
    picker_->setEnabled(page_.isPresentationPickerEnabled(preferences_));
}

void MenuBarSettingsPageView::choose(int index) {
    page_.choosePresentation(actions_, index);
    refresh();
}

}  // namespace pelorix::views

#include "Pelorix/sensors/views/SensorsSettingsPageView.h"

#include <QComboBox>
#include <QDialog>
#include <QLocale>
#include <QFormLayout>
#include <QLabel>
#include <QStandardItemModel>
#include <QTimer>
#include <QVBoxLayout>

#include "Pelorix/fan-control/views/CustomCoolingSheetView.h"
#include "Pelorix/modules/views/ModulePlacementRow.h"
#include "Pelorix/preferences/AppPreferences.h"
#include "Pelorix/preferences/FeatureSettingActions.h"
#include "Pelorix/sensors/SensorsSettingsPicker.h"
#include "Pelorix/settings/views/SettingsSection.h"

namespace pelorix::views {

namespace {

// Items carry their tag; the hottest (no tag) and section headings are told apart by a role.
constexpr int tagRole = Qt::UserRole;
constexpr int hasTagRole = Qt::UserRole + 1;

// The window of the Custom cooling sheet. Escape and the window's close button dismiss it only
// while the sheet allows that: never while Custom is being applied.
class CustomCoolingDialog final : public QDialog {
public:
    CustomCoolingDialog(FanControlViewModel& fanControl, QWidget* parent) : QDialog(parent) {
        setWindowTitle(QStringLiteral("Custom Cooling"));
        setAccessibleName(QStringLiteral("Custom Cooling"));
        auto* layout = new QVBoxLayout(this);
        sheet_ = new CustomCoolingSheetView(fanControl, QLocale().name().toStdString(), this);
        layout->addWidget(sheet_);
    }

    void reject() override {
        if (sheet_->allowsInteractiveDismissal()) QDialog::reject();
    }

private:
    CustomCoolingSheetView* sheet_;
};

}  // namespace

SensorsSettingsPageView::SensorsSettingsPageView(AppPreferences& preferences, SensorsViewModeling& viewModel,
                                                 ModuleLayoutActions layout,
                                                 std::shared_ptr<FeatureSettingActions> actions, QWidget* parent)
    : QWidget(parent), preferences_(preferences), viewModel_(viewModel), actions_(std::move(actions)) {
    auto* column = new QVBoxLayout(this);
    const auto section = makeSettingsSection(QStringLiteral("Menu Bar"), this);
    auto* form = new QFormLayout;
    section.rows->addLayout(form);
    placementRow_ = new ModulePlacementRow(ModuleIdentity::sensors, layout, section.widget);
    placementRow_->setAccessibleName(QStringLiteral("Show Sensors"));
    form->addRow(placementRow_);
    picker_ = new QComboBox(section.widget);
    picker_->setAccessibleName(QStringLiteral("Menu Bar Sensor"));
    form->addRow(QStringLiteral("Menu Bar Sensor"), picker_);
    section.footer->addWidget(makeSettingsFooter(
        QStringLiteral("Choosing a sensor does not change cooling. Hiding Sensors stops Fan Control."),
        section.widget));
    column->addWidget(section.widget);
    column->addStretch(1);

    connect(picker_, qOverload<int>(&QComboBox::activated), this, &SensorsSettingsPageView::choose);
    // The preferences tell before they store; read them back once the change has landed.
    placements_ = preferences_.modulePlacements.subscribe([this](const auto&) { scheduleRefresh(); });
    selection_ = preferences_.selectedTemperatureSensorID.subscribe([this](const auto&) { scheduleRefresh(); });
    changes_ = viewModel_.subscribeChanges([this] { scheduleRefresh(); });
    refresh();
}

void SensorsSettingsPageView::scheduleRefresh() {
    if (refreshScheduled_) return;
    refreshScheduled_ = true;
    QTimer::singleShot(0, this, [this] { refresh(); });
}

void SensorsSettingsPageView::refresh() {
    refreshScheduled_ = false;
    presentCustomCoolingSheet();
    const auto selection = preferences_.selectedTemperatureSensorID.value();
    const auto items = SensorsSettingsPicker::items(selection, viewModel_.sensorMeasurements(), viewModel_.state());
    picker_->clear();
    auto* model = qobject_cast<QStandardItemModel*>(picker_->model());
    int selected = -1;
    std::optional<std::string> group;
    for (const auto& item : items) {
        if (item.group && item.group != group) {
            // A category's section of the menu: a line, then its title as a heading that cannot
            // be chosen. The sensors under it keep their plain names, which the closed box shows.
            picker_->insertSeparator(picker_->count());
            picker_->addItem(QString::fromStdString(*item.group));
            if (model) {
                QStandardItem* heading = model->item(picker_->count() - 1);
                heading->setEnabled(false);
                QFont bold = picker_->font();
                bold.setBold(true);
                heading->setFont(bold);
            }
        }
        group = item.group;
        picker_->addItem(QString::fromStdString(item.text));
        const int index = picker_->count() - 1;
        picker_->setItemData(index, QString::fromStdString(item.tag.value_or("")), tagRole);
        picker_->setItemData(index, item.tag.has_value(), hasTagRole);
        if (item.tag == selection && selected < 0) selected = index;
    }
    picker_->setCurrentIndex(selected);
    picker_->setEnabled(SensorsSettingsPicker::isEnabled(preferences_.placement(ModuleIdentity::sensors)));
}

void SensorsSettingsPageView::choose(int index) {
    if (index < 0 || !picker_->itemData(index, hasTagRole).isValid()) return;
    std::optional<std::string> tag;
    if (picker_->itemData(index, hasTagRole).toBool()) tag = picker_->itemData(index, tagRole).toString().toStdString();
    if (actions_) actions_->setSelectedTemperatureSensorID(tag);
    scheduleRefresh();
}

// The sheet follows the view model's editing flag; a sheet the user closes (when it lets them)
// cancels the edit.
void SensorsSettingsPageView::presentCustomCoolingSheet() {
    FanControlViewModel* fanControl = viewModel_.fanControl();
    const bool editing = fanControl && fanControl->isEditingCustomCooling();
    if (editing && !customSheet_) {
        customSheet_ = new CustomCoolingDialog(*fanControl, this);
        connect(customSheet_, &QDialog::finished, this, [this, fanControl] {
            customSheet_->deleteLater();
            customSheet_ = nullptr;
            fanControl->cancelCustomCooling();
        });
        customSheet_->open();
    } else if (!editing && customSheet_) {
        QDialog* sheet = std::exchange(customSheet_, nullptr);
        sheet->disconnect(this);
        // The view model ended the edit: closed as done, past the refusal meant for the user.
        sheet->done(QDialog::Accepted);
        sheet->deleteLater();
    }
}

}  // namespace pelorix::views

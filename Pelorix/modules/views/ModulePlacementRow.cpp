#include "Pelorix/modules/views/ModulePlacementRow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QTimer>
#include <QVBoxLayout>

#include "Pelorix/modules/ModulePlacementRowState.h"
#include "Pelorix/modules/views/ModuleStatusFonts.h"
#include "platform/views/CheckBoxActions.h"

namespace pelorix::views {

namespace {

QString qstring(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

}  // namespace

ModulePlacementRow::ModulePlacementRow(ModuleIdentity identity, ModuleLayoutActions actions, QWidget* parent)
    : QWidget(parent), identity_(identity), actions_(actions) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto* row = new QHBoxLayout;
    column->addLayout(row);
    if (identity_ == ModuleIdentity::date) {
        row->addWidget(new QLabel(qstring(showDateTitle), this), 0, Qt::AlignVCenter);
        row->addStretch(1);
        showSwitch_ = new QCheckBox(this);
        showSwitch_->setAccessibleName(qstring(showDateTitle));
        row->addWidget(showSwitch_, 0, Qt::AlignVCenter);
        platform::views::onUserToggled(*showSwitch_, this, [this](bool on) {
            actions_.setShown(on, identity_);
            // A refused change publishes nothing, yet the switch already moved.
            scheduleRefresh();
        });
    } else {
        auto* title = new QLabel(qstring(placementPickerTitle), this);
        picker_ = new QComboBox(this);
        picker_->setAccessibleName(qstring(placementPickerTitle));
        title->setBuddy(picker_);
        row->addWidget(title);
        row->addWidget(picker_, 1);
        for (const auto& option : modulePlacementRowState(identity_, actions_.appPreferences()).options) {
            picker_->addItem(qstring(option.label), int(option.placement));
        }
        // Only the user's own choice acts; refreshing the selection is silent.
        connect(picker_, &QComboBox::activated, this, [this](int index) {
            actions_.setPlacement(ModulePlacement(picker_->itemData(index).toInt()), identity_);
            // A refused change publishes nothing, yet the picker already shows the pick.
            scheduleRefresh();
        });
    }

    note_ = new QLabel(qstring(lastVisibleModuleNote), this);
    note_->setWordWrap(true);
    note_->setFont(captionFont(note_->font()));
    note_->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(note_);

    auto& preferences = actions_.appPreferences();
    placementsObservation_ = preferences.modulePlacements.subscribe([this](const auto&) { scheduleRefresh(); });
    availabilityObservation_ =
        preferences.unavailableModuleIdentities.subscribe([this](const auto&) { scheduleRefresh(); });
    refresh();
}

void ModulePlacementRow::scheduleRefresh() {
    if (refreshScheduled_) return;
    refreshScheduled_ = true;
    QTimer::singleShot(0, this, [this] { refresh(); });
}

void ModulePlacementRow::refresh() {
    refreshScheduled_ = false;
    const auto state = modulePlacementRowState(identity_, actions_.appPreferences());
    if (picker_) {
        const QSignalBlocker blocker(picker_);
        auto* model = qobject_cast<QStandardItemModel*>(picker_->model());
        for (int index = 0; index < int(state.options.size()); ++index) {
            const auto& option = state.options[std::size_t(index)];
            if (model) model->item(index)->setEnabled(option.isEnabled);
            if (option.placement == state.current) picker_->setCurrentIndex(index);
        }
    }
    if (showSwitch_) {
        platform::views::setCheckedQuietly(*showSwitch_, state.isSwitchOn);
        showSwitch_->setEnabled(state.isSwitchEnabled);
    }
    note_->setVisible(state.note.has_value());
}

}  // namespace pelorix::views

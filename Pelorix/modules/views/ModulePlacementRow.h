#pragma once

#include <QWidget>

#include "Pelorix/modules/ModuleLayoutActions.h"
#include "platform/Subscription.h"

class QCheckBox;
class QComboBox;
class QLabel;

namespace pelorix::views {

// The settings row that places one module: a "Placement" picker for a monitor, a "Show Date"
// switch for the date module, and a note while the module is the last one in the menu bar. It
// follows every change the preferences publish, from here or from anywhere else.
class ModulePlacementRow final : public QWidget {
public:
    ModulePlacementRow(ModuleIdentity identity, ModuleLayoutActions actions, QWidget* parent = nullptr);

    QComboBox* picker() const { return picker_; }
    QCheckBox* showSwitch() const { return showSwitch_; }
    QLabel* note() const { return note_; }

private:
    // The preferences tell before they take a value: refresh once the change has landed.
    void scheduleRefresh();
    void refresh();

    ModuleIdentity identity_;
    ModuleLayoutActions actions_;
    QComboBox* picker_ = nullptr;
    QCheckBox* showSwitch_ = nullptr;
    QLabel* note_ = nullptr;
    bool refreshScheduled_ = false;
    platform::Subscription placementsObservation_;
    platform::Subscription availabilityObservation_;
};

}  // namespace pelorix::views

#pragma once

#include <QWidget>
#include <memory>

#include "Pelorix/modules/ModuleLayoutActions.h"
#include "Pelorix/sensors/SensorsViewModeling.h"
#include "platform/Subscription.h"

class QComboBox;
class QDialog;

namespace pelorix {
class FeatureSettingActions;
}

namespace pelorix::views {

class ModulePlacementRow;

// The sensors module's settings page: the "Menu Bar" section with the placement row and the
// "Menu Bar Sensor" picker, which offers the hottest, CPU and GPU temperatures, the selectable
// catalog temperatures and the raw sensors by category, and keeps showing a stored choice the
// readings no longer offer. The picker is disabled while the module is hidden.
class SensorsSettingsPageView final : public QWidget {
    Q_OBJECT
public:
    SensorsSettingsPageView(AppPreferences& preferences, SensorsViewModeling& viewModel, ModuleLayoutActions layout,
                            std::shared_ptr<FeatureSettingActions> actions, QWidget* parent = nullptr);

    QComboBox* picker() const { return picker_; }
    // The Custom cooling sheet while the view model edits Custom cooling, else null.
    QDialog* customCoolingSheet() const { return customSheet_; }
    ModulePlacementRow* placementRow() const { return placementRow_; }

private:
    void scheduleRefresh();
    void refresh();
    void choose(int index);
    void presentCustomCoolingSheet();

    AppPreferences& preferences_;
    SensorsViewModeling& viewModel_;
    std::shared_ptr<FeatureSettingActions> actions_;
    ModulePlacementRow* placementRow_ = nullptr;
    QComboBox* picker_ = nullptr;
    QDialog* customSheet_ = nullptr;
    bool refreshScheduled_ = false;
    platform::Subscription placements_;
    platform::Subscription selection_;
    platform::Subscription changes_;
};

}  // namespace pelorix::views

#pragma once

#include <QWidget>
#include <memory>
#include <string>

#include "Pelorix/modules/ModuleLayoutActions.h"
#include "Pelorix/preferences/FeatureSettingActions.h"
#include "platform/Subscription.h"

class QCheckBox;
class QComboBox;

namespace pelorix::views {

class ModulePlacementRow;

// The network module's settings page: placement and presentation, the history window, and the
// Wi-Fi details and public network status switches. Every change goes through the actions; the
// page follows the preferences, so changes made elsewhere show at once.
class NetworkModuleSettingsPageView final : public QWidget {
    Q_OBJECT
public:
    NetworkModuleSettingsPageView(AppPreferences& preferences, ProductTelemetry& telemetry,
                                  std::string echoServiceAddress, QWidget* parent = nullptr);

    ModulePlacementRow* placementRow() const { return placementRow_; }
    QComboBox* presentationPicker() const { return presentation_; }
    QComboBox* windowPicker() const { return window_; }
    QCheckBox* wifiToggle() const { return wifi_; }
    QCheckBox* publicStatusToggle() const { return publicStatus_; }

private:
    void refresh();

    AppPreferences& preferences_;
    ModuleLayoutActions layoutActions_;
    std::unique_ptr<FeatureSettingActions> featureActions_;
    ModulePlacementRow* placementRow_ = nullptr;
    QComboBox* presentation_ = nullptr;
    QComboBox* window_ = nullptr;
    QCheckBox* wifi_ = nullptr;
    QCheckBox* publicStatus_ = nullptr;
    platform::Subscription subscriptions_[5];
};

}  // namespace pelorix::views

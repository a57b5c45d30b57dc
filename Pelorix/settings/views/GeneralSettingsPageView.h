#pragma once

#include <QWidget>
#include <memory>
#include <optional>
#include <string>

#include "Pelorix/modules/ModuleLayoutActions.h"
#include "Pelorix/preferences/FeatureSettingActions.h"
#include "Pelorix/settings/ConsentSettingsModel.h"
#include "platform/Subscription.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace pelorix {
class SoftwareUpdating;
class UrlOpener;
}  // namespace pelorix

namespace pelorix::views {

// The General page: launch at login, The Ambrel as a whole, software updates (when the build
// has an updater) and the two privacy choices (when the build has telemetry). Everything it
// shows is read from the preferences, the updater and the two consent models; every change
// goes through the feature-setting and module-layout actions or the models.
class GeneralSettingsPageView final : public QWidget {
    Q_OBJECT

public:
    struct Sources {
        // Opens the privacy documents in the browser.
        std::shared_ptr<UrlOpener> urlOpener;
        // The build's telemetry region ("eu" or "us"), which the storage sentence names.
        std::optional<std::string> telemetryRegion;
    };

    GeneralSettingsPageView(AppPreferences& appPreferences, SoftwareUpdating* softwareUpdater,
                            ProductTelemetry& productTelemetry, Sources sources, QWidget* parent = nullptr);

    QCheckBox* launchAtLoginSwitch() const { return launchAtLogin_; }
    QLabel* startupFooter() const { return startupFooter_; }
    QLabel* ambrelSummary() const { return ambrelSummary_; }
    QPushButton* separateAllButton() const { return separateAll_; }
    QPushButton* mergeAllButton() const { return mergeAll_; }
    // None without an updater.
    QPushButton* checkNowButton() const { return checkNow_; }
    QCheckBox* betaSwitch() const { return beta_; }
    QLabel* updatesFooter() const { return updatesFooter_; }
    // None while the model is unavailable.
    QCheckBox* usageAnalyticsSwitch() const { return usageAnalyticsSwitch_; }
    QCheckBox* crashReportsSwitch() const { return crashReportsSwitch_; }
    QWidget* privacySection() const { return privacySection_; }
    void openPayloadCatalog();
    void openPrivacyPolicy();

protected:
    // The login item may have been changed outside the program: read it each time the page shows.
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeStartupSection();
    QWidget* makeAmbrelSection();
    QWidget* makeUpdatesSection();
    QWidget* makePrivacySection();
    QCheckBox* makePrivacyRow(QVBoxLayout* rows, QWidget* group, const QString& title, const QString& description,
                              ConsentSettingsModel& model);
    void scheduleRefresh();
    void refresh();

    AppPreferences& appPreferences_;
    SoftwareUpdating* softwareUpdater_;
    ModuleLayoutActions moduleLayoutActions_;
    FeatureSettingActions featureSettingActions_;
    UsageAnalyticsSettingsModel usageAnalytics_;
    CrashReportingSettingsModel crashReporting_;
    Sources sources_;

    QCheckBox* launchAtLogin_ = nullptr;
    QLabel* startupFooter_ = nullptr;
    QLabel* ambrelSummary_ = nullptr;
    QPushButton* separateAll_ = nullptr;
    QPushButton* mergeAll_ = nullptr;
    QPushButton* checkNow_ = nullptr;
    QCheckBox* beta_ = nullptr;
    QLabel* updatesFooter_ = nullptr;
    QWidget* privacySection_ = nullptr;
    QCheckBox* usageAnalyticsSwitch_ = nullptr;
    QCheckBox* crashReportsSwitch_ = nullptr;
    bool refreshScheduled_ = false;
    std::vector<platform::Subscription> observations_;
};

}  // namespace pelorix::views

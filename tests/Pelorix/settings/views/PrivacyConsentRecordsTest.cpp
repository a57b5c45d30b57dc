// Before any Qt header: the test doubles use names that Qt's keyword macros would replace.
#include "tests/Pelorix/app/AppTestSupport.h"
#include "tests/Pelorix/telemetry/TelemetryTestSupport.h"
#include "Pelorix/telemetry/DefaultProductTelemetry.h"
#include "Pelorix/telemetry/TelemetryRecords.h"
#include "platform/ManualMainQueue.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include <QCheckBox>
#include <gtest/gtest.h>
#include "Pelorix/settings/views/GeneralSettingsPageView.h"
#include "tests/Pelorix/settings/views/SettingsViewsTestSupport.h"
#include "tests/support/QtTestApplication.h"

namespace pelorix {
namespace {

// The General page over the telemetry of a configured build: the switches read and write the
// consent records the telemetry keeps.
class PrivacyConsentRecords : public ::testing::Test {
protected:
    std::unique_ptr<DefaultProductTelemetry> makeTelemetry() {
        return std::make_unique<DefaultProductTelemetry>(DefaultProductTelemetry::Dependencies{
            .configuration = testing::testAnalyticsMetadata(),
            .userDefaults = defaults,
            .transport = std::make_shared<testing::ScriptedTransport>(),
            .crashReporting = std::make_unique<DefaultCrashReportingController>(
                testing::testCrashMetadata(), defaults, std::make_shared<testing::RecordingCrashClient>()),
            .lifecycleScheduler = std::make_unique<testing::RecordingScheduler>(),
            .retryClock = std::make_shared<testing::RecordingRetryClock>(),
            .mainQueue = queue,
            .notificationCenter = &notifications,
        });
    }

    testing::PreferencesFixture fixture;
    platform::ManualMainQueue queue;
    platform::NotificationCenter notifications;
    std::shared_ptr<platform::InMemoryUserDefaults> defaults = std::make_shared<platform::InMemoryUserDefaults>();
};

TEST_F(PrivacyConsentRecords, SwitchesWriteTheRecordsAndReadThemBack) {
    auto telemetry = makeTelemetry();
    views::GeneralSettingsPageView page(fixture.preferences(), nullptr, *telemetry,
                                        views::GeneralSettingsPageView::Sources{});
    testing::settle();
    ASSERT_NE(page.privacySection(), nullptr);
    ASSERT_TRUE(page.usageAnalyticsSwitch()->isChecked());
    ASSERT_TRUE(page.crashReportsSwitch()->isChecked());

    page.usageAnalyticsSwitch()->click();
    page.crashReportsSwitch()->click();
    testing::settle();
    EXPECT_EQ(defaults->dataValue(telemetryKeys::usageAnalyticsConsent), R"({"isEnabled":false,"version":2})");
    EXPECT_EQ(defaults->dataValue(telemetryKeys::crashReportingConsent), R"({"isEnabled":false,"version":1})");
    EXPECT_FALSE(page.usageAnalyticsSwitch()->isChecked());
    EXPECT_FALSE(page.crashReportsSwitch()->isChecked());

    // The next run reads the stored choices.
    auto nextRun = makeTelemetry();
    views::GeneralSettingsPageView nextPage(fixture.preferences(), nullptr, *nextRun,
                                            views::GeneralSettingsPageView::Sources{});
    testing::settle();
    EXPECT_FALSE(nextPage.usageAnalyticsSwitch()->isChecked());
    EXPECT_FALSE(nextPage.crashReportsSwitch()->isChecked());
}

}  // namespace
}  // namespace pelorix

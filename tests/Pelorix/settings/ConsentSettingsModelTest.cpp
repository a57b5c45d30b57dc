/*
 * Checks that the two consent switches mirror what the telemetry object holds rather than what was
 * last asked of them, and pins the wording of the settings texts. A model's setEnabled goes to the
 * telemetry, which stores the flag and then posts a notification on its own centre; the models
 * read their value again from there. The telemetry is declared before the models in each test, so
 * it is destroyed after them.
 */
#include "Pelorix/settings/ConsentSettingsModel.h"

#include <gtest/gtest.h>

#include "Pelorix/settings/GeneralSettingsTexts.h"
#include "tests/Pelorix/settings/SettingsTestSupport.h"

namespace pelorix {
namespace {

TEST(ConsentSettingsModels, EitherChoiceRefreshesBothSwitches) {
    testing::ConsentTelemetry telemetry;
    UsageAnalyticsSettingsModel analytics(telemetry);
    CrashReportingSettingsModel crash(telemetry);
    ASSERT_TRUE(analytics.isEnabled.value());
    ASSERT_TRUE(crash.isEnabled.value());

    int analyticsDeliveries = 0;
    // The counter starts before the subscription, and a single accepted change posts one
    // notification, so the expected two is the value delivered on subscribing plus one re-read,
    // even though that re-read yields true again.
    auto observation = analytics.isEnabled.subscribe([&](const bool&) { ++analyticsDeliveries; });
    crash.setEnabled(false);
    EXPECT_FALSE(crash.isEnabled.value());
    EXPECT_FALSE(telemetry.crashEnabled);
    EXPECT_EQ(analyticsDeliveries, 2) << "the analytics model re-read its consent on the notification";
    EXPECT_TRUE(analytics.isEnabled.value()) << "and kept its value";

    // A change made elsewhere reaches both.
    telemetry.setUsageAnalyticsEnabled(false);
    EXPECT_FALSE(analytics.isEnabled.value());
}

TEST(ConsentSettingsModels, TheSwitchShowsWhatTheTelemetryTook) {
    testing::ConsentTelemetry telemetry;
    // With this set, change() returns before it writes the flag or posts, so no notification
    // arrives to correct the model. A model that stored the requested false by itself would fail
    // here.
    telemetry.refusesChanges = true;
    UsageAnalyticsSettingsModel analytics(telemetry);
    analytics.setEnabled(false);
    EXPECT_TRUE(analytics.isEnabled.value());
    EXPECT_TRUE(telemetry.signals.empty()) << "the privacy switches report no usage";
}

TEST(ConsentSettingsModels, UnavailableTelemetryGivesUnavailableSwitchesThatStayOff) {
    UnavailableProductTelemetry telemetry;
    UsageAnalyticsSettingsModel analytics(telemetry);
    CrashReportingSettingsModel crash(telemetry);
    EXPECT_FALSE(analytics.isAvailable());
    EXPECT_FALSE(crash.isAvailable());
    // Asking for true must not stick when the service is unavailable.
    crash.setEnabled(true);
    EXPECT_FALSE(crash.isEnabled.value());
}

TEST(GeneralSettingsTexts, FootersFollowWhatTheBuildOffers) {
    EXPECT_EQ(GeneralSettingsTexts::updatesFooter(false),
              "Pelorix checks for updates over the internet. This is the only network request it makes on its own.");
    EXPECT_NE(GeneralSettingsTexts::updatesFooter(true).find("Product Telemetry"), std::string_view::npos);

    // The name is passed in lower case and appears as "The crash-reporting service" at the start
    // of its sentence, so the first letter is raised. The region code "us" becomes "United
    // States".
    const auto us = GeneralSettingsTexts::privacyDisclosure("the crash-reporting service", "us");
    EXPECT_EQ(us,
              "Both providers receive ordinary HTTPS connection metadata. Telemetry uses United States storage. The "
              "crash-reporting service retains crash events for 30 days. Mixpanel may retain raw analytics events for "
              "up to two years. The Privacy Policy explains historical deletion limits.");
    EXPECT_NE(GeneralSettingsTexts::privacyDisclosure("x", "eu").find("Telemetry uses European Union storage."),
              std::string::npos)
        << "a build that stores in the EU says so";
    EXPECT_EQ(GeneralSettingsTexts::crashReportsDescription("Acme"),
              "Sends crash stacks and limited system compatibility details to Acme. No analytics identity or app "
              "content.");
}

}  // namespace
}  // namespace pelorix

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "LoopbackHttpServer.h"
#include "Pelorix/telemetry/DefaultProductTelemetry.h"
#include "Pelorix/telemetry/ProductTelemetryComposition.h"
#include "TelemetryTestSupport.h"
#include "platform/BundleInfo.h"
#include "platform/ManualMainQueue.h"
#include "platform/NotificationCenter.h"
#include "platform/SleepNotifier.h"
#include "platform/UserDefaults.h"
#include "platform/WorkerThreads.h"

namespace pelorix {
namespace {

// Everything a run does with its telemetry, from launch to quit.
void useLikeARun(ProductTelemetry& telemetry, platform::ManualMainQueue& queue, platform::WorkerThreads& workers) {
    telemetry.start();
    telemetry.recordEngagement(EngagementEntryPoint::date);
    for (int i = 0; i < 60; ++i)
        telemetry.record(ProductUsageSignal::ambrelLayoutActionUsed(AmbrelLayoutUsageAction::mergeAll));
    telemetry.setUsageAnalyticsEnabled(true);
    telemetry.setCrashReportingEnabled(true);
    telemetry.stop();
    for (int i = 0; i < 200; ++i) {
        queue.runUntilIdle();
        workers.waitUntilIdle();
    }
}

class ProductTelemetryCompositionTest : public ::testing::Test {
protected:
    testing::LoopbackHttpServer server{[](const auto&, std::size_t) {
        return testing::LoopbackHttpServer::Answer{200, "1"};
    }};
    platform::ManualMainQueue queue;
    platform::WorkerThreads workers;
    platform::FakeSleepNotifier sleep;
    platform::NotificationCenter notifications;
    std::shared_ptr<platform::InMemoryUserDefaults> defaults = std::make_shared<platform::InMemoryUserDefaults>();
    std::shared_ptr<testing::RecordingCrashClient> crashClient = std::make_shared<testing::RecordingCrashClient>();

    TelemetryServiceEndpoints endpoints() const {
        auto endpoints = testing::testEndpoints();
        endpoints.usAnalyticsOrigin = server.origin();
        return endpoints;
    }
    TelemetryBundleTexts texts() const {
        auto texts = testing::validTelemetryTexts();
        texts["PelorixMixpanelAPIOrigin"] = server.origin();
        return texts;
    }
    std::shared_ptr<ProductTelemetry> make(const TelemetryBundleTexts& bundle) {
        return makeProductTelemetry(validatedTelemetryConfiguration(bundle, endpoints()), defaults, crashClient,
                                    {queue, workers, sleep, &notifications, nullptr});
    }
};

TEST_F(ProductTelemetryCompositionTest, BuildWithoutTelemetrySettingsMakesNoConnection) {
    auto incomplete = texts();
    incomplete.erase("PelorixCrashReportingAvailability");
    const auto telemetry = make(incomplete);
    EXPECT_NE(dynamic_cast<UnavailableProductTelemetry*>(telemetry.get()), nullptr);
    useLikeARun(*telemetry, queue, workers);
    EXPECT_EQ(server.connectionCount(), 0u);
    EXPECT_TRUE(crashClient->calls.empty());
    EXPECT_TRUE(defaults->storedValues().empty());

    // This program's own build settings, as this test binary was configured.
    const auto& bundle = platform::BuiltInBundleInfo::main();
    if (!bundle.value("PelorixProductTelemetryAvailability")) {
        EXPECT_FALSE(ProductTelemetryBuildConfiguration::fromBundle(bundle, false).isAvailable());
    }
}

TEST_F(ProductTelemetryCompositionTest, ConfiguredBuildSendsToItsOriginOnly) {
    const auto telemetry = make(texts());
    ASSERT_NE(dynamic_cast<DefaultProductTelemetry*>(telemetry.get()), nullptr);
    EXPECT_EQ(telemetry->preferenceNotificationCenter(), &notifications);
    useLikeARun(*telemetry, queue, workers);
    // The 50th queued event started a batch of 50; the stop found it on the wire, and a
    // stopping pipeline starts no further batch.
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/track?ip=0");
    EXPECT_EQ(nlohmann::json::parse(requests[0].body).size(), 50u);
    EXPECT_EQ(crashClient->calls, (std::vector<std::string>{"start", "close"}));
}

}  // namespace
}  // namespace pelorix

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Pelorix/telemetry/DefaultProductTelemetry.h"
#include "Pelorix/telemetry/TelemetryRecords.h"
#include "TelemetryTestSupport.h"
#include "platform/ManualMainQueue.h"
#include "platform/TaskHandle.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

namespace pelorix {
namespace {

using namespace std::chrono;
using testing::RecordingCrashClient;
using testing::RecordingRetryClock;
using testing::RecordingScheduler;
using testing::ScriptedTransport;

const sys_seconds morning = sys_days{2026y / December / 16} + hours(9);

struct Harness {
    platform::ManualMainQueue queue;
    platform::NotificationCenter notifications;
    std::shared_ptr<platform::InMemoryUserDefaults> defaults = std::make_shared<platform::InMemoryUserDefaults>();
    std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>();
    std::shared_ptr<RecordingCrashClient> crashClient = std::make_shared<RecordingCrashClient>();
    RecordingScheduler* scheduler = nullptr;
    sys_seconds now = morning;
    int identifiers = 0;
    int notificationCount = 0;
    platform::Subscription observation;
    std::unique_ptr<DefaultProductTelemetry> telemetry;

    explicit Harness(bool configured = true) { make(configured); }

    void make(bool configured = true) {
        auto ownedScheduler = std::make_unique<RecordingScheduler>();
        scheduler = ownedScheduler.get();
        std::optional<CrashReportingBuildMetadata> crash;
        if (configured) crash = testing::testCrashMetadata();
        telemetry.reset();
        telemetry = std::make_unique<DefaultProductTelemetry>(DefaultProductTelemetry::Dependencies{
            .configuration = configured ? std::optional(testing::testAnalyticsMetadata()) : std::nullopt,
            .userDefaults = defaults,
            .transport = transport,
            .crashReporting = std::make_unique<DefaultCrashReportingController>(crash, defaults, crashClient),
            .lifecycleScheduler = std::move(ownedScheduler),
            .retryClock = std::make_shared<RecordingRetryClock>(),
            .retryJitter = [] { return 1.0; },
            .now = [this] { return system_clock::time_point(now); },
            .makeRandomIdentifier =
                [this] {
                    platform::Uuid id;
                    id.bytes[15] = static_cast<std::uint8_t>(++identifiers);
                    return id;
                },
            .mainQueue = queue,
            .notificationCenter = &notifications,
        });
        observation = notifications.observe(std::string(productTelemetryPreferenceDidChangeNotification),
                                            [this](const platform::Notification&) { ++notificationCount; });
    }

    std::vector<std::string> queuedNames() const {
        std::vector<std::string> names;
        for (const auto& entry : telemetry->deliveryPipeline().queuedSignals().entries()) {
            names.emplace_back(rawValue(entry.element.name));
        }
        return names;
    }
    std::vector<platform::Uuid> queuedPseudonyms() const {
        std::vector<platform::Uuid> ids;
        for (const auto& entry : telemetry->deliveryPipeline().queuedSignals().entries()) {
            ids.push_back(entry.element.properties.distinctID);
        }
        return ids;
    }
};

const ProductUsageSignal anySignal = ProductUsageSignal::ambrelLayoutActionUsed(AmbrelLayoutUsageAction::mergeAll);

TEST(DefaultProductTelemetryTest, FirstStartWithNoRecordsCountsTheDayOnce) {
    Harness h;
    EXPECT_TRUE(h.telemetry->isUsageAnalyticsEnabled());
    EXPECT_TRUE(h.telemetry->isCrashReportingEnabled());
    h.telemetry->start();
    h.telemetry->start();
    EXPECT_EQ(h.scheduler->starts, 1);
    EXPECT_EQ(h.crashClient->calls, std::vector<std::string>{"start"});
    EXPECT_EQ(h.queuedNames(), std::vector<std::string>{"app_daily_active"});
    const auto state = readDailyState(*h.defaults);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->reportingDay, reportingDay(h.now));
    EXPECT_EQ(readReportingDay(*h.defaults, telemetryKeys::lastQueuedDailyActiveReportingDay), reportingDay(h.now));

    // A second launch the same UTC day keeps the pseudonym and counts nothing again.
    h.make();
    h.telemetry->start();
    EXPECT_TRUE(h.queuedNames().empty());
    EXPECT_EQ(readDailyState(*h.defaults), state);
}

TEST(DefaultProductTelemetryTest, EachUTCDayHasItsOwnPseudonym) {
    Harness h;
    h.telemetry->start();
    h.telemetry->record(anySignal);
    // 23:59 local time in a zone far from UTC changes nothing; only UTC midnight does.
    h.now = sys_days{2026y / December / 16} + hours(23) + minutes(59) + seconds(59);
    h.telemetry->record(anySignal);
    h.now += seconds(1);
    h.telemetry->record(anySignal);
    EXPECT_EQ(h.queuedNames(),
              (std::vector<std::string>{"app_daily_active", "ambrel_layout_action_used", "ambrel_layout_action_used",
                                        "app_daily_active", "ambrel_layout_action_used"}));
    const auto ids = h.queuedPseudonyms();
    EXPECT_EQ(ids[0], ids[1]);
    EXPECT_EQ(ids[1], ids[2]);
    EXPECT_NE(ids[2], ids[3]);
    EXPECT_EQ(ids[3], ids[4]);
}

TEST(DefaultProductTelemetryTest, EngagementsCountOncePerDayWithTheFirstEntryPoint) {
    Harness h;
    h.telemetry->start();
    h.telemetry->recordEngagement(EngagementEntryPoint::contextMenu);
    h.telemetry->recordEngagement(EngagementEntryPoint::date);
    EXPECT_EQ(h.queuedNames(), (std::vector<std::string>{"app_daily_active", "engaged_daily_active"}));
    const auto& engaged = h.telemetry->deliveryPipeline().queuedSignals().entries()[1].element;
    EXPECT_EQ(std::get<EngagementEntryPoint>(engaged.properties.usageSignal), EngagementEntryPoint::contextMenu);

    // The next day, a signal after an engagement of this run makes sure of that day's count too.
    h.now += hours(24);
    h.telemetry->record(anySignal);
    EXPECT_EQ(h.queuedNames(), (std::vector<std::string>{"app_daily_active", "engaged_daily_active", "app_daily_active",
                                                         "engaged_daily_active", "ambrel_layout_action_used"}));
}

TEST(DefaultProductTelemetryTest, SwitchingAnalyticsOffAndOnTheSameDay) {
    Harness h;
    h.telemetry->start();
    h.telemetry->recordEngagement(EngagementEntryPoint::date);
    const auto firstPseudonym = readDailyState(*h.defaults)->dailyPseudonym;

    h.telemetry->setUsageAnalyticsEnabled(false);
    EXPECT_FALSE(h.telemetry->isUsageAnalyticsEnabled());
    EXPECT_TRUE(h.queuedNames().empty());
    EXPECT_EQ(h.scheduler->action, nullptr);
    EXPECT_FALSE(h.defaults->contains(telemetryKeys::usageAnalyticsDailyState));
    EXPECT_TRUE(h.defaults->contains(telemetryKeys::lastQueuedDailyActiveReportingDay));
    EXPECT_TRUE(h.defaults->contains(telemetryKeys::lastQueuedEngagedDailyActiveReportingDay));
    EXPECT_EQ(h.notificationCount, 1);
    EXPECT_FALSE(usageAnalyticsConsent(*h.defaults));

    // Off: nothing is queued or remembered.
    h.telemetry->record(anySignal);
    h.telemetry->recordEngagement(EngagementEntryPoint::contextMenu);
    EXPECT_TRUE(h.queuedNames().empty());

    h.telemetry->setUsageAnalyticsEnabled(true);
    EXPECT_EQ(h.notificationCount, 2);
    EXPECT_NE(h.scheduler->action, nullptr);
    h.telemetry->recordEngagement(EngagementEntryPoint::date);
    h.telemetry->record(anySignal);
    EXPECT_EQ(h.queuedNames(), std::vector<std::string>{"ambrel_layout_action_used"});
    EXPECT_NE(h.queuedPseudonyms()[0], firstPseudonym);
}

TEST(DefaultProductTelemetryTest, AnalyticsOffAtLaunchRemovesTheDailyState) {
    Harness h;
    h.telemetry->start();
    storeUsageAnalyticsConsent(*h.defaults, false);
    h.make();
    EXPECT_FALSE(h.telemetry->isUsageAnalyticsEnabled());
    EXPECT_FALSE(h.defaults->contains(telemetryKeys::usageAnalyticsDailyState));
    h.telemetry->start();
    EXPECT_EQ(h.scheduler->starts, 0);
    EXPECT_TRUE(h.queuedNames().empty());
}

TEST(DefaultProductTelemetryTest, WithoutConfigurationOnlyCrashChoicesAnnounceThemselves) {
    Harness h(false);
    h.telemetry->setUsageAnalyticsEnabled(false);
    EXPECT_FALSE(h.defaults->contains(telemetryKeys::usageAnalyticsConsent));
    EXPECT_EQ(h.notificationCount, 0);
    h.telemetry->setCrashReportingEnabled(false);
    EXPECT_FALSE(h.defaults->contains(telemetryKeys::crashReportingConsent));
    EXPECT_EQ(h.notificationCount, 1);
}

TEST(DefaultProductTelemetryTest, StopSendsOnceAndStartAfterStopDoesNothing) {
    Harness h;
    h.transport->script = [](std::size_t) { return ScriptedTransport::Reply{503, ""}; };
    h.telemetry->start();
    h.telemetry->stop();
    h.queue.advance(seconds(30));
    EXPECT_EQ(h.transport->requests.size(), 1u);  // no retry while stopping
    EXPECT_EQ(h.scheduler->stops, 1);
    EXPECT_EQ(h.crashClient->calls, (std::vector<std::string>{"start", "close"}));
    h.telemetry->start();
    EXPECT_EQ(h.crashClient->calls.size(), 2u);
    EXPECT_EQ(h.scheduler->starts, 1);
}

// The quit path spawns this right after stop() and ends the process once it is done.
struct Quit {
    platform::TaskHandle wait;
    explicit Quit(Harness& h) {
        h.telemetry->stop();
        wait = platform::spawn(h.queue, h.telemetry->finishStopping());
    }
};

TEST(DefaultProductTelemetryTest, QuitWaitsForTheLastAttemptAtMostTwoSeconds) {
    {
        Harness h;
        h.transport->answerAfter = milliseconds(1500);
        h.telemetry->start();
        const Quit quit(h);
        h.queue.advance(milliseconds(1400));
        EXPECT_FALSE(quit.wait.isDone());
        h.queue.advance(milliseconds(100));
        EXPECT_TRUE(quit.wait.isDone());
        ASSERT_EQ(h.transport->requests.size(), 1u);
        EXPECT_EQ(nlohmann::json::parse(h.transport->requests[0].body)[0]["event"], "app_daily_active");
        EXPECT_FALSE(h.telemetry->deliveryPipeline().isDelivering());
    }
    {
        // A service that never answers in time holds the quit two seconds, then its transfer is
        // given up.
        Harness h;
        h.transport->answerAfter = seconds(15);
        h.telemetry->start();
        const Quit quit(h);
        h.queue.advance(milliseconds(1999));
        EXPECT_FALSE(quit.wait.isDone());
        h.queue.advance(milliseconds(1));
        EXPECT_TRUE(quit.wait.isDone());
        EXPECT_TRUE(h.telemetry->deliveryPipeline().delivery().isCancelled());
    }
    {
        // Nothing queued: nothing to wait for.
        Harness h;
        h.telemetry->setUsageAnalyticsEnabled(false);
        h.telemetry->start();
        const Quit quit(h);
        h.queue.runPending();
        EXPECT_TRUE(quit.wait.isDone());
        EXPECT_TRUE(h.transport->requests.empty());
    }
}

TEST(DefaultProductTelemetryTest, ReconcileActionQueuesTheNewDayAndSends) {
    Harness h;
    h.telemetry->start();
    h.now += hours(24);
    h.scheduler->action();
    h.queue.runUntilIdle();
    ASSERT_EQ(h.transport->requests.size(), 1u);
    const auto body = nlohmann::json::parse(h.transport->requests[0].body);
    ASSERT_EQ(body.size(), 2u);
    EXPECT_EQ(body[1]["event"], "app_daily_active");
    EXPECT_NE(body[0]["properties"]["distinct_id"], body[1]["properties"]["distinct_id"]);
    EXPECT_TRUE(h.queuedNames().empty());
    // The action holds the telemetry weakly: once it is gone the action does nothing.
    auto action = h.scheduler->action;
    h.telemetry.reset();
    action();
}

}  // namespace
}  // namespace pelorix

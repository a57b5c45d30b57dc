#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "Pelorix/telemetry/CrashReportingController.h"
#include "Pelorix/telemetry/MixpanelTrackUsageSignal.h"
#include "Pelorix/telemetry/UsageAnalyticsLifecycleScheduler.h"
#include "Pelorix/telemetry/UsageSignalDeliveryPipeline.h"
#include "Pelorix/vocabulary/ProductTelemetry.h"

namespace pelorix::platform {
class MainQueue;
class NotificationCenter;
class UserDefaults;
}  // namespace pelorix::platform

namespace pelorix {

// The telemetry of a build configured for it: stores the two consent choices, counts the daily
// activity under a fresh pseudonym each UTC day, queues usage signals and sends them in
// batches while analytics is on, and runs crash reporting through its controller. Main thread
// only; nothing here reports an error.
class DefaultProductTelemetry final : public ProductTelemetry {
public:
    struct Dependencies {
        std::optional<UsageAnalyticsBuildMetadata> configuration;
        std::shared_ptr<platform::UserDefaults> userDefaults;
        std::shared_ptr<UsageSignalTransporting> transport;
        std::unique_ptr<CrashReportingControlling> crashReporting;
        std::unique_ptr<UsageAnalyticsLifecycleScheduling> lifecycleScheduler;
        std::shared_ptr<UsageSignalRetryClock> retryClock;
        std::function<double()> retryJitter = defaultRetryJitter;
        std::function<std::chrono::system_clock::time_point()> now = [] { return std::chrono::system_clock::now(); };
        std::function<platform::Uuid()> makeRandomIdentifier = [] { return platform::Uuid::random(); };
        platform::MainQueue& mainQueue;
        // Where consent changes are announced; none announces nothing.
        platform::NotificationCenter* notificationCenter = nullptr;
    };

    explicit DefaultProductTelemetry(Dependencies dependencies);
    ~DefaultProductTelemetry() override;

    bool isUsageAnalyticsAvailable() const override { return configuration_.has_value(); }
    bool isUsageAnalyticsEnabled() const override { return isUsageAnalyticsEnabled_; }
    bool isCrashReportingAvailable() const override { return crashReporting_->isAvailable(); }
    bool isCrashReportingEnabled() const override { return crashReporting_->isEnabled(); }

    // The longest the quit path waits for the last delivery attempt: the time a crash-reporting
    // framework is given to send what is pending at shutdown.
    static constexpr auto finalDeliveryAllowance = std::chrono::seconds(2);

    void start() override;
    void stop() override;
    platform::Task<void> finishStopping() override;
    void setUsageAnalyticsEnabled(bool enabled) override;
    void setCrashReportingEnabled(bool enabled) override;
    void recordEngagement(EngagementEntryPoint entryPoint) override;
    void record(const ProductUsageSignal& signal) override;
    platform::NotificationCenter* preferenceNotificationCenter() const override { return notificationCenter_; }

    // The daily-activity step: makes sure of the day's pseudonym and its "app_daily_active".
    void recordDailyActivity(std::optional<std::chrono::system_clock::time_point> date = std::nullopt);
    // Run after the daily-activity step of the same date: the day's "engaged_daily_active".
    void recordEngagedDailyActivity(EngagementEntryPoint entryPoint, std::chrono::system_clock::time_point date);

    const UsageSignalDeliveryPipeline<MixpanelTrackUsageSignal>& deliveryPipeline() const { return deliveryPipeline_; }

private:
    void reconcile();
    void startLifecycleScheduler();
    void queue(TrackedUsageSignal signal, std::chrono::system_clock::time_point date, platform::Uuid pseudonym,
               UsageSignalPriority priority);
    void postPreferenceChange();

    std::optional<UsageAnalyticsBuildMetadata> configuration_;
    std::shared_ptr<platform::UserDefaults> userDefaults_;
    std::unique_ptr<CrashReportingControlling> crashReporting_;
    std::unique_ptr<UsageAnalyticsLifecycleScheduling> lifecycleScheduler_;
    std::function<std::chrono::system_clock::time_point()> now_;
    std::function<platform::Uuid()> makeRandomIdentifier_;
    platform::NotificationCenter* notificationCenter_;
    UsageSignalDeliveryPipeline<MixpanelTrackUsageSignal> deliveryPipeline_;
    bool isUsageAnalyticsEnabled_ = false;
    bool hasStarted_ = false;
    std::optional<EngagementEntryPoint> mostRecentEngagementEntryPoint_;
    // Lets the scheduler's action find out that the telemetry is gone.
    std::shared_ptr<DefaultProductTelemetry*> self_ = std::make_shared<DefaultProductTelemetry*>(this);
};

}  // namespace pelorix

#pragma once

#include <functional>
#include <optional>

#include "platform/MainQueue.h"
#include "platform/Subscription.h"

namespace pelorix::platform {
class SleepNotifier;
}

namespace pelorix {

// Runs the telemetry's reconcile action every 60 seconds and at once after each wake from
// sleep, while analytics is on and the telemetry has started.
class UsageAnalyticsLifecycleScheduling {
public:
    virtual ~UsageAnalyticsLifecycleScheduling() = default;
    // A second start while started keeps the first action.
    virtual void start(std::function<void()> reconcile) = 0;
    // Safe when not started.
    virtual void stop() = 0;
};

// The 60-second timer runs on the main queue, which keeps turning while a menu is open; the wake
// comes from the system's sleep announcements. Main thread only.
class SystemUsageAnalyticsLifecycleScheduler final : public UsageAnalyticsLifecycleScheduling {
public:
    static constexpr auto interval = std::chrono::seconds(60);

    SystemUsageAnalyticsLifecycleScheduler(platform::MainQueue& mainQueue, platform::SleepNotifier& sleepNotifier)
        : mainQueue_(mainQueue), sleepNotifier_(sleepNotifier) {}
    ~SystemUsageAnalyticsLifecycleScheduler() override { stop(); }

    void start(std::function<void()> reconcile) override;
    void stop() override;

    bool isStarted() const { return static_cast<bool>(reconcileAction_); }

private:
    void scheduleTick();
    void timerFired();
    void runAction() const;

    platform::MainQueue& mainQueue_;
    platform::SleepNotifier& sleepNotifier_;
    std::function<void()> reconcileAction_;
    std::optional<platform::MainQueue::TimerId> reconciliationTimer_;
    platform::Subscription wakeObservation_;
};

}  // namespace pelorix

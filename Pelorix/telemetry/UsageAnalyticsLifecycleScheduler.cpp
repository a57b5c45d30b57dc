#include "Pelorix/telemetry/UsageAnalyticsLifecycleScheduler.h"

#include "platform/SleepNotifier.h"

namespace pelorix {

void SystemUsageAnalyticsLifecycleScheduler::start(std::function<void()> reconcile) {
    if (reconcileAction_ || !reconcile) return;
    reconcileAction_ = std::move(reconcile);
    wakeObservation_ = sleepNotifier_.onDidWake([this] { runAction(); });
    scheduleTick();
}

void SystemUsageAnalyticsLifecycleScheduler::stop() {
    if (reconciliationTimer_) mainQueue_.cancel(*reconciliationTimer_);
    reconciliationTimer_.reset();
    wakeObservation_ = {};
    reconcileAction_ = nullptr;
}

void SystemUsageAnalyticsLifecycleScheduler::scheduleTick() {
    // Each tick is counted from the one before, so a slow action does not make the ticks drift.
    const auto deadline = mainQueue_.clock().now() + interval;
    reconciliationTimer_ = mainQueue_.schedule(deadline, [this] { timerFired(); });
}

void SystemUsageAnalyticsLifecycleScheduler::timerFired() {
    reconciliationTimer_.reset();
    if (!reconcileAction_) return;
    scheduleTick();
    runAction();
}

void SystemUsageAnalyticsLifecycleScheduler::runAction() const {
    if (reconcileAction_) {
        // A copy: the action may stop the scheduler while it runs.
        const auto action = reconcileAction_;
        action();
    }
}

}  // namespace pelorix

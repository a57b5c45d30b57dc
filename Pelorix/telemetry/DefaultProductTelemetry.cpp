/*
 * Turns user activity into queued usage signals and controls when they leave. Each recording path
 * first runs the daily-activity step, which stores the UTC day's pseudonym; the later steps read
 * it back from the user defaults and send nothing if it belongs to another day. Signals then go
 * through queue() to the delivery pipeline, which is flushed by a full batch, by the lifecycle
 * scheduler or by stop(). At quit, stop() comes before finishStopping(), which waits for the
 * delivery that stop() began.
 */
#include "Pelorix/telemetry/DefaultProductTelemetry.h"

#include <string>

#include "Pelorix/telemetry/TelemetryRecords.h"
#include "platform/NotificationCenter.h"
#include "platform/Timeout.h"
#include "platform/UserDefaults.h"

namespace pelorix {

DefaultProductTelemetry::DefaultProductTelemetry(Dependencies dependencies)
    : configuration_(std::move(dependencies.configuration)),
      userDefaults_(std::move(dependencies.userDefaults)),
      crashReporting_(std::move(dependencies.crashReporting)),
      lifecycleScheduler_(std::move(dependencies.lifecycleScheduler)),
      now_(std::move(dependencies.now)),
      makeRandomIdentifier_(std::move(dependencies.makeRandomIdentifier)),
      notificationCenter_(dependencies.notificationCenter),
      deliveryPipeline_({
          .mainQueue = dependencies.mainQueue,
          .transport = std::move(dependencies.transport),
          .retryClock = std::move(dependencies.retryClock),
          .retryJitter = std::move(dependencies.retryJitter),
          .makeRequest =
              [configuration = configuration_](const std::vector<MixpanelTrackUsageSignal>& batch) {
                  // Uses its own copy of the configuration, taken at construction, so building a
                  // request never reaches back into this object.
                  return makeTrackRequest(configuration, batch);
              },
      }) {
    isUsageAnalyticsEnabled_ = configuration_ && usageAnalyticsConsent(*userDefaults_);
    // Nothing of a day's pseudonym is kept while analytics is off.
    if (!isUsageAnalyticsEnabled_) (void)userDefaults_->remove(telemetryKeys::usageAnalyticsDailyState);
}

DefaultProductTelemetry::~DefaultProductTelemetry() {
    lifecycleScheduler_->stop();
}

void DefaultProductTelemetry::start() {
    if (hasStarted_) return;
    hasStarted_ = true;
    crashReporting_->start();
    deliveryPipeline_.setStopping(false);
    if (isUsageAnalyticsEnabled_) startLifecycleScheduler();
    // Called without a check because the step itself returns when analytics is off.
    recordDailyActivity();
}

void DefaultProductTelemetry::stop() {
    // The scheduler goes first, so no reconcile() adds signals or flushes once stopping has begun.
    lifecycleScheduler_->stop();
    deliveryPipeline_.setStopping(true);
    // One last attempt for what waits; no retries and no next batch while stopping.
    deliveryPipeline_.flush();
    crashReporting_->stop();
}

namespace {

// Wraps the handle's join in a task that withTimeout can await. The handle is taken by value, so
// it lives in the coroutine frame for the whole wait.
platform::Task<void> ended(platform::TaskHandle task) {
    co_await task.join();
}

}  // namespace

platform::Task<void> DefaultProductTelemetry::finishStopping() {
    const platform::TaskHandle delivery = deliveryPipeline_.delivery();
    // An empty handle means no delivery is under way, so quitting does not wait at all.
    if (!delivery) co_return;
    try {
        co_await platform::withTimeout(finalDeliveryAllowance, ended(delivery));
    } catch (const platform::TaskTimedOut&) {
        // Given up, so that its transfer does not hold the process up: its batch is lost, as it
        // would be after a failed attempt.
        delivery.cancel();
    }
}

void DefaultProductTelemetry::setUsageAnalyticsEnabled(bool enabled) {
    // Without a configuration the choice is neither stored nor announced.
    if (!configuration_) return;
    storeUsageAnalyticsConsent(*userDefaults_, enabled);
    isUsageAnalyticsEnabled_ = enabled;
    if (!enabled) {
        lifecycleScheduler_->stop();
        deliveryPipeline_.clear();
        // The last-queued days stay, so switching back on the same day counts that day once.
        (void)userDefaults_->remove(telemetryKeys::usageAnalyticsDailyState);
    } else {
        deliveryPipeline_.setStopping(false);
        if (hasStarted_) startLifecycleScheduler();
        // Switching off removed the day's state, so this draws a new pseudonym. If the day was
        // already counted, it queues nothing: off and on again within one day gives two pseudonyms
        // but one daily event.
        recordDailyActivity();
    }
    postPreferenceChange();
}

void DefaultProductTelemetry::setCrashReportingEnabled(bool enabled) {
    crashReporting_->setEnabled(enabled);
    postPreferenceChange();
}

void DefaultProductTelemetry::recordEngagement(EngagementEntryPoint entryPoint) {
    if (!isUsageAnalyticsEnabled_ || !configuration_) return;
    mostRecentEngagementEntryPoint_ = entryPoint;
    // One clock reading serves both steps. With two, a call at midnight could store the pseudonym
    // for one day and look for it under the next, losing the engaged event.
    const auto date = now_();
    recordDailyActivity(date);
    recordEngagedDailyActivity(entryPoint, date);
}

void DefaultProductTelemetry::record(const ProductUsageSignal& signal) {
    if (!isUsageAnalyticsEnabled_ || !configuration_) return;
    const auto date = now_();
    // Has to precede the read below, since it creates the day's pseudonym when there is none.
    recordDailyActivity(date);
    // Carries engagement over midnight: opened from the context menu on Monday and still in use on
    // Tuesday, the application counts as engaged on Tuesday, with the context menu as entry point,
    // at the first signal of that day.
    if (mostRecentEngagementEntryPoint_) recordEngagedDailyActivity(*mostRecentEngagementEntryPoint_, date);
    const auto state = readDailyState(*userDefaults_);
    // A day without its stored pseudonym sends nothing rather than an event under another day's.
    if (!state || state->reportingDay != reportingDay(date)) return;
    queue(signal, date, state->dailyPseudonym, UsageSignalPriority::productInteraction);
}

void DefaultProductTelemetry::recordDailyActivity(std::optional<std::chrono::system_clock::time_point> date) {
    if (!isUsageAnalyticsEnabled_ || !configuration_) return;
    const auto at = date ? *date : now_();
    const auto day = reportingDay(at);
    auto state = readDailyState(*userDefaults_);
    // Any difference in day renews the pseudonym, also when the clock moves backwards. State from
    // the 5th read on the 6th is replaced; a second call on the 6th keeps the new one.
    if (!state || state->reportingDay != day) {
        state = DailyState{day, makeRandomIdentifier_()};
        writeDailyState(*userDefaults_, *state);
    }
    // Checked only after the pseudonym is in place, because other signals of the day need it even
    // when this event was queued before.
    if (readReportingDay(*userDefaults_, telemetryKeys::lastQueuedDailyActiveReportingDay) == day) return;
    // Written before queuing, so an event the full queue drops is not queued again that day.
    writeReportingDay(*userDefaults_, telemetryKeys::lastQueuedDailyActiveReportingDay, day);
    queue(AppDailyActiveUsage{}, at, state->dailyPseudonym, UsageSignalPriority::dailyActivity);
}

void DefaultProductTelemetry::recordEngagedDailyActivity(EngagementEntryPoint entryPoint,
                                                         std::chrono::system_clock::time_point date) {
    const auto day = reportingDay(date);
    const auto state = readDailyState(*userDefaults_);
    // Returns before the day is marked, so a later call on the same day can still count it.
    if (!state || state->reportingDay != day) return;
    if (readReportingDay(*userDefaults_, telemetryKeys::lastQueuedEngagedDailyActiveReportingDay) == day) return;
    writeReportingDay(*userDefaults_, telemetryKeys::lastQueuedEngagedDailyActiveReportingDay, day);
    queue(entryPoint, date, state->dailyPseudonym, UsageSignalPriority::dailyActivity);
}

void DefaultProductTelemetry::queue(TrackedUsageSignal signal, std::chrono::system_clock::time_point date,
                                    platform::Uuid pseudonym, UsageSignalPriority priority) {
    if (!configuration_) return;
    // Fresh for each signal, while the pseudonym is shared by the signals of a day.
    const auto insertID = makeRandomIdentifier_();
    deliveryPipeline_.append(
        MixpanelTrackUsageSignal::make(*configuration_, std::move(signal), date, pseudonym, insertID), priority);
    // The count includes the signal just appended. A smaller queue waits for reconcile() or
    // stop().
    if (deliveryPipeline_.queuedSignals().count() >= deliveryPipeline_.maximumBatchSize()) deliveryPipeline_.flush();
}

void DefaultProductTelemetry::reconcile() {
    // Counts a new day in an application left running without user action; the flush then also
    // sends less than a full batch.
    recordDailyActivity();
    deliveryPipeline_.flush();
}

void DefaultProductTelemetry::startLifecycleScheduler() {
    // The action holds only a weak pointer to self_, which expires with this object, so a late
    // call does nothing. Locking it does not keep the telemetry alive, which is enough on a single
    // thread.
    lifecycleScheduler_->start([weak = std::weak_ptr<DefaultProductTelemetry*>(self_)] {
        if (const auto self = weak.lock()) (*self)->reconcile();
    });
}

void DefaultProductTelemetry::postPreferenceChange() {
    if (notificationCenter_) {
        // The sender is the base-class pointer, the same one that holders of the ProductTelemetry
        // interface have.
        notificationCenter_->post(std::string(productTelemetryPreferenceDidChangeNotification),
                                  static_cast<const ProductTelemetry*>(this));
    }
}

}  // namespace pelorix

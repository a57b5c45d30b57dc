/*
 * Takes the sensors model from construction to termination and sends its fan-control requests
 * through one serial queue. Entry points raise a pending count, queue a step, and lower the count
 * when the step ends. Steps check shared state again after waiting, because sleep, a lost
 * connection or disabling can change it meanwhile. Hiding, sleep, disabling and termination lead
 * to releaseAllToAutomatic, while an error inside a step goes to handleOperationFailure, which
 * releases without queueing again. State changes end in changed, which tells observers and plans
 * the spoken status.
 */
#include "Pelorix/fan-engine/SensorsViewModel.h"

#include "Pelorix/preferences/AppPreferences.h"
#include "Pelorix/preferences/FeatureSettingActions.h"
#include "platform/Sleep.h"

// Construction and lifecycle, the serial operation queue with enabling and reconnecting, and
// the failure path with releases and termination.

namespace pelorix {

namespace {

// Detached tasks that must keep the view model alive until they end.
platform::Task<void> keepingAlive(std::shared_ptr<SensorsViewModel>, platform::Task<void> task) {
    // The unnamed pointer lives in this coroutine's frame, so the model lasts until the task ends
    // although nothing here reads it.
    co_await std::move(task);
}

// Asks for a curve pass about once a second, the first after one wait. The model is locked only
// for the call, so a sleeping loop does not keep it alive; once the model is gone, the next tick
// ends the loop.
platform::Task<void> controlHealthLoop(std::weak_ptr<SensorsViewModel> weak,
                                       std::shared_ptr<SamplingScheduling> scheduler) {
    for (;;) {
        co_await platform::throwIfCancelled();
        // The wait throws when the ticker is cancelled, which ends the loop.
        co_await scheduler->sleep(std::chrono::seconds(1), std::nullopt);
        co_await platform::throwIfCancelled();
        auto self = weak.lock();
        if (!self) co_return;
        self->scheduleCurveUpdate();
    }
}

platform::Task<void> approvalPollingLoop(std::weak_ptr<SensorsViewModel> weak,
                                         platform::Task<void> (*pass)(std::shared_ptr<SensorsViewModel>)) {
    for (;;) {
        co_await platform::throwIfCancelled();
        co_await platform::sleepFor(std::chrono::seconds(2));
        auto self = weak.lock();
        if (!self) co_return;
        // The next two-second wait begins only after this pass has ended, so passes of one loop
        // never overlap.
        co_await pass(std::move(self));
    }
}

}  // namespace

// Sets defaults for missing probes, loads the stored curve record and registers for a lost
// connection. No request is sent to the helper until start, because spawnStrong needs a shared
// owner, which does not exist yet during construction.
SensorsViewModel::SensorsViewModel(Dependencies dependencies)
    : queue_(dependencies.mainQueue),
      operations_(dependencies.mainQueue),
      appPreferences_(dependencies.appPreferences),
      fanController_(std::move(dependencies.fanController)),
      settleDelay_(dependencies.settleDelay),
      connectionGeneration_(platform::Uuid::random()),
      fanControlMachineID_(std::move(dependencies.machineID)),
      fanControlHardwareModel_(std::move(dependencies.hardwareModel)),
      fanControlNow_(std::move(dependencies.now)),
      thermalPressure_(std::move(dependencies.thermalPressure)),
      controlHealthScheduler_(std::move(dependencies.controlHealthScheduler)),
      showFanControlSettings_(std::move(dependencies.showFanControlSettings)),
      announce_(std::move(dependencies.announce)) {
    // Without a clock, time stands at 0, and without a thermal probe no pressure is reported, so
    // later code can call both without a check.
    if (!fanControlNow_) fanControlNow_ = [] { return std::int64_t{0}; };
    if (!thermalPressure_) thermalPressure_ = [] { return false; };
    curveInputEpoch_ = fanControlNow_();
    if (appPreferences_ && dependencies.productTelemetry) {
        featureSettingActions_ =
            std::make_shared<FeatureSettingActions>(*appPreferences_, nullptr, *dependencies.productTelemetry);
    }
    // A record that cannot be loaded becomes a visible failure instead of stopping construction;
    // reconnect tries again while hasLoadedCurveRecord_ is false.
    try {
        loadCurveRecord();
    } catch (const FanControlError&) {
        fanControlFailure_ = FanControlFailure::storageFailed;
    }
    // Remembers the initial status as already announced, so the first change notification speaks
    // only if the text differs from it.
    lastAnnouncedCoolingStatus_ = coolingStatusText();
    if (fanController_) {
        // The handler holds the model weakly: the client may outlive it.
        fanController_->setConnectionLost([this, alive = std::weak_ptr<bool>(alive_)] {
            if (alive.lock()) handleConnectionLost();
        });
    }
}

// The two loops hold the model weakly, so this can run while they sleep; cancelling ends them
// without waiting for their next tick. Clearing the handler drops the callback that holds a bare
// this.
SensorsViewModel::~SensorsViewModel() {
    controlHealthTask_.cancel();
    approvalPolling_.cancel();
    curveUpdateTask_.cancel();
    if (fanController_) fanController_->setConnectionLost({});
}

// For tasks whose code uses a bare this: the shared pointer keeps the model alive until they end.
// The model must already be owned by a shared_ptr, otherwise shared_from_this throws.
void SensorsViewModel::spawnStrong(platform::Task<void> task) {
    (void)platform::spawn(queue_, keepingAlive(shared_from_this(), std::move(task)));
}

platform::Subscription SensorsViewModel::subscribeChanges(std::function<void()> observer) {
    return changes_.add(std::move(observer));
}

platform::Subscription SensorsViewModel::observeChanges(std::function<void()> changed) {
    return changes_.add(std::move(changed));
}

void SensorsViewModel::changed() {
    changes_.deliver();
    // The announcement reads the status after the change, once per turn of the queue.
    if (announcementPending_) return;
    // Three changes in one turn post one announcement. A status that changes and returns to its
    // old text before the posted call runs is not spoken.
    announcementPending_ = true;
    queue_.post([weak = weak_from_this()] {
        if (auto self = weak.lock()) {
            self->announcementPending_ = false;
            self->announceCoolingStatusIfChanged();
        }
    });
}

void SensorsViewModel::callDidChange() {
    if (didChange()) didChange()();
}

void SensorsViewModel::announceCoolingStatusIfChanged() {
    std::string status = coolingStatusText();
    if (status == lastAnnouncedCoolingStatus_) return;
    lastAnnouncedCoolingStatus_ = status;
    if (announce_) announce_(status);
}

std::optional<bool> SensorsViewModel::fanControlEnabled() const {
    if (!appPreferences_) return std::nullopt;
    return appPreferences_->fanControlEnabled.value();
}

void SensorsViewModel::setFanControlHelperStatusForTesting(FanControlHelperStatus status) {
    fanControlHelperStatus_ = status;
    changed();
}

// MARK: lifecycle

void SensorsViewModel::start() {
    if (isStarted_) return;
    if (!fanController_) return;
    isStarted_ = true;
    isTerminating_ = false;
    if (appPreferences_) isVisible_ = appPreferences_->placement(ModuleIdentity::sensors) != ModulePlacement::hidden;
    updateControlMonitoring();
    spawnStrong(retryFanControl());
}

// Stops the ticker and polling at once, then hands the fans back in a spawned task that keeps the
// model alive. If termination has already begun, it is not started a second time.
void SensorsViewModel::stop() {
    ModuleUsageViewModel<SensorsIndicator>::stop();
    isStarted_ = false;
    updateControlMonitoring();
    approvalPolling_.cancel();
    approvalPolling_ = {};
    if (isTerminating_) return;
    spawnStrong(prepareForTermination());
}

void SensorsViewModel::setVisible(bool visible) {
    if (visible == isVisible_) return;
    isVisible_ = visible;
    updateControlMonitoring();
    if (visible) {
        changed();
        return;
    }
    // Hiding the module discards its readings and history and gives up control of the fans.
    // Showing it again restarts the ticker but does not itself bring back any hold or curve.
    sensorHistories_ = SensorHistoryStore{};
    sensorMeasurements_.clear();
    catalogNavigation_.reset();
    changed();
    if (isTerminating_) return;
    stopAllCurves();
    cancelHolds();
    // The lambda takes the model as a parameter because a coroutine keeps its parameters in its
    // frame; a capture would die with this temporary lambda. It also drops the bool result, since
    // spawnStrong takes a Task<void>.
    spawnStrong(
        [](SensorsViewModel* self) -> platform::Task<void> { (void)co_await self->releaseAllToAutomatic(); }(this));
}

void SensorsViewModel::systemWillSleep() {
    if (isSleeping_) return;
    isSleeping_ = true;
    sensorHistories_ = SensorHistoryStore{};
    // Has to be decided before the release, which clears manualFanSpeeds_ and sets the active
    // preset to Automatic.
    if (activeCoolingPreset_ == CoolingPreset::custom && !manualFanSpeeds_.empty()) {
        coolingPresetMessage_ = "Fixed speeds returned to Automatic. Eligible curves resume with fresh readings.";
    }
    cancelPendingPreset();
    updateControlMonitoring();
    // No reading taken before the sleep may drive a curve after it.
    curveInputEpoch_ = fanControlNow_() + 1;
    // If the clock reads 5000, the epoch above becomes 5001, so even a reading stamped in this
    // same millisecond lies before it.
    cancelHolds();
    curveTickets_.clear();
    applyingCurves_.clear();
    changed();
}

platform::Task<void> SensorsViewModel::prepareForSleep() {
    systemWillSleep();
    (void)co_await releaseAllToAutomatic();
}

// Starts or stops the ticker to match the lifecycle flags, so callers change a flag first and then
// call this. Repeated calls are harmless: a running ticker is kept, and a stopped one leaves an
// empty handle so that a later call can start a new one.
void SensorsViewModel::updateControlMonitoring() {
    if (!(isStarted_ && isVisible_ && !isSleeping_ && !isTerminating_)) {
        controlHealthTask_.cancel();
        controlHealthTask_ = {};
        return;
    }
    if (controlHealthTask_) return;
    // Linux announces no thermal-state change; the one-second ticker reads the probe instead.
    if (!controlHealthScheduler_) return;
    controlHealthTask_ = platform::spawn(queue_, controlHealthLoop(weak_from_this(), controlHealthScheduler_));
}

// Any one of these conditions blocks control. Even with the helper installed and no failure, it
// needs a valid snapshot listing at least one fan.
bool SensorsViewModel::isFanControlReady() const {
    if (!appPreferences_ || !appPreferences_->fanControlEnabled.value()) return false;
    if (fanControlHelperStatus_ != FanControlHelperStatus::installed) return false;
    if (fanControlFailure_) return false;
    if (initialReleaseUnconfirmed_ || isSleeping_ || !isVisible_ || isTerminating_) return false;
    const auto* snapshot = validSnapshot();
    return snapshot && !snapshot->fans.empty();
}

const TemperatureSensorSnapshot* SensorsViewModel::validSnapshot() const {
    return publishedState().usageState.validSnapshot();
}

// MARK: queue, enabling, reconnecting

platform::Task<void> SensorsViewModel::runOperation(platform::SerialOperationQueue::Operation operation) {
    // Cancellation is swallowed so that callers still reach their closing steps, such as lowering
    // the pending count. Other exceptions pass through to the caller.
    try {
        co_await operations_.enqueue(std::move(operation));
    } catch (const platform::TaskCancelled&) {
    }
}

// Pairs with one earlier increment of pendingAdministration_. If a call were missed, the count
// would stay above zero and setFanControlEnabled would ignore later requests to turn on.
void SensorsViewModel::finishAdministration() {
    pendingAdministration_ -= 1;
    changed();
    callDidChange();
    spawnStrong(applyQueuedCoolingPreset());
}

platform::Task<void> SensorsViewModel::setFanControlEnabled(bool enabled) {
    if (!appPreferences_ || !fanController_) co_return;
    // Turning off is accepted even while other work is pending. Clearing the enabling flag first
    // makes an enable step still waiting in the queue return without acting.
    if (!enabled) {
        isEnablingFanControl_ = false;
        if (featureSettingActions_) featureSettingActions_->setFanControlEnabled(false);
        updateApprovalPolling();
        isEditingCustomCooling_ = false;
        customCoolingDraft_.reset();
        stopAllCurves();
        changed();
        (void)co_await releaseAllToAutomatic();
        co_return;
    }
    // A request to turn on during pending work is dropped, not queued.
    if (pendingAdministration_ > 0 || isEnablingFanControl_) co_return;
    if (appPreferences_->fanControlEnabled.value() && fanControlHelperStatus_ == FanControlHelperStatus::installed) {
        co_return;
    }
    if (appPreferences_->fanControlExplanationAccepted.value()) {
        isEnablingFanControl_ = true;
        changed();
        co_await enableOperation();
        co_return;
    }
    showsFanControlExplanation_ = true;
    changed();
}

platform::Task<void> SensorsViewModel::acceptFanControlExplanation() {
    if (!showsFanControlExplanation_) co_return;
    showsFanControlExplanation_ = false;
    if (appPreferences_) {
        // Acceptance must be recorded before setFanControlEnabled runs below, which would
        // otherwise show the explanation again.
        appPreferences_->fanControlExplanationAccepted.set(true);
        appPreferences_->store().setFanControlExplanationAccepted(true);
    }
    changed();
    co_await setFanControlEnabled(true);
}

void SensorsViewModel::setShowsFanControlExplanation(bool shows) {
    showsFanControlExplanation_ = shows;
    changed();
}

void SensorsViewModel::setQueuedCoolingPreset(std::optional<CoolingPreset> preset) {
    queuedCoolingPreset_ = preset;
    changed();
}

void SensorsViewModel::setCoolingPresetMessage(std::optional<std::string> message) {
    coolingPresetMessage_ = std::move(message);
    changed();
}

platform::Task<void> SensorsViewModel::enableOperation() {
    if (!fanController_) co_return;
    // Counted before the step enters the queue, so time spent waiting there counts as pending too.
    pendingAdministration_ += 1;
    changed();
    platform::SerialOperationQueue::Operation step = [this] { return enableStep(); };
    co_await runOperation(std::move(step));
    finishAdministration();
}

platform::Task<void> SensorsViewModel::enableStep() {
    // Cancelled meanwhile (disabled, a lost connection, a reconnect, a failure or termination).
    if (!isEnablingFanControl_) co_return;
    // This build cannot install the helper, so every enable ends unavailable and released.
    co_await handleOperationFailure(FanControlFailure::unavailable);
}

platform::Task<void> SensorsViewModel::retryFanControl() {
    if (!fanController_) co_return;
    pendingAdministration_ += 1;
    changed();
    platform::SerialOperationQueue::Operation step = [this] { return reconnect(); };
    co_await runOperation(std::move(step));
    finishAdministration();
}

platform::Task<void> SensorsViewModel::reconnect() {
    if (!fanController_) co_return;
    const platform::Uuid generation = connectionGeneration_;
    // Errors are carried out of the handlers in this variable because co_await is not allowed
    // inside a catch block.
    std::exception_ptr failure;
    if (!hasLoadedCurveRecord_) {
        try {
            loadCurveRecord();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (failure) {
        co_await handleOperationFailure(failure);
        co_return;
    }
    // Gives a connection-lost callback a chance to run. It replaces connectionGeneration_, and the
    // comparison below then leaves the state it set untouched.
    co_await platform::nextTurn();
    // A connection lost meanwhile has been handled already.
    if (connectionGeneration_ != generation) co_return;
    cancelHolds();
    manualFanSpeeds_.clear();
    // After a storage failure, the record is written again as a trial; the failure is cleared
    // further down only if this write succeeds.
    if (fanControlFailure_ == FanControlFailure::storageFailed) {
        try {
            persistCurveRecord(curveRecord_);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (failure) {
        co_await handleOperationFailure(failure);
        co_return;
    }
    fanControlHelperStatus_ = FanControlHelperStatus::notInstalled;
    // A lost connection, a timeout or a failed release stays visible here, because reconnecting
    // does not prove the fans are free. performReleaseAll clears these three after a successful
    // release.
    if (!initialReleaseUnconfirmed_ && fanControlFailure_ != FanControlFailure::connectionLost &&
        fanControlFailure_ != FanControlFailure::timedOut && fanControlFailure_ != FanControlFailure::releaseFailed) {
        fanControlFailure_.reset();
    }
    if (appPreferences_ && appPreferences_->fanControlEnabled.value()) {
        isEnablingFanControl_ = false;
        if (featureSettingActions_) featureSettingActions_->setFanControlEnabled(false);
    }
    // Reached with the flag still set only when the preference was off, since the branch above
    // clears it. An earlier failure is kept rather than replaced by unavailable.
    if (isEnablingFanControl_) {
        isEnablingFanControl_ = false;
        if (!fanControlFailure_) fanControlFailure_ = FanControlFailure::unavailable;
    }
    changed();
    updateApprovalPolling();
    scheduleCurveUpdate();
}

namespace {

platform::Task<void> approvalPass(std::shared_ptr<SensorsViewModel> self) {
    co_await self->retryFanControl();
}

}  // namespace

// Polls only while approval is awaited, enabling is under way and the model is not terminating.
// Call it after changing any of these. A pass that completes reconnect ends the polling, because
// reconnect sets the status to notInstalled first.
void SensorsViewModel::updateApprovalPolling() {
    if (fanControlHelperStatus_ == FanControlHelperStatus::awaitingApproval && isEnablingFanControl_ &&
        !isTerminating_) {
        if (approvalPolling_) return;
        approvalPolling_ = platform::spawn(queue_, approvalPollingLoop(weak_from_this(), &approvalPass));
        return;
    }
    approvalPolling_.cancel();
    approvalPolling_ = {};
}

// MARK: failures, releases, termination

platform::Task<bool> SensorsViewModel::releaseAllToAutomatic() {
    cancelPendingPreset();
    cancelHolds();
    curveTickets_.clear();
    applyingCurves_.clear();
    // Without a controller there is nothing to release, so this counts as success and leaves the
    // pending counts alone.
    if (!fanController_) {
        changed();
        co_return true;
    }
    pendingAdministration_ += 1;
    pendingCoolingPreset_ = CoolingPreset::automatic;
    pendingFanReleases_ += 1;
    changed();
    // Starts as false, so a step cancelled before it runs is reported as a failed release.
    auto result = std::make_shared<bool>(false);
    platform::SerialOperationQueue::Operation step = [this, result] { return performReleaseAll(result); };
    co_await runOperation(std::move(step));
    co_return completePendingRelease(*result);
}

platform::Task<void> SensorsViewModel::performReleaseAll(std::shared_ptr<bool> result) {
    bool released = false;
    try {
        co_await fanController_->releaseAll();
        released = true;
    } catch (...) {
    }
    // A successful release counts as such even if the record cannot be saved afterwards: the fans
    // are already free, so the result is true while the failure shows storageFailed.
    if (released) {
        initialReleaseUnconfirmed_ = false;
        FanControlRecord cleared = curveRecord_;
        cleared.unfinishedFanIDs.clear();
        try {
            persistCurveRecord(cleared);
            if (fanControlFailure_ == FanControlFailure::connectionLost ||
                fanControlFailure_ == FanControlFailure::timedOut ||
                fanControlFailure_ == FanControlFailure::releaseFailed) {
                fanControlFailure_.reset();
            }
        } catch (const FanControlError&) {
            markCurvesFaulted();
            fanControlFailure_ = FanControlFailure::storageFailed;
        }
        *result = true;
        activeCoolingPreset_ = CoolingPreset::automatic;
    } else {
        // With the release refused, ending the connection is the remaining way to make the helper
        // hand the fans back. The client does not report this disconnect as a lost connection, so
        // releaseFailed stays in place.
        markCurvesFaulted();
        fanControlFailure_ = FanControlFailure::releaseFailed;
        fanController_->disconnect();
    }
    manualFanSpeeds_.clear();
    activeCurves_.clear();
    changed();
    callDidChange();
}

bool SensorsViewModel::completePendingRelease(bool succeeded) {
    pendingAdministration_ -= 1;
    pendingFanReleases_ -= 1;
    // Releases can overlap: with two pending, the first to finish lowers the count to 1 and
    // Automatic stays pending until the second ends. A different preset chosen meanwhile is not
    // cleared.
    if (pendingFanReleases_ == 0 && pendingCoolingPreset_ == CoolingPreset::automatic) pendingCoolingPreset_.reset();
    changed();
    callDidChange();
    spawnStrong(applyQueuedCoolingPreset());
    return succeeded;
}

platform::Task<void> SensorsViewModel::handleOperationFailure(std::exception_ptr error) {
    co_await handleOperationFailure(fanControlFailureOf(error));
}

// Drops pending work, publishes the failure, then releases the fans. The given failure remains if
// that goes well; a failed release replaces it with releaseFailed, and a failed save with
// storageFailed. Without a controller the release counts as done.
platform::Task<void> SensorsViewModel::handleOperationFailure(FanControlFailure failure) {
    if (isEnablingFanControl_) {
        isEnablingFanControl_ = false;
        if (featureSettingActions_) featureSettingActions_->setFanControlEnabled(false);
        updateApprovalPolling();
    }
    cancelPendingPreset();
    cancelHolds();
    markCurvesFaulted();
    curveTickets_.clear();
    applyingCurves_.clear();
    fanControlFailure_ = failure;
    changed();
    bool released = true;
    if (fanController_) {
        // Called from inside the failing queued operation: the queue waits for it, so the
        // release goes to the client directly.
        try {
            co_await fanController_->releaseAll();
        } catch (...) {
            released = false;
        }
    }
    if (released) {
        initialReleaseUnconfirmed_ = false;
        activeCoolingPreset_ = CoolingPreset::automatic;
        FanControlRecord cleared = curveRecord_;
        cleared.unfinishedFanIDs.clear();
        try {
            persistCurveRecord(cleared);
        } catch (const FanControlError&) {
            fanControlFailure_ = FanControlFailure::storageFailed;
        }
    } else {
        fanControlFailure_ = FanControlFailure::releaseFailed;
        fanController_->disconnect();
    }
    manualFanSpeeds_.clear();
    activeCurves_.clear();
    changed();
}

// For failures noticed outside the queue. A step already running in it must await
// handleOperationFailure directly, because waiting for its own queue would never end.
platform::Task<void> SensorsViewModel::enqueueFailure(FanControlFailure failure) {
    platform::SerialOperationQueue::Operation step = [this, failure]() -> platform::Task<void> {
        return handleOperationFailure(failure);
    };
    co_await runOperation(std::move(step));
}

void SensorsViewModel::handleConnectionLost() {
    isEnablingFanControl_ = false;
    updateApprovalPolling();
    cancelPendingPreset();
    // A new generation tells a reconnect suspended at its turn break that its view of the
    // connection is out of date.
    connectionGeneration_ = platform::Uuid::random();
    cancelHolds();
    markCurvesFaulted();
    curveTickets_.clear();
    applyingCurves_.clear();
    activeCurves_.clear();
    manualFanSpeeds_.clear();
    // The helper hands every fan back itself when its connection ends.
    fanControlFailure_ = FanControlFailure::connectionLost;
    changed();
    callDidChange();
}

platform::Task<void> SensorsViewModel::prepareForTermination() {
    // A second call returns at once and does not wait for the first to finish; start clears the
    // flag.
    if (isTerminating_) co_return;
    isTerminating_ = true;
    isEnablingFanControl_ = false;
    updateControlMonitoring();
    approvalPolling_.cancel();
    approvalPolling_ = {};
    changed();
    (void)co_await releaseAllToAutomatic();
    // Comes after the release, because disconnecting makes outstanding requests fail.
    if (fanController_) fanController_->disconnect();
}

}  // namespace pelorix

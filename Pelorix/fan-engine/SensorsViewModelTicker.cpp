/*
 * Feeds the running fan curves and restarts saved ones, one pass at a time on the main queue. A
 * request sets a flag that a single loop consumes; each pass first runs updatePhase as a serial
 * operation, which sends a new speed for the running curves, and then restorationPhase, which
 * starts a queued cooling preset or saved curves still marked eligible. Both phases work on a
 * copied sensor snapshot. Other code can change the view model at each suspension, so the phases
 * look up live state again, and tickets tell whether a curve is still the one a reply belongs to.
 */
#include "Pelorix/fan-engine/FanEngineLookups.h"
#include "Pelorix/fan-engine/SensorsViewModel.h"
#include "Pelorix/preferences/AppPreferences.h"

// The curve update pass: the helper keeps a curve only 15 s past the capture of the last
// temperature it was sent, so the application feeds every running curve from fresh readings,
// and resumes saved curves once a fresh reading allows.

namespace pelorix {

namespace {

// Holds the view model strongly for one iteration at a time, so it stays alive during a pass but
// the loop doesn't keep it alive for good. The request is taken before the pass runs, so three
// requests arriving during a pass lead to one further pass. There is no suspension between a
// refused takeRequest and finish, so no request can slip in between and be lost.
platform::Task<void> coalescingUpdateLoop(std::weak_ptr<SensorsViewModel> weak,
                                          platform::Task<void> (*pass)(SensorsViewModel&),
                                          bool (*takeRequest)(SensorsViewModel&), void (*finish)(SensorsViewModel&)) {
    for (;;) {
        auto self = weak.lock();
        if (!self) co_return;
        const auto token = co_await platform::currentCancellation();
        if (token.stop_requested() || !takeRequest(*self)) {
            finish(*self);
            co_return;
        }
        co_await pass(*self);
    }
}

}  // namespace

void SensorsViewModel::scheduleCurveUpdate() {
    if (isTerminating_) return;
    // Set before the task check: when a loop is already running, the flag is what makes it run
    // once more.
    curveUpdateRequested_ = true;
    if (curveUpdateTask_) return;
    curveUpdateTask_ =
        platform::spawn(queue_, coalescingUpdateLoop(
                                    weak_from_this(), [](SensorsViewModel& self) { return self.curveUpdatePass(); },
                                    [](SensorsViewModel& self) {
                                        if (!self.curveUpdateRequested_) return false;
                                        self.curveUpdateRequested_ = false;
                                        return true;
                                    },
                                    [](SensorsViewModel& self) { self.curveUpdateTask_ = {}; }));
}

// Decides whether a pass starts at all. updatePhase tests most of this again, because the state
// can change while the operation waits its turn.
bool SensorsViewModel::passGuardHolds() const {
    return appPreferences_ && appPreferences_->fanControlEnabled.value() && isVisible_ && !isSleeping_ &&
           !isTerminating_ && !fanControlFailure_ && pendingAdministration_ <= 0 &&
           fanControlHelperStatus_ == FanControlHelperStatus::installed && fanController_;
}

platform::Task<void> SensorsViewModel::curveUpdatePass() {
    if (!passGuardHolds()) co_return;
    platform::SerialOperationQueue::Operation phase = [this] { return updatePhase(); };
    co_await runOperation(std::move(phase));
    co_await restorationPhase();
}

platform::Task<void> SensorsViewModel::stopEveryRunningCurve(FanCurveRestoration reason) {
    std::vector<std::string> running;
    // The IDs are copied first, since stopCurve suspends and a change to activeCurves_ meanwhile
    // could invalidate the iterator.
    for (const auto& [fanID, curve] : activeCurves_) running.push_back(fanID);
    for (const auto& fanID : running) co_await stopCurve(fanID, reason);
}

platform::Task<void> SensorsViewModel::updatePhase() {
    if (!appPreferences_ || !appPreferences_->fanControlEnabled.value() || !isVisible_ || isSleeping_ ||
        isTerminating_) {
        co_return;
    }
    if (fanControlFailure_) co_return;
    // Pressure counts as a failure only while a curve or manual speed is in force; otherwise the
    // phase just ends.
    if (thermalPressure_()) {
        if (!activeCurves_.empty() || !manualFanSpeeds_.empty()) {
            co_await handleOperationFailure(FanControlFailure::thermalPressure);
        }
        co_return;
    }
    const TemperatureSensorSnapshot* snapshot = validSnapshot();
    if (!snapshot || !snapshot->capture) {
        co_await stopEveryRunningCurve(FanCurveRestoration::fault);
        co_return;
    }
    // Copied because the pointer may not stay valid across the awaits below. All fans in this pass
    // are therefore judged by the same capture.
    const TemperatureSensorSnapshot input = *snapshot;
    const FanControlSampleCapture capture = *input.capture;
    // A mismatch with the preset stops all running curves, not just the affected one. The test is
    // left out while a preset is still being applied.
    if (curveRecord_.preset && usesTemperatureCurve(*curveRecord_.preset) && !pendingCoolingPreset_ &&
        !curveRecordMatchesPreset(*curveRecord_.preset, input.sensors, input.fans)) {
        co_await stopEveryRunningCurve(FanCurveRestoration::hardwareChanged);
        co_return;
    }
    std::vector<std::string> running;
    for (const auto& [fanID, curve] : activeCurves_) running.push_back(fanID);
    for (const auto& fanID : running) {
        if (applyingCurves_.contains(fanID) || holdTickets_.contains(fanID)) continue;
        // Repeated for each fan, because the awaits for the previous one give these conditions
        // time to change.
        if (!appPreferences_->fanControlEnabled.value() || !isVisible_ || isSleeping_ || isTerminating_ ||
            fanControlFailure_ || pendingAdministration_ > 0 ||
            fanControlHelperStatus_ != FanControlHelperStatus::installed) {
            co_return;
        }
        if (thermalPressure_()) {
            co_await handleOperationFailure(FanControlFailure::thermalPressure);
            co_return;
        }
        const auto ticketEntry = curveTickets_.find(fanID);
        if (ticketEntry == curveTickets_.end()) continue;
        const platform::Uuid ticket = ticketEntry->second;
        const auto entry = activeCurves_.find(fanID);
        if (entry == activeCurves_.end()) continue;
        // A working copy: whatever target() changes in the controller reaches activeCurves_ only
        // after the helper has accepted the speed and the ticket still matches.
        ActiveFanCurve curve = entry->second;
        const auto index = Fan::smcIndex(fanID);
        if (!index) continue;
        const TemperatureSensorReading* reading = findReading(input.sensors, curve.controller.curve.sourceID);
        const Fan* fan = findFan(input.fans, fanID);
        if (!fan || !reading) {
            co_await stopCurve(fanID, FanCurveRestoration::fault);
            continue;
        }
        const auto binding = bindingFor(fanControlMachineID_, *fan, *reading);
        if (!binding || *binding != curve.binding) {
            co_await stopCurve(fanID, FanCurveRestoration::hardwareChanged);
            continue;
        }
        const std::int64_t now = fanControlNow_();
        // The controller's own outcomes: a capture it has already stepped gives nothing new.
        const bool notNewer = capture.sequence <= curve.controller.lastSequence ||
                              (curve.controller.lastCapture && capture.milliseconds <= *curve.controller.lastCapture);
        // With a capture at 100000 ms, a reading is usable at 114999 (age 14999) but not at
        // 115000. A capture later than now is refused too.
        const bool usable = capture.milliseconds >= 0 && now >= capture.milliseconds &&
                            now - capture.milliseconds < 15000 && reading->celsius;
        // A repeated capture is harmless while fresh: at age 4000 the fan is skipped and its curve
        // runs on. At age 15000 the same capture is unusable, falls through without a target and
        // stops the curve.
        if (usable && notNewer) continue;
        const auto target = usable
                                ? curve.controller.target(reading->celsius, capture.sequence, capture.milliseconds, now)
                                : std::nullopt;
        if (!target) {
            co_await stopCurve(fanID, FanCurveRestoration::fault);
            continue;
        }
        // The exception is carried out of the handler because co_await is not allowed inside a
        // catch block, and the failure paths below need it.
        std::exception_ptr failure;
        try {
            co_await fanController_->updateCurve(*index, curve.session, capture.sequence, capture.milliseconds,
                                                 *target);
        } catch (...) {
            failure = std::current_exception();
        }
        // The curve may have been stopped or restarted during the call. Without this check an old
        // reply would overwrite the newer curve's entry.
        const auto stillCurrent = [&] {
            const auto found = curveTickets_.find(fanID);
            return found != curveTickets_.end() && found->second == ticket;
        };
        if (!failure) {
            if (!stillCurrent() || applyingCurves_.contains(fanID)) continue;
            const std::int64_t replied = fanControlNow_();
            // Age is measured again because the call takes time: a capture sent at age 10000 and
            // answered 6000 ms later is 16000 old, so the curve is stopped.
            if (capture.milliseconds < 0 || capture.milliseconds > replied || replied - capture.milliseconds > 14999) {
                co_await stopCurve(fanID, FanCurveRestoration::fault);
                continue;
            }
            curve.rpm = *target;
            activeCurves_.insert_or_assign(fanID, curve);
            changed();
            continue;
        }
        // An expired curve concerns this fan alone, so the loop goes on; other failures end the
        // phase.
        if (fanControlFailureOf(failure) == FanControlFailure::curveExpired) {
            if (stillCurrent()) co_await stopCurve(fanID, FanCurveRestoration::fault);
            continue;
        }
        co_await handleOperationFailure(failure);
        co_return;
    }
}

platform::Task<void> SensorsViewModel::restorationPhase() {
    if (!isFanControlReady() || pendingAdministration_ > 0 || thermalPressure_()) co_return;
    const TemperatureSensorSnapshot* published = validSnapshot();
    if (!published || !published->capture) co_return;
    const TemperatureSensorSnapshot snapshot = *published;
    const std::int64_t captured = snapshot.capture->milliseconds;
    const std::int64_t now = fanControlNow_();
    // Besides the 15 s limit, a capture taken before curveInputEpoch_ can't restart anything,
    // however fresh it is.
    if (captured < curveInputEpoch_ || captured < 0 || captured > now || now - captured >= 15000) co_return;
    if (pendingCoolingPreset_) co_return;
    // A queued preset takes precedence and ends the phase, so saved curves are not restarted in
    // the same pass.
    if (queuedCoolingPreset_) {
        co_await applyQueuedCoolingPreset();
        co_return;
    }
    if (curveRecord_.preset && usesTemperatureCurve(*curveRecord_.preset) &&
        !curveRecordMatchesPreset(*curveRecord_.preset, snapshot.sensors, snapshot.fans)) {
        FanControlRecord changedRecord = curveRecord_;
        for (auto& [fanID, saved] : changedRecord.curves) {
            if (saved.restoration == FanCurveRestoration::eligible) {
                saved.restoration = FanCurveRestoration::hardwareChanged;
            }
        }
        // Once the eligible curves are marked, the next pass finds the copy equal and commits
        // nothing.
        if (changedRecord != curveRecord_) commitRecordKeepingFailure(changedRecord);
        changed();
        co_return;
    }
    // Iterates over a copy because the record can be replaced while a curve is being applied.
    const SavedFanCurves saved = curveRecord_.curves;
    for (const auto& [fanID, curve] : saved) {
        if (curve.restoration != FanCurveRestoration::eligible) continue;
        if (activeCurves_.contains(fanID) || applyingCurves_.contains(fanID) || manualFanSpeeds_.contains(fanID)) {
            continue;
        }
        const Fan* fan = findFan(snapshot.fans, fanID);
        const TemperatureSensorReading* reading = findReading(snapshot.sensors, curve.curve.sourceID);
        // A missing fan or sensor leaves the curve eligible for a later pass, whereas a different
        // binding below marks it hardwareChanged and ends these attempts.
        if (!fan || !reading) continue;
        const auto binding = bindingFor(fanControlMachineID_, *fan, *reading);
        if (!binding || *binding != curve.binding) {
            FanControlRecord changedRecord = curveRecord_;
            changedRecord.curves[fanID].restoration = FanCurveRestoration::hardwareChanged;
            commitRecordKeepingFailure(changedRecord);
            continue;
        }
        if (!reading->celsius) continue;
        (void)co_await applyTemperatureCurve(fanID, curve.curve.sourceID, curve.curve.startTemperature,
                                             curve.curve.fullSpeedTemperature, true);
    }
    changed();
    callDidChange();
}

platform::Task<void> SensorsViewModel::applyQueuedCoolingPreset() {
    if (!isFanControlReady() || pendingAdministration_ > 0 || !queuedCoolingPreset_) co_return;
    const CoolingPreset preset = *queuedCoolingPreset_;
    // The preset stays queued when it is unavailable, so a later pass tries it again.
    if (auto reason = coolingPresetUnavailableReason(preset)) {
        coolingPresetMessage_ = *reason;
        changed();
        co_return;
    }
    // Cleared before the await, so that a pass running meanwhile can't apply the same preset
    // twice.
    queuedCoolingPreset_.reset();
    co_await applyCoolingPreset(preset);
}

}  // namespace pelorix

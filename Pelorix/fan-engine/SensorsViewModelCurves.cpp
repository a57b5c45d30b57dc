/*
 * Starts and stops temperature curves on single fans and keeps the saved record in step with them.
 * A start is checked against the current sensor snapshot and handed to runOperation, and readiness
 * and freshness are tested again once the operation runs. The entry in curveTickets_ links these
 * steps: a stop or newer start changes it, and an older start gives up at its next ticket check.
 * The record marks a fan as unfinished before control is requested and drops the mark only after a
 * release succeeds. On the next load, a leftover mark shows that the fan may still be held.
 */
#include "Pelorix/fan-control/FanControlText.h"
#include "Pelorix/fan-engine/FanEngineLookups.h"
#include "Pelorix/fan-engine/SensorsViewModel.h"
#include "Pelorix/preferences/AppPreferences.h"

// Temperature-curve sessions and the persisted fan-control record.

namespace pelorix {

namespace {

constexpr std::string_view invalidCurveNotice = "Choose a readable source and valid temperatures before applying.";

}  // namespace

// A capture must exist, belong to the current input epoch and be no more than 14999 ms old. One
// taken before curveInputEpoch_ fails however recent it is, and one stamped later than now fails
// too.
bool SensorsViewModel::isFreshCapture(const std::optional<FanControlSampleCapture>& capture) const {
    if (!capture) return false;
    const std::int64_t time = capture->milliseconds;
    const std::int64_t now = fanControlNow_();
    // With now at 20000, a capture at 5001 is 14999 ms old and passes, while one at 5000 is 15000
    // ms old and fails.
    return time >= curveInputEpoch_ && time >= 0 && now >= time && now - time <= 14999;
}

// MARK: starting a curve

struct SensorsViewModel::CurveStart {
    std::string fanID;
    std::int64_t fanIndex = 0;
    std::string sourceID;
    // Compared with curveTickets_ after each wait to tell whether this start still owns the fan.
    platform::Uuid ticket;
    FanTemperatureCurve curve;
    FanCurveController controller;
    FanCurveBinding binding;
    FanControlSampleCapture capture;
    bool resume = false;
};

// Returns true only if beginOperation finished the whole start. Rejected input leaves a notice and
// touches neither the fan nor any running curve, because the hold and the ticket change only after
// the checks pass.
platform::Task<bool> SensorsViewModel::applyTemperatureCurve(std::string fanID, std::string sourceID,
                                                             double startTemperature, double fullSpeedTemperature,
                                                             bool resume) {
    const TemperatureSensorSnapshot* snapshot = validSnapshot();
    const Fan* fan = snapshot ? findFan(snapshot->fans, fanID) : nullptr;
    const TemperatureSensorReading* reading = snapshot ? findReading(snapshot->sensors, sourceID) : nullptr;
    std::optional<FanCurveBinding> binding;
    if (fan && reading) binding = bindingFor(fanControlMachineID_, *fan, *reading);
    const FanTemperatureCurve curve{sourceID, startTemperature, fullSpeedTemperature};
    // The order matters: snapshot is tested before its capture is read, and fan before its range,
    // so the short circuit prevents a null dereference.
    const bool accepted = isFanControlReady() && pendingAdministration_ < 1 && !applyingCurves_.contains(fanID) &&
                          fanController_ && !thermalPressure_() && !isBlankText(sourceID) && curve.isValid() &&
                          snapshot && isFreshCapture(snapshot->capture) && fan && Fan::smcIndex(fanID) &&
                          fan->controllableRPMRange() && reading && binding && reading->celsius;
    if (!accepted) {
        curveNotices_[fanID] = std::string(invalidCurveNotice);
        changed();
        co_return false;
    }
    FanCurveController controller(curve, *fan->controllableRPMRange());
    const FanControlSampleCapture capture = *snapshot->capture;
    // A trial run on the current reading. If the controller gives no target, the start ends here
    // before any hold is cancelled.
    if (!controller.target(reading->celsius, capture.sequence, capture.milliseconds, fanControlNow_())) co_return false;

    cancelHold(fanID);
    // The start outlives this stretch of code inside the queued operation, so its values are
    // copied into shared storage instead of pointing into the snapshot, which can be replaced
    // while the operation waits.
    auto start =
        std::make_shared<CurveStart>(CurveStart{fanID, *Fan::smcIndex(fanID), sourceID, platform::Uuid::random(), curve,
                                                controller, *binding, capture, resume});
    // Overwriting the ticket makes an earlier start for the same fan stale.
    curveTickets_[fanID] = start->ticket;
    applyingCurves_.insert(fanID);
    changed();
    callDidChange();

    auto succeeded = std::make_shared<bool>(false);
    platform::SerialOperationQueue::Operation operation = [this, start, succeeded]() -> platform::Task<void> {
        // The inner lambda captures nothing and takes its state as parameters, which are copied
        // into the coroutine frame. Captures would live in the closure object and could dangle if
        // that object were destroyed while the coroutine was suspended.
        return [](SensorsViewModel* self, std::shared_ptr<CurveStart> start,
                  std::shared_ptr<bool> succeeded) -> platform::Task<void> {
            *succeeded = co_await self->beginOperation(std::move(start));
        }(this, start, succeeded);
    };
    co_await runOperation(std::move(operation));

    const auto current = curveTickets_.find(fanID);
    // Clean up only while the ticket is still ours, otherwise a newer start would lose its own
    // entries. After success the ticket stays, and after failure it is removed.
    if (current != curveTickets_.end() && current->second == start->ticket) {
        if (!*succeeded) curveTickets_.erase(fanID);
        applyingCurves_.erase(fanID);
    }
    changed();
    callDidChange();
    co_return *succeeded;
}

platform::Task<bool> SensorsViewModel::beginOperation(std::shared_ptr<CurveStart> start) {
    const auto ticketIsCurrent = [this, &start] {
        const auto found = curveTickets_.find(start->fanID);
        return found != curveTickets_.end() && found->second == start->ticket;
    };
    if (!ticketIsCurrent()) co_return false;
    // Time may have passed since the request was accepted, so readiness, pressure and capture age
    // are checked again before anything is written or the fan is requested.
    if (!isFanControlReady() || pendingAdministration_ > 0 || thermalPressure_() ||
        start->capture.milliseconds < curveInputEpoch_ || !isFreshCapture(start->capture)) {
        co_return false;
    }
    // A resume depends on the saved permission still standing. If the curve was stopped or marked
    // as faulted in the meantime, it is no longer eligible and must not restart.
    if (start->resume) {
        const auto saved = curveRecord_.curves.find(start->fanID);
        if (saved == curveRecord_.curves.end() || saved->second.restoration != FanCurveRestoration::eligible) {
            co_return false;
        }
    }
    // The exception is stored because C++ does not allow co_await inside a catch handler, and the
    // recovery below has to wait.
    std::exception_ptr failure;
    try {
        FanControlRecord marked = curveRecord_;
        marked.unfinishedFanIDs.insert(start->fanID);
        // Saved before the helper takes the fan, so a crash leaves it listed as possibly held.
        persistCurveRecord(marked);
        const std::int64_t session = co_await fanController_->beginCurve(start->fanIndex);
        if (!ticketIsCurrent()) co_return false;

        // Yields an empty value when the fan or sensor has gone. That compares unequal to the
        // stored binding, so missing hardware is treated like changed hardware.
        const auto rebuiltBinding = [this, &start]() -> std::optional<FanCurveBinding> {
            const TemperatureSensorSnapshot* snapshot = validSnapshot();
            if (!snapshot) return std::nullopt;
            const Fan* fan = findFan(snapshot->fans, start->fanID);
            const TemperatureSensorReading* reading = findReading(snapshot->sensors, start->sourceID);
            if (!fan || !reading) return std::nullopt;
            return bindingFor(fanControlMachineID_, *fan, *reading);
        };
        // The snapshot is fetched again because the one behind the original request may have been
        // replaced during beginCurve. The first target is then calculated from current data.
        const TemperatureSensorSnapshot* snapshot = validSnapshot();
        if (!snapshot || !snapshot->capture || snapshot->capture->milliseconds < curveInputEpoch_ ||
            rebuiltBinding() != start->binding || thermalPressure_()) {
            throw FanControlError(FanControlFailure::curveExpired);
        }
        const TemperatureSensorReading* reading = findReading(snapshot->sensors, start->sourceID);
        const FanControlSampleCapture capture = *snapshot->capture;
        // A new controller is built from the accepted curve and range, so nothing the trial call
        // left in the earlier one carries over.
        FanCurveController controller(start->curve, start->controller.range);
        const auto target =
            controller.target(reading->celsius, capture.sequence, capture.milliseconds, fanControlNow_());
        if (!target) throw FanControlError(FanControlFailure::curveExpired);

        co_await fanController_->updateCurve(start->fanIndex, session, capture.sequence, capture.milliseconds, *target);

        if (!ticketIsCurrent()) co_return false;
        if (thermalPressure_()) throw FanControlError(FanControlFailure::thermalPressure);
        const std::int64_t now = fanControlNow_();
        // The wait for updateCurve counts towards the age. A capture that was 14000 ms old when
        // sent is 15200 ms old after a 1200 ms wait, and the start then expires.
        if (now - capture.milliseconds > 14999 || rebuiltBinding() != start->binding) {
            throw FanControlError(FanControlFailure::curveExpired);
        }
        // Only a resume saves its curve here. Curves started by applyCustomCooling are saved
        // there, once every fan has succeeded.
        if (start->resume) {
            FanControlRecord resumed = curveRecord_;
            resumed.curves[start->fanID] = SavedFanCurve{start->curve, start->binding, FanCurveRestoration::eligible};
            persistCurveRecord(resumed);
        }
        activeCurves_.insert_or_assign(start->fanID, ActiveFanCurve{controller, start->binding, session, *target});
        manualFanSpeeds_.erase(start->fanID);
        curveNotices_.erase(start->fanID);
        // While a preset is pending, the code applying it decides the active preset. Changing it
        // here would announce the preset after its first fan.
        if (!pendingCoolingPreset_) {
            activeCoolingPreset_ =
                start->resume ? curveRecord_.preset.value_or(CoolingPreset::custom) : CoolingPreset::custom;
        }
        changed();
        co_return true;
    } catch (...) {
        failure = std::current_exception();
    }
    // An expired curve affects this fan alone, so it is stopped as a fault, and only if no newer
    // request owns the fan. Other failures go to the shared handler.
    if (fanControlFailureOf(failure) == FanControlFailure::curveExpired) {
        if (ticketIsCurrent()) co_await stopCurve(start->fanID, FanCurveRestoration::fault);
        co_return false;
    }
    co_await handleOperationFailure(failure);
    co_return false;
}

// MARK: stopping a curve

platform::Task<void> SensorsViewModel::stopCurve(std::string fanID, FanCurveRestoration reason) {
    // Removing the ticket first makes a start that is suspended in beginOperation give up when it
    // continues.
    curveTickets_.erase(fanID);
    applyingCurves_.erase(fanID);
    if (auto notice = curveRestorationNotice(reason)) {
        curveNotices_[fanID] = *notice;
    } else {
        curveNotices_.erase(fanID);
    }
    const auto saved = curveRecord_.curves.find(fanID);
    // A curve already marked stopped keeps that mark, so a later fault cannot replace it. An
    // unchanged reason causes no write.
    if (saved != curveRecord_.curves.end() && saved->second.restoration != FanCurveRestoration::stopped &&
        saved->second.restoration != reason) {
        FanControlRecord marked = curveRecord_;
        marked.curves[fanID].restoration = reason;
        bool savedRecord = true;
        try {
            persistCurveRecord(marked);
        } catch (const FanControlError&) {
            savedRecord = false;
        }
        // If the reason cannot be saved, the shared failure handler takes over and the release
        // below is not reached.
        if (!savedRecord) {
            co_await handleOperationFailure(FanControlFailure::storageFailed);
            changed();
            callDidChange();
            co_return;
        }
    }
    const auto index = Fan::smcIndex(fanID);
    if (!index) {
        co_await handleOperationFailure(FanControlFailure::unavailable);
        changed();
        callDidChange();
        co_return;
    }
    if (fanController_) {
        std::exception_ptr failure;
        try {
            co_await fanController_->release(*index);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            co_await handleOperationFailure(failure);
            changed();
            callDidChange();
            co_return;
        }
    }
    // Reached only when release did not throw or there is no controller. Until then the session
    // and the unfinished mark stay, so a failed release is still on record.
    activeCurves_.erase(fanID);
    if (curveRecord_.unfinishedFanIDs.contains(fanID)) {
        FanControlRecord released = curveRecord_;
        released.unfinishedFanIDs.erase(fanID);
        bool savedRecord = true;
        try {
            persistCurveRecord(released);
        } catch (const FanControlError&) {
            savedRecord = false;
        }
        if (!savedRecord) co_await handleOperationFailure(FanControlFailure::storageFailed);
    }
    changed();
    callDidChange();
}

std::optional<FanTemperatureCurve> SensorsViewModel::savedCurve(const std::string& fanID) const {
    // The choice is between whole maps: once customCurves exists, a fan missing from it has no
    // saved curve, even if curves holds one.
    const SavedFanCurves& map = curveRecord_.customCurves ? *curveRecord_.customCurves : curveRecord_.curves;
    const auto found = map.find(fanID);
    if (found == map.end()) return std::nullopt;
    return found->second.curve;
}

// MARK: the record

void SensorsViewModel::loadCurveRecord() {
    // Without preferences this stays a default record, which needs no repair and therefore no
    // save.
    FanControlRecord loaded;
    if (appPreferences_) {
        auto result = appPreferences_->loadFanControlRecord();
        if (std::holds_alternative<FanControlStorageError>(result)) {
            throw FanControlError(FanControlFailure::storageFailed);
        }
        loaded = std::get<FanControlRecord>(std::move(result));
    }
    // Fans still listed were not confirmed as released by an earlier run, so the failure is
    // published before any new control starts.
    if (!loaded.unfinishedFanIDs.empty()) {
        initialReleaseUnconfirmed_ = true;
        fanControlFailure_ = FanControlFailure::releaseFailed;
        // A release while the helper service is off must then count as failed.
        if (fanController_) fanController_->markControlRequested();
    }
    FanControlRecord repaired = loaded;
    for (auto& [fanID, saved] : repaired.curves) {
        // Stops requested before loading take priority over what was saved. Otherwise, an eligible
        // curve on an unfinished fan becomes interrupted, while a fault or stopped mark stays as
        // it is.
        if (stopAllRestorationAfterLoad_ || stoppedCurveIDsAfterLoad_.contains(fanID)) {
            saved.restoration = FanCurveRestoration::stopped;
        } else if (repaired.unfinishedFanIDs.contains(fanID) && saved.restoration == FanCurveRestoration::eligible) {
            saved.restoration = FanCurveRestoration::interrupted;
        }
    }
    curveRecord_ = repaired;
    // Must be set before the save below, because persistCurveRecord throws while the record counts
    // as not loaded.
    hasLoadedCurveRecord_ = true;
    stopAllRestorationAfterLoad_ = false;
    stoppedCurveIDsAfterLoad_.clear();
    if (repaired != loaded || !repaired.unfinishedFanIDs.empty()) persistCurveRecord(repaired);
}

void SensorsViewModel::persistCurveRecord(const FanControlRecord& record) {
    if (!hasLoadedCurveRecord_ || !appPreferences_) throw FanControlError(FanControlFailure::storageFailed);
    // A truthy result means the save failed. Throwing before the assignment leaves curveRecord_
    // equal to the last record that was accepted.
    if (appPreferences_->saveFanControlRecord(record)) throw FanControlError(FanControlFailure::storageFailed);
    curveRecord_ = record;
}

void SensorsViewModel::commitRecordKeepingFailure(const FanControlRecord& record) {
    try {
        persistCurveRecord(record);
    } catch (const FanControlError&) {
        // Memory keeps the change; the published failure says the file does not.
        curveRecord_ = record;
        fanControlFailure_ = FanControlFailure::storageFailed;
    }
}

// Changes tickets, notices and saved permissions but releases no fan. Callers that need the fans
// back on automatic must also await releaseAllToAutomatic.
void SensorsViewModel::stopAllCurves() {
    curveTickets_.clear();
    applyingCurves_.clear();
    curveNotices_.clear();
    // There is no record to edit yet, so the request is remembered and loadCurveRecord applies it
    // to every loaded curve.
    if (!hasLoadedCurveRecord_) {
        stopAllRestorationAfterLoad_ = true;
        return;
    }
    FanControlRecord stopped = curveRecord_;
    for (auto& [fanID, saved] : stopped.curves) saved.restoration = FanCurveRestoration::stopped;
    if (stopped != curveRecord_) commitRecordKeepingFailure(stopped);
}

void SensorsViewModel::markCurvesFaulted() {
    std::set<std::string> concerned = applyingCurves_;
    for (const auto& [fanID, curve] : activeCurves_) concerned.insert(fanID);
    // Unfinished fans are included because a fan may have been taken without its curve ever
    // becoming active.
    concerned.insert(curveRecord_.unfinishedFanIDs.begin(), curveRecord_.unfinishedFanIDs.end());
    FanControlRecord faulted = curveRecord_;
    for (const auto& fanID : concerned) {
        const auto saved = faulted.curves.find(fanID);
        // Only eligible entries turn into faults, which keeps stopped and interrupted marks
        // intact.
        if (saved != faulted.curves.end() && saved->second.restoration == FanCurveRestoration::eligible) {
            saved->second.restoration = FanCurveRestoration::fault;
        }
    }
    if (faulted != curveRecord_) commitRecordKeepingFailure(faulted);
}

}  // namespace pelorix

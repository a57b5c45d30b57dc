/*
 * Keeps a fan at a fixed speed through a chain of guarded steps. holdFan checks readiness, stops
 * the fan's curve, stores a new ticket and draft speed, and starts a task that may wait out the
 * settle delay before it queues holdOperation. That operation saves a mark for the fan, sends the
 * command and moves the speed into manualFanSpeeds_ once its checks pass. The ticket in
 * holdTickets_ ties the steps together: replacing or erasing it makes an older request drop out at
 * its next check.
 */
#include <algorithm>
#include <cmath>

#include "Pelorix/fan-engine/FanEngineLookups.h"
#include "Pelorix/fan-engine/SensorsViewModel.h"
#include "platform/Sleep.h"

// Fixed-speed holds: one fan kept at a constant speed by the helper.

namespace pelorix {

struct SensorsViewModel::HoldRequest {
    std::string fanID;
    std::int64_t fanIndex = 0;
    std::int64_t rpm = 0;
    // Range seen when the hold was requested; holdOperation compares it with the fan's range after
    // the command.
    RPMRange range;
    platform::Uuid ticket;
    bool immediately = true;
};

namespace {

platform::Task<void> holdTaskBody(std::weak_ptr<SensorsViewModel> weak, platform::ContinuousDuration settleDelay,
                                  bool immediately, std::function<platform::Task<void>()> enqueue) {
    if (weak.expired()) co_return;
    if (!immediately) {
        try {
            co_await platform::sleepFor(settleDelay);
        } catch (const platform::TaskCancelled&) {
            co_return;  // superseded before anything was sent
        }
    }
    // The enqueue callback captures a raw this, so this strong reference has to live until the
    // awaited work ends.
    auto self = weak.lock();
    if (!self) co_return;
    co_await enqueue();
}

}  // namespace

platform::Task<void> SensorsViewModel::holdFan(std::string fanID, std::int64_t rpm, bool immediately) {
    const TemperatureSensorSnapshot* snapshot = validSnapshot();
    const Fan* fan = snapshot ? findFan(snapshot->fans, fanID) : nullptr;
    const auto index = Fan::smcIndex(fanID);
    if (!isFanControlReady() || pendingAdministration_ > 0 || thermalPressure_() || !fanController_ || !fan || !index ||
        !fan->controllableRPMRange()) {
        co_return;
    }
    const RPMRange range = *fan->controllableRPMRange();
    clearCurveForHold(fanID);
    if (fanControlFailure_) {
        // Only a failed save of the stopped curve gets here; nothing is held.
        (void)co_await releaseAllToAutomatic();
        co_return;
    }
    // With a range of 1200 to 5000, a request for 900 is held at 1200.
    const std::int64_t clamped = std::clamp(rpm, range.lower, range.upper);
    // Cancelling ends a hold that is still in its settle delay. One already queued is stopped by
    // the ticket replaced below.
    if (auto previous = pendingHolds_.find(fanID); previous != pendingHolds_.end()) previous->second.cancel();
    auto hold = std::make_shared<HoldRequest>(
        HoldRequest{fanID, *index, clamped, range, platform::Uuid::random(), immediately});
    holdTickets_[fanID] = hold->ticket;
    draftFanSpeeds_[fanID] = clamped;
    changed();
    callDidChange();

    std::function<platform::Task<void>()> enqueue = [this, hold]() -> platform::Task<void> {
        platform::SerialOperationQueue::Operation operation = [this, hold] { return holdOperation(hold); };
        return runOperation(std::move(operation));
    };
    platform::TaskHandle task =
        platform::spawn(queue_, holdTaskBody(weak_from_this(), settleDelay_, immediately, std::move(enqueue)));
    pendingHolds_[fanID] = task;
    co_await task.join();

    // Only the newest request cleans up. If 2000 is followed by 3000, the first call finds the
    // second ticket here and leaves the 3000 draft alone.
    if (auto current = holdTickets_.find(fanID); current != holdTickets_.end() && current->second == hold->ticket) {
        pendingHolds_.erase(fanID);
        holdTickets_.erase(fanID);
        draftFanSpeeds_.erase(fanID);
        changed();
        callDidChange();
    }
}

platform::Task<void> SensorsViewModel::holdOperation(std::shared_ptr<HoldRequest> hold) {
    const auto ticketIsCurrent = [this, &hold] {
        const auto found = holdTickets_.find(hold->fanID);
        return found != holdTickets_.end() && found->second == hold->ticket;
    };
    // The request may have waited in the queue, so ticket, readiness and thermal pressure are
    // checked again just before sending.
    if (!ticketIsCurrent()) co_return;
    if (!isFanControlReady() || pendingAdministration_ > 0) co_return;
    if (thermalPressure_()) {
        co_await handleOperationFailure(FanControlFailure::thermalPressure);
        co_return;
    }
    // The fan is recorded as unfinished before the command goes out, so a saved trace exists even
    // if the command never returns. A fan already marked needs no second save.
    FanControlRecord marked = curveRecord_;
    marked.unfinishedFanIDs.insert(hold->fanID);
    if (marked != curveRecord_) {
        bool saved = true;
        try {
            persistCurveRecord(marked);
        } catch (const FanControlError&) {
            saved = false;
        }
        if (!saved) {
            co_await handleOperationFailure(FanControlFailure::storageFailed);
            co_return;
        }
    }
    // C++ forbids co_await inside a catch block, so the exception is kept and handled after it.
    std::exception_ptr failure;
    try {
        co_await fanController_->hold(hold->fanIndex, hold->rpm);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        co_await handleOperationFailure(failure);
        co_return;
    }
    // A newer hold or a cancel may have arrived during the command; its outcome then no longer
    // belongs in the state.
    if (!ticketIsCurrent()) co_return;
    const Fan* observed = findFan(observedFans_, hold->fanID);
    if (thermalPressure_() || !observed || observed->controllableRPMRange() != hold->range) {
        co_await handleOperationFailure(FanControlFailure::invalidRange);
        co_return;
    }
    // The curve session stays listed until the hold has succeeded, so a failed command does not
    // erase it here.
    activeCurves_.erase(hold->fanID);
    manualFanSpeeds_[hold->fanID] = hold->rpm;
    // While a preset is being applied, the preset code sets the active preset itself once all fans
    // are done.
    if (!pendingCoolingPreset_) activeCoolingPreset_ = CoolingPreset::custom;
    changed();
    callDidChange();
}

void SensorsViewModel::clearCurveForHold(const std::string& fanID) {
    curveTickets_.erase(fanID);
    applyingCurves_.erase(fanID);
    curveNotices_.erase(fanID);
    if (!hasLoadedCurveRecord_) {
        // The record is not loaded yet, so the stop is remembered by fan id instead of being
        // saved.
        stoppedCurveIDsAfterLoad_.insert(fanID);
        return;
    }
    FanControlRecord stopped = curveRecord_;
    if (auto saved = stopped.curves.find(fanID); saved != stopped.curves.end()) {
        saved->second.restoration = FanCurveRestoration::stopped;
    }
    if (stopped == curveRecord_) return;
    try {
        persistCurveRecord(stopped);
    } catch (const FanControlError&) {
        // The failure is passed on through this field, which holdFan reads right after the call.
        fanControlFailure_ = FanControlFailure::storageFailed;
    }
}

// Forgets the request but leaves manualFanSpeeds_ as it is, and leaves notifying observers to the
// caller.
void SensorsViewModel::cancelHold(const std::string& fanID) {
    if (auto task = pendingHolds_.find(fanID); task != pendingHolds_.end()) {
        task->second.cancel();
        pendingHolds_.erase(task);
    }
    holdTickets_.erase(fanID);
    draftFanSpeeds_.erase(fanID);
}

void SensorsViewModel::cancelHolds() {
    for (auto& [fanID, task] : pendingHolds_) task.cancel();
    pendingHolds_.clear();
    holdTickets_.clear();
    draftFanSpeeds_.clear();
}

}  // namespace pelorix

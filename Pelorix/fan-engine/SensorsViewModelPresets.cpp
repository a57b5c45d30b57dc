/*
 * Applies a cooling preset to every observed fan and reports how far that got. applyCoolingPreset
 * sends Automatic and Custom down their own paths, checks the rest against the current state, then
 * awaits one curve or fixed hold per fan. A failure on one fan releases them all, and a final
 * check covers changes made during the waits. Full blast then becomes active at once, while curve
 * presets go through recordCurvePreset, which must save the record first. coolingPresetTicket_
 * marks the run in charge, and pendingCoolingPreset_ feeds the status text until the run ends.
 */
#include <algorithm>
#include <cmath>

#include "Pelorix/fan-engine/FanEngineLookups.h"
#include "Pelorix/fan-engine/SensorsViewModel.h"
#include "Pelorix/preferences/AppPreferences.h"

// Cooling presets: whether one can be chosen, applying it fan by fan, the cooling status line
// and whether the saved curves still carry out a curve preset's plan.

namespace pelorix {

namespace {

std::string name(CoolingPreset preset) {
    return std::string(displayName(preset));
}

// An empty optional equals none of these values, so no failure gives false.
bool isUnconfirmingFailure(const std::optional<FanControlFailure>& failure) {
    return failure == FanControlFailure::connectionLost || failure == FanControlFailure::timedOut ||
           failure == FanControlFailure::releaseFailed;
}

}  // namespace

// Tells whether the plan's control sensor has a temperature recent enough to start a curve from.
// The age is taken from the capture time of the snapshot, not from the time it was received.
bool SensorsViewModel::hasFreshPresetReading(const CoolingProfile& plan) const {
    const TemperatureSensorSnapshot* snapshot = validSnapshot();
    if (!snapshot) return false;
    // Readings with the control sensor's id but no temperature do not count.
    const TemperatureSensorReading* reading = nullptr;
    for (const auto& candidate : snapshot->sensors) {
        if (candidate.id == plan.sourceID && candidate.celsius) {
            reading = &candidate;
            break;
        }
    }
    if (!reading || !snapshot->capture) return false;
    const std::int64_t time = snapshot->capture->milliseconds;
    const std::int64_t now = fanControlNow_();
    // The reading must not predate curveInputEpoch_ or lie in the future, and must be under 15
    // seconds old. At now = 100000, a capture at 85001 passes with an age of 14999, while one at
    // 85000 fails.
    return time >= curveInputEpoch_ && time >= 0 && time <= now && now - time < 15000;
}

// Returns the first obstacle found, or nullopt when the preset can be chosen. Settings and helper
// setup come first because later checks mean little without them.
std::optional<std::string> SensorsViewModel::coolingPresetUnavailableReason(CoolingPreset preset) const {
    if (!appPreferences_ || !appPreferences_->fanControlEnabled.value()) {
        return "Enable Fan Control in Settings to choose a cooling preset.";
    }
    if (fanControlHelperStatus_ != FanControlHelperStatus::installed) {
        return "Finish Fan Control setup before choosing a cooling preset.";
    }
    // Automatic stays available after a failure, as it is the way back to system control.
    if (preset != CoolingPreset::automatic && fanControlFailure_) return std::string(failureText(*fanControlFailure_));
    // Presets without a temperature curve need neither a plan nor a fresh sensor reading.
    if (!usesTemperatureCurve(preset)) return std::nullopt;
    const auto plan = CoolingProfile::make(fanControlHardwareModel_, observedFans_);
    if (!plan) return "Cooling presets need a readable speed range for every fan.";
    if (hasFreshPresetReading(*plan)) return std::nullopt;
    return "Waiting for a fresh reading from the preset\u2019s temperature sensor.";
}

// Clearing the ticket also stops a run suspended in applyCoolingPreset: its own ticket no longer
// matches when it resumes, so it returns without touching further fans.
void SensorsViewModel::cancelPendingPreset() {
    queuedCoolingPreset_.reset();
    showsFanControlExplanation_ = false;
    coolingPresetTicket_.reset();
    pendingCoolingPreset_.reset();
}

platform::Task<void> SensorsViewModel::applyCoolingPreset(CoolingPreset preset) {
    // Automatic skips the availability check, so a release can be requested even when fan control
    // is disabled or has failed.
    if (preset != CoolingPreset::automatic) {
        if (auto reason = coolingPresetUnavailableReason(preset)) {
            coolingPresetMessage_ = *reason;
            changed();
            co_return;
        }
    }
    coolingPresetMessage_.reset();
    if (preset == CoolingPreset::custom) {
        changed();
        co_await chooseCustomCooling(false);
        co_return;
    }
    // Choosing anything other than Custom ends the custom edit and discards its draft.
    isEditingCustomCooling_ = false;
    customCoolingDraft_.reset();
    if (preset == CoolingPreset::automatic) {
        stopAllCurves();
        changed();
        (void)co_await releaseAllToAutomatic();
        co_return;
    }
    const auto finishWith = [this](std::optional<std::string> message) {
        coolingPresetMessage_ = std::move(message);
        changed();
    };
    if (!isVisible_ || isSleeping_ || isTerminating_) {
        finishWith("Show Sensors in the menu bar and wait for Fan Control readiness.");
        co_return;
    }
    // The empty check is needed because all_of is true for an empty list, which would let a preset
    // succeed with no fans.
    const bool everyFanUsable =
        !observedFans_.empty() && std::all_of(observedFans_.begin(), observedFans_.end(), [](const Fan& fan) {
            return Fan::smcIndex(fan.id) && fan.controllableRPMRange();
        });
    if (!everyFanUsable) {
        finishWith(name(preset) + " needs a readable hardware range for every fan.");
        co_return;
    }
    if (fanControlFailure_) {
        finishWith(std::string(failureText(*fanControlFailure_)));
        co_return;
    }
    if (thermalPressure_()) {
        finishWith("Wait for the system\u2019s thermal pressure to subside before applying.");
        co_return;
    }
    if (!isFanControlReady() || pendingAdministration_ > 0) {
        if (pendingAdministration_ > 0) {
            // Only a release in progress queues the preset for later; the other refusals leave
            // nothing waiting.
            queuedCoolingPreset_ = preset;
            finishWith("Waiting for Automatic before applying " + name(preset) + ".");
        } else {
            changed();
        }
        co_return;
    }

    stopAllCurves();
    // Dropping the hold tickets keeps an earlier fixed speed request from recording its result
    // during this run.
    cancelHolds();
    const platform::Uuid ticket = platform::Uuid::random();
    coolingPresetTicket_ = ticket;
    pendingCoolingPreset_ = preset;
    changed();
    // Samples can replace observedFans_ during the awaits below. The copy keeps the loop valid and
    // is the baseline for the hardware comparison afterwards.
    const std::vector<Fan> fans = observedFans_;
    const auto plan = CoolingProfile::make(fanControlHardwareModel_, fans);
    // An empty curve selects the fixed maximum speed path in the loop and in the final check.
    std::optional<FanTemperatureCurve> curve;
    if (plan && preset == CoolingPreset::gentle) curve = plan->gentle;
    if (plan && preset == CoolingPreset::aggressive) curve = plan->aggressive;

    for (const auto& fan : fans) {
        bool succeeded = false;
        if (curve) {
            succeeded = co_await applyTemperatureCurve(fan.id, curve->sourceID, curve->startTemperature,
                                                       curve->fullSpeedTemperature, false);
        } else {
            // Rounding down keeps the target within the reported maximum: 5999.7 becomes 5999.
            const std::int64_t rpm = static_cast<std::int64_t>(std::floor(*fan.maximumRPM));
            co_await holdFan(fan.id, rpm, true);
            // holdFan returns no result, so success is read from the recorded speed. A hold that
            // was refused, failed or clamped to another value does not match.
            const auto held = manualFanSpeeds_.find(fan.id);
            succeeded = held != manualFanSpeeds_.end() && held->second == rpm;
        }
        // This comes before the success check, since a run that was taken over must not release
        // fans the new owner may already be driving.
        if (coolingPresetTicket_ != ticket) co_return;  // taken over; nothing is undone here
        if (!succeeded) {
            (void)co_await releaseAllToAutomatic();
            finishWith("The preset could not be applied. Review Fan Control status and try again.");
            co_return;
        }
    }

    // Fans handled early in the loop can lose their curve or speed while later ones are awaited,
    // so each one is checked again at the end.
    const auto inPresetState = [&](const Fan& fan) {
        if (curve) {
            const auto session = activeCurves_.find(fan.id);
            return session != activeCurves_.end() && session->second.controller.curve == *curve;
        }
        const auto range = fan.controllableRPMRange();
        const auto held = manualFanSpeeds_.find(fan.id);
        if (!range) return held == manualFanSpeeds_.end();
        return held != manualFanSpeeds_.end() && held->second == range->upper;
    };
    if (!fansMatchObservedFans(fans) || thermalPressure_() || !std::all_of(fans.begin(), fans.end(), inPresetState)) {
        // The message depends on the result: it claims a return to Automatic only if the release
        // was confirmed.
        const bool released = co_await releaseAllToAutomatic();
        finishWith(released ? "Fan hardware changed while applying. Control returned to Automatic."
                            : "Fan hardware changed while applying. System control is unconfirmed; review Fan "
                              "Control status.");
        co_return;
    }
    if (!curve) {
        activeCoolingPreset_ = CoolingPreset::fullBlast;
        cancelPendingPreset();
        changed();
        co_return;
    }
    co_await recordCurvePreset(preset, *curve, fans);
}

// Saves an applied curve preset and makes it active only after the save succeeds. The preset stays
// pending until then.
platform::Task<void> SensorsViewModel::recordCurvePreset(CoolingPreset preset, const FanTemperatureCurve& curve,
                                                         const std::vector<Fan>& fans) {
    std::optional<FanControlFailure> failure;
    const TemperatureSensorSnapshot* snapshot = validSnapshot();
    const TemperatureSensorReading* reading = snapshot ? findReading(snapshot->sensors, curve.sourceID) : nullptr;
    SavedFanCurves saved;
    // Applying to several fans takes time, so availability and the sensor reading are looked up
    // again.
    if (coolingPresetUnavailableReason(preset) || !reading) {
        failure = FanControlFailure::curveExpired;
    } else {
        for (const auto& fan : fans) {
            const auto session = activeCurves_.find(fan.id);
            std::optional<FanCurveBinding> binding;
            if (fanControlMachineID_ && !fanControlMachineID_->empty()) {
                binding = bindingFor(fanControlMachineID_, fan, *reading);
            }
            // The binding in the running session must equal one built now from the machine id, fan
            // and reading. A missing session or any difference fails the whole preset, so no
            // partial set of curves is saved.
            if (session == activeCurves_.end() || !binding || session->second.binding != *binding) {
                failure = FanControlFailure::curveExpired;
                break;
            }
            saved[fan.id] = SavedFanCurve{curve, session->second.binding, FanCurveRestoration::eligible};
        }
    }
    if (!failure) {
        // When one curve preset follows another, customCurves is already filled and is kept.
        // Copying curves again would replace the user's curves with those of the previous preset.
        FanControlRecord record = curveRecord_;
        // The Custom curves survive while a curve preset is in force.
        record.customCurves = curveRecord_.customCurves ? curveRecord_.customCurves : curveRecord_.curves;
        record.curves = std::move(saved);
        record.preset = preset;
        try {
            persistCurveRecord(record);
        } catch (const FanControlError& error) {
            failure = error.failure;
        }
    }
    if (failure) {
        co_await enqueueFailure(*failure);
        co_return;
    }
    activeCoolingPreset_ = preset;
    cancelPendingPreset();
    changed();
}

// The order of the checks sets the priority: unconfirmed control outranks a stopped curve, and a
// stopped curve outranks one waiting for input.
std::string SensorsViewModel::coolingStatusText() const {
    if (initialReleaseUnconfirmed_) return "System control unconfirmed";
    if (pendingCoolingPreset_) return "Applying " + name(*pendingCoolingPreset_) + "\u2026";
    if (isUnconfirmingFailure(fanControlFailure_)) return "System control unconfirmed";
    if (fanControlFailure_) return "Custom cooling stopped";
    const std::string recorded = name(curveRecord_.preset.value_or(CoolingPreset::custom));
    bool stopped = !curveNotices_.empty();
    bool waiting = false;
    for (const auto& [fanID, saved] : curveRecord_.curves) {
        if (saved.restoration == FanCurveRestoration::fault || saved.restoration == FanCurveRestoration::interrupted ||
            saved.restoration == FanCurveRestoration::hardwareChanged) {
            stopped = true;
        }
        // An eligible curve without a running session has been saved but is not driving its fan
        // yet.
        if (saved.restoration == FanCurveRestoration::eligible && !activeCurves_.contains(fanID)) waiting = true;
    }
    if (stopped) {
        // With two saved curves, one interrupted and one still running, the text says partially
        // stopped; with no curve or fixed speed left it says stopped.
        const bool partly = !activeCurves_.empty() || !manualFanSpeeds_.empty();
        return recorded + (partly ? " \u00b7 Partially stopped" : " \u00b7 Stopped");
    }
    if (waiting) return recorded + " \u00b7 Waiting for fresh input";
    // This covers a custom setup whose record lists a manual fan although no fixed speed is held
    // now.
    if (activeCoolingPreset_ == CoolingPreset::custom && curveRecord_.customModes && manualFanSpeeds_.empty()) {
        for (const auto& [fanID, mode] : *curveRecord_.customModes) {
            if (mode == FanControlMode::manual) return "Custom \u00b7 Curves resumed; fixed speeds are Automatic";
        }
    }
    return name(activeCoolingPreset_) + " is active";
}

// True only if the saved curves cover exactly the planned fans, with the plan's curve and a
// binding that still fits the current hardware.
bool SensorsViewModel::curveRecordMatchesPreset(CoolingPreset preset,
                                                const std::vector<TemperatureSensorReading>& readings,
                                                const std::vector<Fan>& fans) const {
    if (!usesTemperatureCurve(preset)) return false;
    const auto plan = CoolingProfile::make(fanControlHardwareModel_, fans);
    if (!plan) return false;
    const FanTemperatureCurve& curve = preset == CoolingPreset::gentle ? plan->gentle : plan->aggressive;
    std::set<std::string> recorded;
    for (const auto& [fanID, saved] : curveRecord_.curves) recorded.insert(fanID);
    std::set<std::string> planned;
    for (const auto& [fanID, range] : plan->fanRanges) planned.insert(fanID);
    // Comparing whole sets rejects a planned fan with no saved curve as well as a saved curve for
    // a fan outside the plan.
    if (recorded != planned) return false;
    const TemperatureSensorReading* reading = findReading(readings, plan->sourceID);
    if (!reading) return false;
    return std::all_of(fans.begin(), fans.end(), [&](const Fan& fan) {
        const auto saved = curveRecord_.curves.find(fan.id);
        if (saved == curveRecord_.curves.end() || saved->second.curve != curve) return false;
        const auto binding = bindingFor(fanControlMachineID_, fan, *reading);
        return binding && *binding == saved->second.binding;
    });
}

}  // namespace pelorix

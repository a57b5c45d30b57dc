/*
 * Builds the editable draft for custom cooling, explains what blocks it, and applies it to the
 * observed fans one after another. Each fan goes through applyTemperatureCurve or holdFan, and the
 * first failure releases all fans to automatic. Awaits let other requests in between, so the
 * ticket in coolingPresetTicket_ is compared around each fan and the hardware is compared again at
 * the end. The record is saved, and the draft closed, only when every fan runs as drafted.
 */
#include <charconv>
#include <cmath>

#include <QLocale>

#include "Pelorix/fan-engine/FanEngineLookups.h"
#include "Pelorix/fan-engine/SensorsViewModel.h"
#include "Pelorix/preferences/AppPreferences.h"

// Custom cooling: the editor's draft, why it cannot be applied yet, and applying it fan by fan.

namespace pelorix {

namespace {

// The user's locale for the temperature texts of a new draft.
std::string currentLocaleName() {
    return QLocale().name().toStdString();
}

}  // namespace

// Sources are tried in order: the last applied draft, a speed held under the custom preset, the
// recorded mode, and finally whether a saved curve exists.
CustomFanDraft SensorsViewModel::makeCustomFanDraft(const Fan& fan) const {
    if (savedCustomCoolingDraft_) {
        if (auto saved = savedCustomCoolingDraft_->fans.find(fan.id); saved != savedCustomCoolingDraft_->fans.end()) {
            return saved->second;
        }
    }
    const std::optional<FanTemperatureCurve> curve = savedCurve(fan.id);
    CustomFanDraft draft;
    draft.curveDraft = FanCurveDraft::make(curve, fan.id, currentLocaleName());
    // A held speed counts only under the custom preset, since another preset may have set it.
    if (activeCoolingPreset_ == CoolingPreset::custom) {
        if (auto held = manualFanSpeeds_.find(fan.id); held != manualFanSpeeds_.end()) {
            draft.mode = CustomFanDraft::Mode::manual;
            draft.rpm = decimalText(held->second);
            return draft;
        }
    }
    std::optional<FanControlMode> recorded;
    if (curveRecord_.customModes) {
        if (auto mode = curveRecord_.customModes->find(fan.id); mode != curveRecord_.customModes->end()) {
            recorded = mode->second;
        }
    }
    if (recorded) {
        draft.mode = *recorded == FanControlMode::curve ? CustomFanDraft::Mode::curve : CustomFanDraft::Mode::manual;
    } else {
        // With no recorded mode, a saved curve selects curve mode and its absence selects manual.
        draft.mode = curve ? CustomFanDraft::Mode::curve : CustomFanDraft::Mode::manual;
    }
    if (const auto range = fan.controllableRPMRange()) {
        // The suggested speed starts from the current reading, or from the lower limit if that is
        // missing or not finite, and is then clamped. For a range of 1200 to 5000, a reading of 0
        // gives 1200 and 5600 gives 5000.
        double speed = fan.speedRPM && std::isfinite(*fan.speedRPM) ? *fan.speedRPM : double(range->lower);
        speed = std::min(std::max(speed, double(range->lower)), double(range->upper));
        draft.rpm = decimalText(roundedRPM(speed));
    }
    return draft;
}

// Opens the editor without applying anything. If another preset was being applied, that work is
// cancelled and the fans return to automatic.
platform::Task<void> SensorsViewModel::chooseCustomCooling(bool showsFanControlSettings) {
    if (auto reason = coolingPresetUnavailableReason(CoolingPreset::custom)) {
        coolingPresetMessage_ = *reason;
        changed();
        co_return;
    }
    queuedCoolingPreset_.reset();
    coolingPresetMessage_.reset();
    const bool presetWasApplying = pendingCoolingPreset_.has_value();
    // An existing draft is kept, so reopening the editor does not discard unsaved edits.
    if (!customCoolingDraft_) {
        CustomCoolingDraft draft;
        for (const auto& fan : observedFans_) draft.fans[fan.id] = makeCustomFanDraft(fan);
        draft.selectedFanID = observedFans_.empty() ? std::string() : observedFans_.front().id;
        customCoolingDraft_ = std::move(draft);
    }
    isEditingCustomCooling_ = true;
    changed();
    if (showsFanControlSettings && showFanControlSettings_) showFanControlSettings_();
    if (!presetWasApplying) co_return;
    // Tickets are cleared before the release, so a curve start that is still suspended finds
    // itself stale and cannot take its fan again.
    stopAllCurves();
    const bool released = co_await releaseAllToAutomatic();
    // The editor may have been cancelled during the release, in which case the message about a
    // kept draft would be wrong.
    if (released && isEditingCustomCooling_) {
        coolingPresetMessage_ = "The pending preset was cancelled. Fans are Automatic; Custom is still a draft.";
        changed();
    }
}

void SensorsViewModel::modifyCustomCoolingDraft(const std::function<void(CustomCoolingDraft&)>& change) {
    if (!customCoolingDraft_) return;
    change(*customCoolingDraft_);
    changed();
}

// Returns the first obstacle found, from general conditions down to single fans. An empty result
// also occurs when there is no draft, so callers have to check for one separately.
std::optional<std::string> SensorsViewModel::customCoolingApplyBlockReason() const {
    if (!customCoolingDraft_) return std::nullopt;
    const CustomCoolingDraft& draft = *customCoolingDraft_;
    std::set<std::string> drafted;
    for (const auto& [fanID, fan] : draft.fans) drafted.insert(fanID);
    std::set<std::string> observed;
    for (const auto& fan : observedFans_) observed.insert(fan.id);
    // Both sets must match exactly. A draft for one fan is blocked when two are observed, and so
    // is a draft that names a fan no longer present.
    if (drafted.empty() || drafted != observed) {
        return "Fan hardware changed. Cancel and reopen Custom to review this computer\u2019s fans.";
    }
    if (fanControlFailure_) return std::string(failureText(*fanControlFailure_));
    if (!appPreferences_ || !appPreferences_->fanControlEnabled.value()) return "Enable Fan Control to apply Custom.";
    if (!isVisible_) return "Show Sensors in the menu bar to apply Custom.";
    if (fanControlHelperStatus_ != FanControlHelperStatus::installed)
        return "Finish Fan Control setup before applying.";
    if (thermalPressure_()) return "Wait for the system\u2019s thermal pressure to subside before applying.";
    if (isSleeping_ || isTerminating_ || pendingAdministration_ > 0) return "Waiting for Fan Control readiness.";
    for (const auto& fan : observedFans_) {
        const auto entry = draft.fans.find(fan.id);
        if (entry == draft.fans.end()) continue;
        const auto range = fan.controllableRPMRange();
        if (!range || !Fan::smcIndex(fan.id)) return fan.name + ": hardware range unavailable.";
        if (entry->second.mode == CustomFanDraft::Mode::curve) {
            const auto curve = entry->second.curveDraft.curve();
            if (!curve) return fan.name + ": choose a sensor and enter 0 \u2264 start < full speed < 150\u00b0C.";
            if (!fanControlMachineID_) return "This computer could not be identified. Restart Pelorix and try again.";
            const TemperatureSensorSnapshot* snapshot = validSnapshot();
            // A reading can only come from a snapshot, so once the check below passes, the
            // snapshot is not null either.
            const TemperatureSensorReading* reading =
                snapshot ? findReading(snapshot->sensors, curve->sourceID) : nullptr;
            if (!reading || !reading->celsius) return fan.name + ": the selected sensor has no current temperature.";
            const std::int64_t now = fanControlNow_();
            const auto& capture = snapshot->capture;
            // This is the same window as in isFreshCapture: an age of 14999 ms passes and 15000 ms
            // blocks.
            if (!capture || capture->milliseconds < curveInputEpoch_ || capture->milliseconds < 0 ||
                now - capture->milliseconds < 0 || now - capture->milliseconds >= 15000) {
                return "Waiting for a fresh control temperature.";
            }
        } else {
            const auto rpm = entry->second.rpmValue();
            // Text that gives no number and a number outside the range lead to the same message,
            // which names both limits.
            if (!rpm || !range->contains(*rpm)) {
                return fan.name + ": enter a speed from " + decimalText(range->lower) + " to " +
                       decimalText(range->upper) + " RPM.";
            }
        }
    }
    return std::nullopt;
}

void SensorsViewModel::cancelCustomCooling() {
    // Once custom cooling is being applied the draft can no longer be cancelled, because
    // applyCustomCooling still has to finish or report its failure.
    if (!isEditingCustomCooling_ || pendingCoolingPreset_ == CoolingPreset::custom) return;
    showsFanControlExplanation_ = false;
    queuedCoolingPreset_.reset();
    coolingPresetMessage_.reset();
    customCoolingDraft_.reset();
    isEditingCustomCooling_ = false;
    changed();
}

// Fans are compared by identifier, regardless of order, and then by controllable range. A range
// that changed during the waits therefore counts as different hardware even when the identifiers
// are the same.
bool SensorsViewModel::fansMatchObservedFans(const std::vector<Fan>& fans) const {
    std::set<std::string> given;
    for (const auto& fan : fans) given.insert(fan.id);
    std::set<std::string> observed;
    for (const auto& fan : observedFans_) observed.insert(fan.id);
    if (given != observed) return false;
    return std::all_of(fans.begin(), fans.end(), [this](const Fan& fan) {
        const Fan* current = findFan(observedFans_, fan.id);
        return current && current->controllableRPMRange() == fan.controllableRPMRange();
    });
}

// A fan must follow the drafted mode and not the other one as well: a curve with a leftover held
// speed does not match, nor does a held speed with an active curve.
bool SensorsViewModel::fanMatchesCustomDraft(const std::string& fanID, const CustomFanDraft& draft) const {
    const auto session = activeCurves_.find(fanID);
    const auto held = manualFanSpeeds_.find(fanID);
    if (draft.mode == CustomFanDraft::Mode::curve) {
        std::optional<FanTemperatureCurve> running;
        if (session != activeCurves_.end()) running = session->second.controller.curve;
        // Two empty optionals compare equal, so an incomplete curve draft would match an idle fan.
        // applyCustomCooling rejects such a draft earlier, when it asks for the curve.
        return running == draft.curveDraft.curve() && held == manualFanSpeeds_.end();
    }
    std::optional<std::int64_t> speed;
    if (held != manualFanSpeeds_.end()) speed = held->second;
    return speed == draft.rpmValue() && session == activeCurves_.end();
}

platform::Task<bool> SensorsViewModel::applyCustomCooling() {
    if (!customCoolingDraft_) co_return false;
    // A copy, because modifyCustomCoolingDraft can change the member during the waits below. What
    // is applied, verified and saved is the draft as it was at this moment.
    const CustomCoolingDraft draft = *customCoolingDraft_;
    if (customCoolingApplyBlockReason()) co_return false;
    if (pendingCoolingPreset_) co_return false;
    stopAllCurves();
    cancelHolds();
    // Checked again because stopAllCurves may just have published a storage failure while saving
    // the stopped marks.
    if (fanControlFailure_) {
        (void)co_await releaseAllToAutomatic();
        co_return false;
    }
    // Identifies this run. If the member holds another ticket after a wait, a different request
    // has taken over and this run leaves without releasing fans or writing a message.
    const platform::Uuid ticket = platform::Uuid::random();
    coolingPresetTicket_ = ticket;
    pendingCoolingPreset_ = CoolingPreset::custom;
    coolingPresetMessage_.reset();
    changed();
    // Copied because observedFans_ may be replaced during an await, which would invalidate the
    // loop's iterators.
    const std::vector<Fan> fans = observedFans_;

    for (const auto& fan : fans) {
        if (coolingPresetTicket_ != ticket) co_return false;
        const auto entry = draft.fans.find(fan.id);
        bool succeeded = false;
        if (entry != draft.fans.end() && entry->second.mode == CustomFanDraft::Mode::curve) {
            if (const auto curve = entry->second.curveDraft.curve()) {
                // Passing false for resume means the start neither requires saved permission nor
                // saves the curve. That happens below for all fans together.
                succeeded = co_await applyTemperatureCurve(fan.id, curve->sourceID, curve->startTemperature,
                                                           curve->fullSpeedTemperature, false);
            }
        } else if (entry != draft.fans.end()) {
            if (const auto rpm = entry->second.rpmValue()) {
                co_await holdFan(fan.id, *rpm, true);
                // The outcome of holdFan is read from manualFanSpeeds_, and only an entry with
                // exactly the requested speed counts as success.
                const auto held = manualFanSpeeds_.find(fan.id);
                succeeded = held != manualFanSpeeds_.end() && held->second == *rpm;
            }
        }
        if (coolingPresetTicket_ != ticket) co_return false;
        // No partial result is kept: if the first fan succeeds and the second fails, both go back
        // to automatic. The draft stays open for another attempt.
        if (!succeeded) {
            (void)co_await releaseAllToAutomatic();
            coolingPresetMessage_ =
                "Custom could not be applied. Your edits are kept; review the control status and try again.";
            changed();
            co_return false;
        }
    }

    std::optional<FanControlFailure> failure;
    // Each fan is checked once more, since one set early in the loop may have lost its curve or
    // speed while later ones were being applied.
    const bool everyFanAsDrafted = std::all_of(draft.fans.begin(), draft.fans.end(), [this](const auto& entry) {
        return fanMatchesCustomDraft(entry.first, entry.second);
    });
    if (!fansMatchObservedFans(fans) || fanControlFailure_ || thermalPressure_() || !everyFanAsDrafted) {
        failure = FanControlFailure::unavailable;
    }
    FanControlRecord record = curveRecord_;
    if (!failure) {
        SavedFanCurves curves = curveRecord_.customCurves ? *curveRecord_.customCurves : curveRecord_.curves;
        // All curves start as stopped, and only those used by this draft become eligible below. A
        // fan switched to manual keeps its old curve for the editor but cannot have it resumed.
        for (auto& [fanID, saved] : curves) saved.restoration = FanCurveRestoration::stopped;
        std::map<std::string, FanControlMode> modes;
        for (const auto& [fanID, fanDraft] : draft.fans) {
            modes[fanID] =
                fanDraft.mode == CustomFanDraft::Mode::curve ? FanControlMode::curve : FanControlMode::manual;
        }
        const TemperatureSensorSnapshot* snapshot = validSnapshot();
        const std::int64_t now = fanControlNow_();
        for (const auto& [fanID, fanDraft] : draft.fans) {
            if (fanDraft.mode != CustomFanDraft::Mode::curve) continue;
            const auto curve = fanDraft.curveDraft.curve();
            const auto session = activeCurves_.find(fanID);
            const bool freshCapture = snapshot && snapshot->capture && snapshot->capture->milliseconds >= 0 &&
                                      now - snapshot->capture->milliseconds >= 0 &&
                                      now - snapshot->capture->milliseconds < 15000;
            const Fan* fan = freshCapture ? findFan(snapshot->fans, fanID) : nullptr;
            const TemperatureSensorReading* reading =
                freshCapture && curve ? findReading(snapshot->sensors, curve->sourceID) : nullptr;
            std::optional<FanCurveBinding> binding;
            if (fan && reading && reading->celsius) binding = bindingFor(fanControlMachineID_, *fan, *reading);
            // The running session must have the drafted curve and the same binding as the current
            // hardware. Otherwise a curve could be saved as eligible for a sensor or fan it was
            // not started with.
            if (session == activeCurves_.end() || !curve || session->second.controller.curve != *curve || !binding ||
                *binding != session->second.binding) {
                failure = FanControlFailure::curveExpired;
                break;
            }
            curves[fanID] = SavedFanCurve{*curve, session->second.binding, FanCurveRestoration::eligible};
        }
        // This has to be a copy, because the same map is moved into customCurves two lines further
        // down.
        record.curves = curves;
        record.customModes = std::move(modes);
        record.customCurves = std::move(curves);
        record.preset = CoolingPreset::custom;
    }
    // Saving comes before any change to the editor state, so a failed write leaves the draft open
    // with its edits.
    if (!failure) {
        try {
            persistCurveRecord(record);
        } catch (const FanControlError& error) {
            failure = error.failure;
        }
    }
    if (failure) {
        co_await enqueueFailure(*failure);
        co_return false;
    }
    // Kept so that makeCustomFanDraft can show the same entries the next time the editor opens.
    savedCustomCoolingDraft_ = draft;
    customCoolingDraft_.reset();
    isEditingCustomCooling_ = false;
    activeCoolingPreset_ = CoolingPreset::custom;
    cancelPendingPreset();
    changed();
    co_return true;
}

}  // namespace pelorix

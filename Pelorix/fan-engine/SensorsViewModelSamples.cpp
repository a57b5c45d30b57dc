/*
 * Takes each sensor sample into the view model and derives what the interface shows from it.
 * ingestSample refreshes fans, measurements, motion and histories in that order, then checks held
 * speeds and schedules the curve update. checkHeldFans gives all fans back to the system when a
 * held one can no longer be controlled. The remaining methods mostly read this state: the status
 * item, popover and fan rows are built from the held, draft and curve maps, with failures and
 * releases taking precedence over speeds.
 */
#include <charconv>
#include <cmath>

#include "Pelorix/fan-engine/FanEngineLookups.h"
#include "Pelorix/fan-engine/MeasurementOrder.h"
#include "Pelorix/fan-engine/SensorsViewModel.h"
#include "Pelorix/preferences/FeatureSettingActions.h"

// Sample ingestion, what the status item and popover read, and each fan's control row.

namespace pelorix {

namespace {

// Formats with one decimal and without regard to the locale, so 45.26 gives 45.3 with a point
// everywhere.
std::string oneDecimal(double value) {
    char buffer[64];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1).ptr;
    return std::string(buffer, end);
}

bool isUnconfirmingFailure(const std::optional<FanControlFailure>& failure) {
    return failure == FanControlFailure::connectionLost || failure == FanControlFailure::timedOut ||
           failure == FanControlFailure::releaseFailed;
}

// Keeps the identity and drops the values, so a fan stays listed while no valid reading exists.
Fan unavailableForm(const Fan& fan) {
    return Fan{fan.id, fan.name, std::nullopt, std::nullopt, std::nullopt};
}

}  // namespace

void SensorsViewModel::publish(const SensorsState& state) {
    ingestSample(state);
}

void SensorsViewModel::ingestSample(const SensorsState& state) {
    // The base class must be named here; a plain publish call would come back to ingestSample and
    // recurse without end.
    ModuleUsageViewModel<SensorsIndicator>::publish(state);
    const std::int64_t now = fanControlNow_();
    const TemperatureSensorSnapshot* snapshot = state.validSnapshot();
    switch (state.kind()) {
        case SensorsState::Kind::collecting:
        case SensorsState::Kind::unsupported:
            // These states carry no usable history, so measurements, fans and trends start over.
            sensorMeasurements_.clear();
            observedFans_.clear();
            sensorHistories_ = SensorHistoryStore{};
            break;
        case SensorsState::Kind::known:
        case SensorsState::Kind::unavailable:
            if (snapshot) {
                observedFans_ = snapshot->fans;
                std::vector<SensorMeasurement> catalog = SensorMeasurement::catalog(*snapshot, now);
                // Readings that vanished stay listed without a value; vanished fans go.
                for (const auto& previous : sensorMeasurements_) {
                    // If a sensor is missing from the new snapshot, its old entry is added back
                    // without a value. Fans are excluded because their list follows the snapshot
                    // exactly.
                    if (previous.section != SensorSection::fans && !findMeasurement(catalog, previous.id)) {
                        catalog.push_back(previous.madeUnavailable(now));
                    }
                }
                // The entries added back sit at the end, so the list has to be sorted after the
                // loop.
                sortMeasurements(catalog);
                sensorMeasurements_ = std::move(catalog);
            } else {
                // Without a valid snapshot the known fans and sensors remain, but their old values
                // must not pass as current.
                for (auto& fan : observedFans_) fan = unavailableForm(fan);
                for (auto& measurement : sensorMeasurements_) measurement = measurement.madeUnavailable(now);
            }
            break;
    }
    // The id is copied out before fanMotion_ is overwritten, so the new motion can be made with
    // the fan shown so far.
    const std::optional<std::string> shownFan =
        fanMotion_.fan ? std::optional<std::string>(fanMotion_.fan->id) : std::nullopt;
    fanMotion_ = FanMotion::make(observedFans_, shownFan);
    // Histories are recorded after the measurements are replaced, so this sample and its gaps are
    // what gets stored.
    sensorHistories_.record(sensorMeasurements_, now);
    if (snapshot) {
        hasFanHardware_ = !snapshot->fans.empty();
        // A valid sample is the sign that the machine is awake again.
        isSleeping_ = false;
        updateControlMonitoring();
    }
    changed();
    checkHeldFans();
    scheduleCurveUpdate();
}

// Looks for held or requested speeds on fans without a controllable range. One such fan is enough
// to cancel all holds and release every fan.
void SensorsViewModel::checkHeldFans() {
    std::set<std::string> controllable;
    // Without a valid snapshot the set stays empty, so any held speed counts as uncontrollable.
    // With nothing held, the loops below find no fault and no release is started.
    if (const TemperatureSensorSnapshot* snapshot = validSnapshot()) {
        for (const auto& fan : snapshot->fans) {
            if (fan.controllableRPMRange()) controllable.insert(fan.id);
        }
    }
    bool allHeldControllable = true;
    // Drafts are included so that a hold still on its way is also caught.
    for (const auto* held : {&manualFanSpeeds_, &draftFanSpeeds_}) {
        for (const auto& [fanID, rpm] : *held) {
            if (!controllable.contains(fanID)) allHeldControllable = false;
        }
    }
    if (allHeldControllable) return;
    cancelHolds();
    // The pointer is passed as a parameter because a coroutine copies parameters into its frame. A
    // capture would belong to the temporary lambda and be gone after the first suspension.
    spawnStrong([](SensorsViewModel* self) -> platform::Task<void> {
        if (self->isVisible_ && !self->isSleeping_ && !self->isTerminating_) self->markCurvesFaulted();
        (void)co_await self->releaseAllToAutomatic();
    }(this));
}

ModuleIndicatorPresentation SensorsViewModel::presentation() const {
    ModuleIndicatorPresentation presentation =
        SensorsIndicator::makeIndicatorPresentation(state(), menuBarPresentation());
    std::vector<std::string> modes;
    if (!manualFanSpeeds_.empty()) modes.emplace_back("Manual");
    if (!activeCurves_.empty()) modes.emplace_back("Temperature Curve");
    if (modes.empty()) return presentation;
    // With both kinds active the suffix reads "; Fans: Manual + Temperature Curve".
    std::string suffix = "; Fans: " + modes.front();
    if (modes.size() > 1) suffix += " + " + modes[1];
    presentation.tooltip += suffix;
    presentation.accessibilityLabel += suffix;
    return presentation;
}

platform::Size SensorsViewModel::popoverContentSize(double maximumHeight) {
    // The limit is set before the height is read, since the navigation computes the height
    // returned below.
    if (catalogNavigation_.setMaximumPopoverContentHeight(maximumHeight)) changed();
    return {320, popoverContentHeight()};
}

double SensorsViewModel::popoverContentHeight() const { return catalogNavigation_.popoverContentHeight(state()); }

void SensorsViewModel::setSensorSearch(std::string search) {
    if (catalogNavigation_.setSearch(std::move(search))) changed();
}

void SensorsViewModel::showSensorDetail(const std::string& pageID) {
    // A page that cannot be shown leaves the view unchanged and notifies nobody.
    if (!catalogNavigation_.show(pageID)) return;
    changed();
    callDidChange();
}

void SensorsViewModel::navigateBack() {
    catalogNavigation_.back();
    changed();
    callDidChange();
}

TemperatureTrend SensorsViewModel::hottestTemperatureSummary() const {
    return SensorsCatalogNavigation::hottestTemperatureTrend(
        sensorMeasurements_, sensorHistories_, state().kind() == SensorsState::Kind::collecting || isSleeping_);
}

void SensorsViewModel::setMenuBarSensor(const std::string& measurementID) {
    const auto choice = SensorsCatalogNavigation::menuBarChoice(sensorMeasurements_, measurementID);
    // An id that gives no valid choice leaves both the stored setting and the current display
    // untouched.
    if (!choice) return;
    if (featureSettingActions_) featureSettingActions_->setSelectedTemperatureSensorID(*choice);
    setMenuBarPresentation(SensorsMenuBarPresentation{*choice});
    callDidChange();
    changed();
}

std::vector<ControlTemperatureReading> SensorsViewModel::availableReadings() const {
    std::vector<ControlTemperatureReading> readings;
    if (const TemperatureSensorSnapshot* snapshot = validSnapshot()) {
        for (const auto& reading : snapshot->sensors) readings.push_back(controlReading(reading));
    }
    return readings;
}

// Gives the short state of a fan. Failures and releases come before any speed, because a stored
// target proves nothing while control is uncertain.
std::string SensorsViewModel::fanControlStateText(const std::string& fanID) const {
    if (initialReleaseUnconfirmed_ || isUnconfirmingFailure(fanControlFailure_)) return "Unconfirmed";
    if (pendingAdministration_ > 0) return "Releasing\u2026";
    if (auto curve = activeCurves_.find(fanID); curve != activeCurves_.end())
        return decimalText(curve->second.rpm) + " RPM";
    if (auto held = manualFanSpeeds_.find(fanID); held != manualFanSpeeds_.end())
        return decimalText(held->second) + " RPM";
    return "System managed";
}

// Returns nullopt if no curve runs on the fan. A running curve whose sensor has no temperature
// still gets a text, with "Unavailable" in place of the value.
std::optional<std::string> SensorsViewModel::curveSourceText(const std::string& fanID) const {
    const auto curve = activeCurves_.find(fanID);
    if (curve == activeCurves_.end()) return std::nullopt;
    std::string reading = "Unavailable";
    if (const TemperatureSensorSnapshot* snapshot = validSnapshot(); snapshot && !snapshot->sensors.empty()) {
        const auto* source = findReading(snapshot->sensors, curve->second.controller.curve.sourceID);
        if (source && source->celsius) reading = oneDecimal(*source->celsius) + "\u00b0C";
    }
    return curve->second.binding.sourceName + " \u00b7 " + reading;
}

bool SensorsViewModel::hasFanControlFailure() const {
    return fanControlFailure_.has_value() || initialReleaseUnconfirmed_;
}

std::optional<std::string> SensorsViewModel::fanControlNotice(const Fan& fan) const {
    // Taking the notice from the full row keeps it consistent with the mode and failure shown
    // there.
    return fanControlRow(fan).notice;
}

// Builds the row from maps that can overlap during a change, such as a draft beside a running
// curve, so the order of the checks decides what is shown.
FanControlRowPresentation SensorsViewModel::fanControlRow(const ObservedFan& fan) const {
    std::optional<std::int64_t> fixed;
    if (auto held = manualFanSpeeds_.find(fan.id); held != manualFanSpeeds_.end()) fixed = held->second;
    std::optional<std::int64_t> draft;
    if (auto pending = draftFanSpeeds_.find(fan.id); pending != draftFanSpeeds_.end()) draft = pending->second;
    const ActiveFanCurve* session = nullptr;
    if (auto running = activeCurves_.find(fan.id); running != activeCurves_.end()) session = &running->second;
    const bool applying = applyingCurves_.contains(fan.id);
    std::optional<std::string> curveNotice;
    // A live notice wins over the one derived from the saved restoration state.
    if (auto notice = curveNotices_.find(fan.id); notice != curveNotices_.end()) {
        curveNotice = notice->second;
    } else if (auto saved = curveRecord_.curves.find(fan.id); saved != curveRecord_.curves.end()) {
        curveNotice = curveRestorationNotice(saved->second.restoration);
    }
    // An unconfirmed initial release is treated as a failed release, so it takes the same status
    // path below.
    const std::optional<FanControlFailure> failure =
        initialReleaseUnconfirmed_ ? std::optional(FanControlFailure::releaseFailed) : fanControlFailure_;
    const bool releasing = pendingAdministration_ > 0;
    const std::optional<RPMRange> range = fan.controllableRPMRange();

    FanControlRowPresentation row;
    row.showsControls = isFanControlReady() && range && Fan::smcIndex(fan.id);
    // A draft turns the row to manual even while the old curve session still exists, since that
    // session is erased only after the hold succeeds.
    if (applying || (!draft && session)) {
        row.mode = FanControlMode::curve;
    } else if (fixed || draft) {
        row.mode = FanControlMode::manual;
    } else {
        row.mode = FanControlMode::automatic;
    }
    row.range = range;
    if (range) {
        // The slider value comes from the draft, then the curve target, the fixed speed, the
        // measured speed and last the lower limit. The finite and range checks guard the rounding
        // to an integer.
        std::int64_t rpm = range->lower;
        if (draft) {
            rpm = *draft;
        } else if (session) {
            rpm = session->rpm;
        } else if (fixed) {
            rpm = *fixed;
        } else if (fan.speedRPM && std::isfinite(*fan.speedRPM) && *fan.speedRPM >= 0 && *fan.speedRPM <= 100000) {
            rpm = roundedRPM(*fan.speedRPM);
        }
        // With a range of 1200 to 5000, a fan measured at 900 is shown at 1200.
        row.rpm = std::clamp(rpm, range->lower, range->upper);
    }
    if (isUnconfirmingFailure(failure)) {
        row.statusText = "System control unconfirmed";
    } else if (releasing) {
        row.statusText = "Releasing to Automatic\u2026";
    } else if (applying) {
        row.statusText = "Applying Curve\u2026";
    } else if (draft && (!fixed || *fixed != *draft)) {
        // A draft equal to the speed already held is not shown as a change: draft 3000 over fixed
        // 2000 reads as applying, 3000 over 3000 does not.
        row.statusText = "Applying \u00b7 " + decimalText(*draft) + " RPM";
    } else if (session) {
        row.statusText = "Curve \u00b7 Target " + decimalText(session->rpm) + " RPM";
    } else if (fixed) {
        row.statusText = "Manual \u00b7 " + decimalText(*fixed) + " RPM";
    } else {
        row.statusText = "Automatic";
    }
    if (failure) {
        // A failure leaves the row without a notice of its own; the failure is available through
        // hasFanControlFailure.
        row.notice.reset();
    } else if (releasing && row.mode == FanControlMode::automatic) {
        row.notice = row.statusText;
    } else if (row.mode != FanControlMode::curve) {
        // Curve rows get no notice, so an old stop message cannot appear beside a curve that is
        // running or being applied.
        row.notice = curveNotice;
    }
    return row;
}

}  // namespace pelorix

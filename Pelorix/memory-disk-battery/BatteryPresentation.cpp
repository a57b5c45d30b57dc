/*
 * Turns a battery state into the words, figures and symbol names that the popover and the status
 * item show. Both paths first ask the state for a valid measurement; without one, the state's kind
 * selects a fixed message. The status item also builds the popover presentation and takes its
 * tooltip texts from it, so the two agree on charge, state and time. Written texts are paired with
 * spoken ones, in which a dash or an abbreviation becomes full words.
 */
#include "Pelorix/memory-disk-battery/BatteryPresentation.h"

#include "Pelorix/modules/PercentTexts.h"

namespace pelorix {

namespace {

constexpr const char* emDash = "\u2014";

struct ChargingWords {
    const char* stateText;
    const char* spoken;
};

ChargingWords wordsOf(BatteryChargingState state) {
    switch (state) {
        case BatteryChargingState::charging: return {"Charging", "charging"};
        case BatteryChargingState::onBattery: return {"On Battery", "on battery"};
        case BatteryChargingState::charged: return {"Charged", "charged"};
        case BatteryChargingState::notCharging: return {"Not Charging", "not charging"};
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new charging state is left out.
    return {"Not Charging", "not charging"};
}

// Only exactly 1 takes the singular, so 0 gives "0 minutes".
std::string counted(int count, const char* singular, const char* plural) {
    return std::to_string(count) + " " + (count == 1 ? singular : plural);
}

BatteryPopoverPresentation::DetailRow timeRemainingRow(const BatterySample& sample) {
    using Detail = BatteryPopoverPresentation::Detail;
    const auto state = sample.chargingState;
    // Charged is tested first because the reader stores no estimate for it, and the next test
    // would then show a dash.
    if (state == BatteryChargingState::charged) return {Detail::timeRemaining, "Fully charged", "fully charged"};
    const auto& minutes = sample.estimatedMinutesRemaining;
    // A battery that is not charging gets the dash even if an estimate is set, since the suffix
    // below knows only two directions: until full and remaining.
    if (!minutes || state == BatteryChargingState::notCharging) {
        return {Detail::timeRemaining, emDash, "time estimate unavailable"};
    }
    const auto texts = batteryDurationTexts(*minutes);
    const char* suffix = state == BatteryChargingState::charging ? " until full" : " remaining";
    return {Detail::timeRemaining, texts.written + suffix, texts.spoken + suffix};
}

BatteryPopoverPresentation::DetailRow cycleCountRow(const BatterySample& sample) {
    using Detail = BatteryPopoverPresentation::Detail;
    if (!sample.cycleCount) return {Detail::cycleCount, emDash, "cycle count unavailable"};
    return {Detail::cycleCount, std::to_string(*sample.cycleCount), counted(*sample.cycleCount, "cycle", "cycles")};
}

BatteryPopoverPresentation::DetailRow conditionRow(const BatterySample& sample) {
    using Detail = BatteryPopoverPresentation::Detail;
    if (!sample.condition) return {Detail::condition, emDash, "condition unavailable"};
    if (*sample.condition == BatteryCondition::normal) return {Detail::condition, "Normal", "condition normal"};
    return {Detail::condition, "Service Recommended", "service recommended"};
}

}  // namespace

// Expects zero or more minutes, which a valid sample ensures. A zero part is dropped unless the
// whole duration is under an hour: 80 gives "1 hr 20 min", 120 gives "2 hr" and 0 gives "0 min".
BatteryDurationTexts batteryDurationTexts(int minutes) {
    std::string written;
    std::string spoken;
    if (minutes >= 60) {
        const int hours = minutes / 60;
        written = std::to_string(hours) + " hr";
        spoken = counted(hours, "hour", "hours");
    }
    // The second condition matters for 0 minutes; without it both texts would stay empty.
    if (minutes % 60 > 0 || minutes < 60) {
        const int rest = minutes % 60;
        if (!written.empty()) {
            written += " ";
            spoken += " ";
        }
        written += std::to_string(rest) + " min";
        spoken += counted(rest, "minute", "minutes");
    }
    return {written, spoken};
}

// The limits lie halfway between the quarters, so the nearest symbol is chosen: 0.37 shows 25
// percent, while 0.375 already shows 50.
std::string batteryLevelSymbol(double fraction) {
    if (fraction < 0.125) return "battery.0percent";
    if (fraction < 0.375) return "battery.25percent";
    if (fraction < 0.625) return "battery.50percent";
    if (fraction < 0.875) return "battery.75percent";
    return "battery.100percent";
}

BatteryPopoverPresentation BatteryPopoverPresentation::make(const BatteryState& batteryState) {
    BatteryPopoverPresentation presentation;
    // The dash stays in place without a measurement, and also when the fraction yields no percent
    // text.
    presentation.chargeValueText = emDash;
    auto sample = batteryState.measurement();
    if (!sample) {
        switch (batteryState.kind()) {
            case BatteryState::Kind::collecting:
                presentation.state = State::collecting;
                presentation.stateText = "Collecting\u2026";
                presentation.guidance = "Collecting battery information\u2026";
                presentation.accessibilityLabel = "Collecting battery information";
                return presentation;
            case BatteryState::Kind::noHardware:
                presentation.state = State::noHardware;
                presentation.stateText = "No Battery";
                presentation.guidance = "This computer has no internal battery.";
                presentation.accessibilityLabel = "This computer has no internal battery";
                return presentation;
            // A known state arrives here only when its sample is invalid, because measurement()
            // then returns nothing. It is presented as unavailable.
            case BatteryState::Kind::known:
            case BatteryState::Kind::unavailable: break;
        }
        presentation.state = State::unavailable;
        presentation.stateText = "Unavailable";
        presentation.guidance = "Battery information is currently unavailable.";
        presentation.accessibilityLabel = "Battery information unavailable";
        return presentation;
    }
    const double fraction = sample->chargeFraction();
    const auto words = wordsOf(sample->chargingState);
    presentation.state = State::measured;
    presentation.chargeFraction = fraction;
    if (auto percent = percentValueAndUnitText(fraction)) {
        presentation.chargeValueText = percent->value;
        presentation.chargeUnitText = percent->unit;
    }
    presentation.stateText = words.stateText;
    // The time row must stay first: batterySymbolPresentation reads the front row for its tooltip.
    presentation.detailRows = {timeRemainingRow(*sample), cycleCountRow(*sample), conditionRow(*sample)};
    presentation.accessibilityLabel = "Battery " + spokenPercentText(fraction) + ", " + words.spoken;
    // Appends the spoken form of each row in order. With 80 minutes left on battery, 1 cycle and
    // normal condition, this adds ", 1 hour 20 minutes remaining, 1 cycle, condition normal".
    for (const auto& row : presentation.detailRows) presentation.accessibilityLabel += ", " + row.accessibilityLabel;
    return presentation;
}

// make() sets the fraction only for a measured battery, so a level takes precedence and the switch
// covers the states without one.
std::string BatteryPopoverPresentation::symbolName() const {
    if (chargeFraction) return batteryLevelSymbol(*chargeFraction);
    switch (state) {
        case State::collecting: return "ellipsis.circle";
        case State::noHardware: return "desktopcomputer";
        case State::unavailable:
        case State::measured: break;
    }
    return "exclamationmark.triangle";
}

ModuleIndicatorPresentation batterySymbolPresentation(const BatteryState& state) {
    auto sample = state.measurement();
    if (!sample) {
        switch (state.kind()) {
            case BatteryState::Kind::collecting:
                return ModuleIndicatorPresentation::nothingToReport("Collecting battery information");
            case BatteryState::Kind::noHardware:
                return ModuleIndicatorPresentation::nothingToReport("No battery installed");
            case BatteryState::Kind::known:
            case BatteryState::Kind::unavailable: break;
        }
        return ModuleIndicatorPresentation::nothingToReport("Battery information unavailable");
    }
    const auto popover = BatteryPopoverPresentation::make(state);
    ModuleIndicatorPresentation presentation;
    // Charging shows the bolt symbol at any level, so the actual charge is then told only by the
    // tooltip and the accessibility label.
    presentation.symbolName = sample->chargingState == BatteryChargingState::charging
                                  ? "battery.100percent.bolt"
                                  : batteryLevelSymbol(sample->chargeFraction());
    presentation.tooltip =
        "Battery: " + popover.chargeValueText + popover.chargeUnitText + " \u2014 " + popover.stateText;
    // A missing estimate leaves a lone dash in the time row, which would add nothing to the
    // tooltip. The value is a std::string, so this compares the characters and not the pointers.
    if (!popover.detailRows.empty() && popover.detailRows.front().valueText != emDash) {
        presentation.tooltip += ", " + popover.detailRows.front().valueText;
    }
    presentation.accessibilityLabel =
        "Battery " + spokenPercentText(sample->chargeFraction()) + ", " + wordsOf(sample->chargingState).spoken;
    return presentation;
}

}  // namespace pelorix

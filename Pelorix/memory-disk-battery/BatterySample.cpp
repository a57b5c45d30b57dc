/*
 * Reads the internal battery from a list of power-source descriptions, each mapping text keys to
 * values of varying type. Small typed getters turn a missing key or a wrong type into an empty
 * optional, and their callers decide whether that is tolerable or an error. A read needs the whole
 * list to be readable, asks for the cycle count only if a battery is present, and then builds a
 * sample from the first present internal battery. No such battery gives an empty result, while
 * required data that is missing or contradictory throws.
 */
#include "Pelorix/memory-disk-battery/BatterySample.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/readers/PowerSources.h"

namespace pelorix {

namespace {

using platform::PowerSourceDescription;
using platform::PowerSourceValue;

// A number (never a truth value) that is whole and fits 32 bits.
std::optional<std::int32_t> integerValue(const std::optional<PowerSourceValue>& value) {
    const double* number = value ? std::get_if<double>(&*value) : nullptr;
    // A fractional value such as 12.5 is refused, not cut to 12.
    if (!number || !std::isfinite(*number) || std::trunc(*number) != *number) return std::nullopt;
    // The range is checked before the cast because converting a double that does not fit the
    // integer type is undefined behaviour. Both limits are exact as doubles.
    if (*number < -2147483648.0 || *number > 2147483647.0) return std::nullopt;
    return static_cast<std::int32_t>(*number);
}

std::optional<PowerSourceValue> entry(const PowerSourceDescription& description, const char* key) {
    auto found = description.find(key);
    if (found == description.end()) return std::nullopt;
    return found->second;
}

std::optional<std::int32_t> integer(const PowerSourceDescription& description, const char* key) {
    return integerValue(entry(description, key));
}

std::optional<bool> boolean(const PowerSourceDescription& description, const char* key) {
    auto value = entry(description, key);
    const bool* truth = value ? std::get_if<bool>(&*value) : nullptr;
    return truth ? std::optional<bool>(*truth) : std::nullopt;
}

std::optional<std::string> text(const PowerSourceDescription& description, const char* key) {
    auto value = entry(description, key);
    const std::string* string = value ? std::get_if<std::string>(&*value) : nullptr;
    return string ? std::optional<std::string>(*string) : std::nullopt;
}

[[noreturn]] void malformed() {
    throw BatterySnapshotError(BatterySnapshotErrorKind::malformedBattery);
}

bool isInternalBattery(const PowerSourceDescription& description) {
    // An empty optional never equals a string, so a source without a type is simply not an
    // internal battery.
    return text(description, "Type") == "InternalBattery";
}

// The evidence is ranked: a reported internal failure settles it, then the condition text, then
// the general health word. A condition text other than the two listed gives no verdict, even when
// the health is "Good".
std::optional<BatteryCondition> conditionOf(const PowerSourceDescription& description) {
    if (boolean(description, "Internal Failure") == true) return BatteryCondition::serviceRecommended;
    if (auto condition = text(description, "BatteryHealthCondition")) {
        if (*condition == "Check Battery" || *condition == "Permanent Battery Failure") {
            return BatteryCondition::serviceRecommended;
        }
        return std::nullopt;
    }
    const auto health = text(description, "BatteryHealth");
    if (health == "Good") return BatteryCondition::normal;
    if (health == "Fair" || health == "Poor") return BatteryCondition::serviceRecommended;
    return std::nullopt;
}

BatterySample sampleFrom(const PowerSourceDescription& description, std::optional<std::int32_t> cycleCount) {
    BatterySample sample;
    auto current = integer(description, "Current Capacity");
    auto maximum = integer(description, "Max Capacity");
    // Presence is tested before the values are dereferenced. A zero maximum is refused and current
    // may at most equal it, so the charge fraction lies between 0 and 1.
    if (!current || !maximum || *current < 0 || *maximum <= 0 || *maximum < *current) malformed();
    sample.currentCapacity = *current;
    sample.maximumCapacity = *maximum;

    const auto isCharging = boolean(description, "Is Charging");
    const auto sourceState = text(description, "Power Source State");
    if (!isCharging || !sourceState) malformed();
    const auto isCharged = boolean(description, "Is Charged");
    const char* minutesKey = nullptr;
    // An explicit "Is Charged" outranks everything else. Full capacity on mains power counts as
    // charged only when that flag is missing; with an explicit false, the same 100 of 100 ends as
    // notCharging.
    if (isCharged == true) {
        sample.chargingState = BatteryChargingState::charged;
    } else if (!isCharged && *sourceState == "AC Power" && !*isCharging && *current == *maximum) {
        sample.chargingState = BatteryChargingState::charged;
    } else if (*isCharging) {
        // The charging flag decides before the source name is compared, so the name is not checked
        // in this case.
        sample.chargingState = BatteryChargingState::charging;
        minutesKey = "Time to Full Charge";
    } else if (*sourceState == "Battery Power") {
        sample.chargingState = BatteryChargingState::onBattery;
        minutesKey = "Time to Empty";
    } else if (*sourceState == "AC Power") {
        sample.chargingState = BatteryChargingState::notCharging;
    } else {
        malformed();
    }
    if (minutesKey) {
        // A negative estimate means the system is still estimating.
        auto minutes = integer(description, minutesKey);
        if (minutes && *minutes >= 0) sample.estimatedMinutesRemaining = minutes;
    }
    // An unusable cycle count is left out and does not fail the reading, because the charge does
    // not depend on it.
    if (cycleCount && *cycleCount >= 0) sample.cycleCount = cycleCount;
    sample.condition = conditionOf(description);
    return sample;
}

}  // namespace

std::string_view describe(BatterySnapshotErrorKind kind) {
    switch (kind) {
        case BatterySnapshotErrorKind::unreadablePowerSource: return "unreadable power source";
        case BatterySnapshotErrorKind::malformedBattery: return "malformed battery";
    }
    return "battery error";
}

// Absent optional values are acceptable. A default-constructed sample is invalid because its
// maximum is 0.
bool BatterySample::isValid() const {
    return currentCapacity >= 0 && maximumCapacity > 0 && maximumCapacity >= currentCapacity &&
           (!estimatedMinutesRemaining || *estimatedMinutesRemaining >= 0) && (!cycleCount || *cycleCount >= 0);
}

double BatterySample::chargeFraction() const {
    // Both operands become doubles first, since integer division would turn 40 of 80 into 0
    // instead of 0.5.
    return maximumCapacity == 0 ? 0 : static_cast<double>(currentCapacity) / static_cast<double>(maximumCapacity);
}

PowerSourceBatterySnapshotReader::PowerSourceBatterySnapshotReader(
    std::shared_ptr<const platform::PowerSourceProviding> source)
    : source_(std::move(source)) {}

std::optional<BatterySample> PowerSourceBatterySnapshotReader::read() const {
    auto list = source_->powerSources();
    if (!list) throw BatterySnapshotError(BatterySnapshotErrorKind::unreadablePowerSource);
    std::vector<PowerSourceDescription> descriptions;
    for (const auto& description : list->descriptions) {
        // The unreadable entry could be the battery itself, so the read fails instead of claiming
        // there is none.
        if (!description) throw BatterySnapshotError(BatterySnapshotErrorKind::unreadablePowerSource);
        descriptions.push_back(*description);
    }

    // The registry is asked only when a present internal battery is listed.
    std::optional<std::int32_t> cycleCount;
    const bool hasPresentBattery = std::any_of(descriptions.begin(), descriptions.end(), [](const auto& d) {
        return isInternalBattery(d) && boolean(d, "Is Present") == true;
    });
    if (hasPresentBattery) {
        if (auto service = source_->smartBattery()) {
            auto count = integerValue(service->cycleCount);
            if (count && *count >= 0) cycleCount = count;
        }
    }

    for (const auto& description : descriptions) {
        if (!isInternalBattery(description)) continue;
        auto present = boolean(description, "Is Present");
        // A battery that does not state its presence is an error, whereas one stated as absent is
        // passed over so that a later entry can still be used.
        if (!present) malformed();
        if (*present) return sampleFrom(description, cycleCount);
    }
    return std::nullopt;
}

}  // namespace pelorix

/*
 * Searches fans and readings by identifier, converts sensor readings to fan control's types, and
 * builds two kinds of text. The searches return pointers into the caller's vector, valid only
 * while it is neither changed nor destroyed. bindingFor describes its source through
 * controlReading, so bindings and control readings share one form.
 */
#include "Pelorix/fan-engine/FanEngineLookups.h"

#include <charconv>

namespace pelorix {

const Fan* findFan(const std::vector<Fan>& fans, const std::string& id) {
    for (const auto& fan : fans) {
        if (fan.id == id) return &fan;
    }
    return nullptr;
}

const TemperatureSensorReading* findReading(const std::vector<TemperatureSensorReading>& readings,
                                            const std::string& id) {
    for (const auto& reading : readings) {
        if (reading.id == id) return &reading;
    }
    return nullptr;
}

ControlTemperatureReading controlReading(const TemperatureSensorReading& reading) {
    return {reading.id, reading.name, static_cast<std::int64_t>(reading.category), reading.celsius};
}

std::optional<FanCurveBinding> bindingFor(const std::optional<std::string>& machineID, const Fan& fan,
                                          const TemperatureSensorReading& reading) {
    return FanCurveBinding::make(machineID, fan, controlReading(reading));
}

std::string decimalText(std::int64_t value) {
    // The longest int64 takes 20 characters, a sign and 19 digits, so to_chars cannot run out of
    // room here. It writes no terminator, hence the string is built up to the end pointer.
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

std::optional<std::string> curveRestorationNotice(FanCurveRestoration reason) {
    switch (reason) {
        case FanCurveRestoration::eligible: return "Waiting for fresh control input.";
        case FanCurveRestoration::stopped: return std::nullopt;
        case FanCurveRestoration::fault: return "Curve stopped after a control fault. Apply it again to resume.";
        case FanCurveRestoration::interrupted:
            return "The previous control session did not end normally. Apply the curve again.";
        case FanCurveRestoration::hardwareChanged:
            return "Control hardware changed. Review the source and temperatures, then apply again.";
    }
    // Reached only by a value outside the enumerators; without a default label, compilers can warn
    // about a missing case.
    return std::nullopt;
}

}  // namespace pelorix

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Pelorix/fan-control/RPMRange.h"

namespace pelorix {

// A fan of a sensors sample, as the sensors module reads it and fan control drives it: "smc:F" and its index, its name, and its
// measured speed and hardware limits, each absent when the source could not read it.
struct ObservedFan {
    std::string id;
    std::string name;
    std::optional<double> speedRPM;
    std::optional<double> minimumRPM;
    std::optional<double> maximumRPM;

    // A name and identifier that are not blank, speeds that are finite and not negative, and a
    // maximum not below the minimum.
    bool isValid() const;
    // The speeds fan control may command: the minimum rounded up to the maximum rounded down, for
    // a valid fan whose minimum is above 0 and whose maximum is at most 100000; else none.
    std::optional<RPMRange> controllableRPMRange() const;
    // The helper's fan index named by "smc:F0" … "smc:F9"; none for anything else.
    static std::optional<int> smcIndex(std::string_view id);

    friend bool operator==(const ObservedFan&, const ObservedFan&) = default;
};

// "smc:F" followed by exactly one digit 0 to 9.
bool isCanonicalFanID(std::string_view fanID);

// A temperature reading that can drive a curve: its identifier, display name, category position
// (cpu 0, gpu 1, soc 2, storage 3, battery 4, system 5) and current value, absent when unreadable.
struct ControlTemperatureReading {
    std::string id;
    std::string name;
    std::int64_t category = 0;
    std::optional<double> celsius;

    friend bool operator==(const ControlTemperatureReading&, const ControlTemperatureReading&) = default;
};

}  // namespace pelorix

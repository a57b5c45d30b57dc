#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>

#include "Pelorix/fan-control/FanTemperatureCurve.h"
#include "Pelorix/fan-control/ObservedFan.h"
#include "Pelorix/fan-control/RPMRange.h"

namespace pelorix {

// The plan behind the presets for this machine: every fan with its controllable range, the
// reading that drives Gentle and Aggressive, and their two curves.
struct CoolingProfile {
    static constexpr std::string_view presetSourceID = "smc:TCMz";

    std::string hardwareModel;
    std::string sourceID;
    std::map<std::string, RPMRange> fanRanges;
    FanTemperatureCurve gentle;
    FanTemperatureCurve aggressive;

    // None unless the hardware model is known and not empty and there are 1 to 10 fans with
    // distinct canonical identifiers, each with a controllable range.
    static std::optional<CoolingProfile> make(const std::optional<std::string>& hardwareModel,
                                              std::span<const ObservedFan> fans);

    friend bool operator==(const CoolingProfile&, const CoolingProfile&) = default;
};

}  // namespace pelorix

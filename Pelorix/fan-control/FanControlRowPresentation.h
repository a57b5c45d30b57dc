#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Pelorix/fan-control/FanControlRecord.h"
#include "Pelorix/fan-control/RPMRange.h"

namespace pelorix {

// What a sensors view shows about one fan's control; built by the engine on request.
struct FanControlRowPresentation {
    bool showsControls = false;
    FanControlMode mode = FanControlMode::automatic;
    std::optional<RPMRange> range;
    std::optional<std::int64_t> rpm;  // the fixed speed or the curve's current target
    std::string statusText;
    std::optional<std::string> notice;  // for instance why a curve stopped

    friend bool operator==(const FanControlRowPresentation&, const FanControlRowPresentation&) = default;
};

}  // namespace pelorix

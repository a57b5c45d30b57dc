#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "Pelorix/fan-control/FanCurveDraft.h"

namespace pelorix {

// One fan of the Custom preset while it is edited: a fixed speed or a temperature curve.
struct CustomFanDraft {
    enum class Mode { manual, curve };

    Mode mode = Mode::manual;
    FanCurveDraft curveDraft;
    std::string rpm;  // the fixed speed as typed

    // The typed speed: an optional sign and ASCII digits after trimming white space, within the
    // 64-bit range; none for anything else. Whether it fits the fan is the engine's judgement.
    std::optional<std::int64_t> rpmValue() const;

    friend bool operator==(const CustomFanDraft&, const CustomFanDraft&) = default;
};

// The Custom preset being edited: one entry per fan shown, and the fan whose settings show.
struct CustomCoolingDraft {
    std::map<std::string, CustomFanDraft> fans;
    std::string selectedFanID;

    friend bool operator==(const CustomCoolingDraft&, const CustomCoolingDraft&) = default;
};

}  // namespace pelorix

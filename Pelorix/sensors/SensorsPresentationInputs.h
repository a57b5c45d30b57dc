#pragma once

#include <chrono>
#include <optional>

namespace pelorix {

// Overrides of what the sensors views would otherwise take from the clock and the system: a
// frozen moment to draw, reduced motion and increased contrast. All absent by default.
struct SensorsPresentationInputs {
    std::optional<std::chrono::system_clock::time_point> instant;
    std::optional<bool> reduceMotion;
    std::optional<bool> increasedContrast;

    friend bool operator==(const SensorsPresentationInputs&, const SensorsPresentationInputs&) = default;
};

}  // namespace pelorix

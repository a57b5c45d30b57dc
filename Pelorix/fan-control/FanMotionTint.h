#pragma once

#include <algorithm>
#include <optional>

#include "Pelorix/fan-control/FanMotion.h"

namespace pelorix {

// The fan icon's colour: the neutral secondary colour without an intensity, else a blue that
// deepens as the fan spins up (hue, saturation and brightness in 0...1, opaque).
struct FanMotionTint {
    bool isSecondary = true;
    double hue = 0;
    double saturation = 0;
    double brightness = 0;

    static FanMotionTint make(std::optional<double> intensity, bool darkScheme, bool increasedContrast) {
        if (!intensity) return {};
        double i = *intensity;
        return {false, 0.6 - 0.1 * i, increasedContrast ? 0.95 : 0.82, darkScheme ? 0.88 + 0.12 * i : 0.65 - 0.1 * i};
    }

    friend bool operator==(const FanMotionTint&, const FanMotionTint&) = default;
};

// Airflow streaks stay visible with increased contrast.
inline double airflowOpacity(double strokeOpacity, bool increasedContrast) {
    return increasedContrast ? std::max(0.5, strokeOpacity) : strokeOpacity;
}

// The icon animates only when its host lets it, it is on screen, motion is not reduced and the
// fan turns.
inline bool isFanIconAnimating(bool active, bool visible, bool reduceMotion, const FanMotion& motion) {
    return active && visible && !reduceMotion && motion.isTurning();
}

}  // namespace pelorix

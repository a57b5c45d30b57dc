/*
 * Turns one temperature reading into a fan speed, smoothed against the answer to the reading
 * before. All checks come first and leave the state alone, so a rejected reading has no effect on
 * later ones. An accepted reading then updates the smoothed target, sequence and capture time
 * together, which the next call relies on for its elapsed time.
 */
#include "Pelorix/fan-control/FanCurveController.h"

#include <algorithm>
#include <cmath>

namespace pelorix {

namespace {

constexpr double risingTimeConstantSeconds = 1.5;
constexpr std::int64_t fallHoldMilliseconds = 10000;
constexpr double fallRPMPerSecond = 150;
constexpr double millisecondsPerSecond = 1000;

bool isFresh(std::int64_t capturedAt, std::int64_t now) {
    return capturedAt >= 0 && now >= capturedAt && now - capturedAt < fanControlReadingLifetimeMilliseconds;
}

}  // namespace

std::optional<std::int64_t> FanCurveController::target(std::optional<double> temperature, std::int64_t sequence,
                                                       std::int64_t capturedAt, std::int64_t now) {
    if (!isFresh(capturedAt, now) || !temperature) return std::nullopt;
    auto curveTarget = curve.targetRPM(*temperature, range);
    if (!curveTarget) return std::nullopt;
    // Sequence and capture time must both move forward. The second check also keeps elapsedSeconds
    // above zero, which the exponential and the clamp below need.
    if (sequence <= lastSequence) return std::nullopt;
    if (lastCapture && capturedAt <= *lastCapture) return std::nullopt;

    std::optional<std::int64_t> answer;
    if (!lastTarget) {
        // The first reading of a session is followed as it is: there is nothing to smooth from.
        lastTarget = double(*curveTarget);
        answer = *curveTarget;
    } else {
        double elapsedSeconds = double(capturedAt - *lastCapture) / millisecondsPerSecond;
        double next;
        if (*temperature >= curve.fullSpeedTemperature) {
            coolingSince.reset();
            next = double(range.upper);
        } else if (double(*curveTarget) >= *lastTarget) {
            coolingSince.reset();
            // The step depends on elapsed time, not on the number of readings: from 2000 towards
            // 3000 RPM, 1.5 s gives about 2632.
            next = *lastTarget +
                   (double(*curveTarget) - *lastTarget) * (1 - std::exp(-elapsedSeconds / risingTimeConstantSeconds));
        } else {
            if (!coolingSince) coolingSince = capturedAt;
            double heldSeconds = double(capturedAt - *coolingSince - fallHoldMilliseconds) / millisecondsPerSecond;
            // Only time past the hold counts, and no more than the time since the last reading.
            // With cooling since 0 s and readings at 9 s and 11 s, heldSeconds is 1 and
            // elapsedSeconds 2, so the speed drops by 150 RPM.
            double allowance = std::clamp(heldSeconds, 0.0, elapsedSeconds);
            next = std::max(double(*curveTarget), *lastTarget - fallRPMPerSecond * allowance);
        }
        // The unrounded value is kept, so rounding errors do not build up over many small steps.
        lastTarget = next;
        answer = range.clamped(roundedRPM(next));
    }
    lastSequence = sequence;
    lastCapture = capturedAt;
    return answer;
}

}  // namespace pelorix

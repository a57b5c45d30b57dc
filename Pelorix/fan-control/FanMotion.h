#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Pelorix/fan-control/ObservedFan.h"

namespace pelorix {

// The fan the animated icon follows: the fastest one, kept while it ties for the top speed.
struct FanMotion {
    std::optional<ObservedFan> fan;

    // The fan with the largest measured speed; on a tie the currently followed one, else the one
    // whose identifier sorts first. No fan when none reports a speed.
    static FanMotion make(std::span<const ObservedFan> fans, const std::optional<std::string>& currentFanID);

    // Turns per second of the icon: 0 without a turning fan, 0.18 without a usable maximum,
    // else 0.18 + 1.4 * r^1.6 with r = min(1, speed / maximum).
    double speed() const;
    // min(1, speed / maximum) for a fan with a speed and a usable maximum; none otherwise.
    std::optional<double> intensity() const;

    // The fan turns (a measured speed above 0).
    bool isTurning() const;
    // The maximum is finite, above 0 and at most 100000.
    bool hasUsableMaximum() const;

    friend bool operator==(const FanMotion&, const FanMotion&) = default;
};

// A point in the icon's drawing, as an offset from its centre; y grows downward.
struct FanMotionPoint {
    double x = 0;
    double y = 0;
    friend bool operator==(const FanMotionPoint&, const FanMotionPoint&) = default;
};

// What one drawn frame of the icon needs.
struct FanMotionFrame {
    struct Stroke {
        FanMotionPoint start;
        FanMotionPoint end;
        double opacity = 0;
        friend bool operator==(const Stroke&, const Stroke&) = default;
    };

    double degrees = 0;
    std::optional<double> intensity;
    std::vector<Stroke> airflow;  // none or three

    friend bool operator==(const FanMotionFrame&, const FanMotionFrame&) = default;
};

// One landing: speed and intensity ease from a start state to `target` over 0.6 s (smoothstep),
// and the angle is the exact integral of that speed, so it is continuous at every instant.
// Instants are seconds on one clock.
struct FanMotionCadence {
    double landedAt = 0;
    double startDegrees = 0;
    double startSpeed = 0;
    std::optional<double> startIntensity;
    FanMotion target;

    // At rest on the target: angle 0, the target's own speed and intensity.
    static FanMotionCadence atRest(const FanMotion& target, double landedAt);
    // From where this cadence is at `instant` towards a new target.
    FanMotionCadence landing(const FanMotion& newTarget, double instant) const;

    double speed(double instant) const;
    std::optional<double> intensity(double instant) const;
    double degrees(double instant) const;
    FanMotionFrame frame(double instant, bool animated) const;
};

}  // namespace pelorix

/*
 * Picks the fastest fan to show and computes its animation purely from the time asked for.
 * FanMotion maps the measured speed to turns per second and an intensity; FanMotionCadence eases
 * from its start values to the target's over 0.6 s, and frame() turns that into an angle and
 * airflow strokes. No call changes a cadence: landing() returns a new one that starts at the old
 * one's angle, so the rotation does not jump when the target changes.
 */
#include "Pelorix/fan-control/FanMotion.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pelorix {

namespace {

constexpr double landingSeconds = 0.6;
constexpr double slowestTurnsPerSecond = 0.18;
constexpr double turnsPerSecondRange = 1.4;
constexpr double speedExponent = 1.6;

// Callers must first check that the speed is present and the maximum usable. A fan measured above
// its maximum, such as 6200 of 6000 RPM, counts as 1.
double ratio(const ObservedFan& fan) {
    return std::min(1.0, *fan.speedRPM / *fan.maximumRPM);
}

// Where the landing is at an instant: u in 0...1 and its smoothstep e.
struct LandingProgress {
    double seconds;  // since landedAt, negative before it
    double u;
    double eased;
};

LandingProgress progress(double landedAt, double instant) {
    double t = instant - landedAt;
    double u = std::clamp(t / landingSeconds, 0.0, 1.0);
    return {t, u, u * u * (3 - 2 * u)};
}

}  // namespace

FanMotion FanMotion::make(std::span<const ObservedFan> fans, const std::optional<std::string>& currentFanID) {
    std::optional<double> top;
    for (const auto& fan : fans) {
        if (fan.speedRPM && (!top || *fan.speedRPM > *top)) top = fan.speedRPM;
    }
    if (!top) return {};
    const ObservedFan* chosen = nullptr;
    // When fans tie for the top speed, the one already shown stays, so the display does not flip
    // between them. Otherwise the smallest id wins, whatever the order of the sample.
    for (const auto& fan : fans) {
        if (!fan.speedRPM || *fan.speedRPM != *top) continue;
        if (currentFanID && fan.id == *currentFanID) return {fan};
        if (!chosen || fan.id < chosen->id) chosen = &fan;
    }
    return {*chosen};
}

bool FanMotion::isTurning() const {
    return fan && fan->speedRPM && *fan->speedRPM > 0;
}

// A zero, non-finite or implausibly large maximum is treated like a missing one, which keeps it
// out of the division in ratio().
bool FanMotion::hasUsableMaximum() const {
    if (!fan || !fan->maximumRPM) return false;
    double maximum = *fan->maximumRPM;
    return std::isfinite(maximum) && maximum > 0 && maximum <= double(fanControlMaximumRPM);
}

double FanMotion::speed() const {
    if (!isTurning()) return 0;
    if (!hasUsableMaximum()) return slowestTurnsPerSecond;
    // The exponent spreads out the upper speeds: half of the maximum gives 0.18 + 1.4 * 0.33,
    // about 0.64 turns per second, against 1.58 at the maximum.
    return slowestTurnsPerSecond + turnsPerSecondRange * std::pow(ratio(*fan), speedExponent);
}

std::optional<double> FanMotion::intensity() const {
    if (!fan || !fan->speedRPM || !hasUsableMaximum()) return std::nullopt;
    return ratio(*fan);
}

// Start and target values are equal, so the landing has nothing to ease and the fan runs at its
// final speed at once.
FanMotionCadence FanMotionCadence::atRest(const FanMotion& target, double landedAt) {
    return {landedAt, 0, target.speed(), target.intensity(), target};
}

// All three start values are sampled from this cadence before the target is replaced, so a change
// in the middle of a landing continues from the eased values.
FanMotionCadence FanMotionCadence::landing(const FanMotion& newTarget, double instant) const {
    return {instant, degrees(instant), speed(instant), intensity(instant), newTarget};
}

double FanMotionCadence::speed(double instant) const {
    if (!target.isTurning()) return 0;
    if (!target.hasUsableMaximum()) return slowestTurnsPerSecond;
    return startSpeed + (target.speed() - startSpeed) * progress(landedAt, instant).eased;
}

std::optional<double> FanMotionCadence::intensity(double instant) const {
    auto r = target.intensity();
    if (!r) return std::nullopt;
    // Without a start intensity there is nothing to ease from, so the target's value applies at
    // once.
    if (target.isTurning() && startIntensity) {
        return *startIntensity + (*r - *startIntensity) * progress(landedAt, instant).eased;
    }
    return r;
}

double FanMotionCadence::degrees(double instant) const {
    // A stopped fan freezes at the angle where the landing began; it does not coast down.
    if (!target.isTurning()) return startDegrees;
    auto [t, u, eased] = progress(landedAt, instant);
    double s = std::max(0.0, t);
    double v = target.speed();
    // Matches speed(), which does not ease when the maximum is unusable, so the angle grows evenly
    // from the start.
    if (!target.hasUsableMaximum()) return startDegrees + 360 * v * s;
    // 0.6 * (u^3 - u^4 / 2) is the integral of the smoothstep over the landing so far.
    double turns = startSpeed * std::min(landingSeconds, s) +
                   (v - startSpeed) * landingSeconds * (u * u * u - u * u * u * u / 2) +
                   v * std::max(0.0, s - landingSeconds);
    // From 0.18 to 1.58 turns per second, a whole landing gives 0.108 + 0.42 = 0.528 turns, the
    // mean speed times 0.6 s.
    return startDegrees + 360 * turns;
}

FanMotionFrame FanMotionCadence::frame(double instant, bool animated) const {
    // Without animation the angle stays put and the intensity is the final one, so the frame is
    // the same at every instant.
    if (!animated) return {startDegrees, target.intensity(), {}};
    FanMotionFrame frame{degrees(instant), intensity(instant), {}};
    if (!target.isTurning() || !frame.intensity) return frame;
    double i = *frame.intensity;
    double turns = frame.degrees / 360;
    for (int k = 0; k < 3; ++k) {
        double shifted = turns + double(k) / 3;
        // The three strokes run a third of a turn apart: at 0.5 turns their phases are about 0.5,
        // 0.83 and 0.17.
        double phase = shifted - std::trunc(shifted);
        double inner = 12 + 3 * phase;
        double outer = inner + 1.5 + 3 * i;
        double angle = (-90.0 + 120.0 * k) * std::numbers::pi / 180;
        FanMotionPoint direction{std::cos(angle), std::sin(angle)};
        // The last factor falls to 0 as the phase nears 1, so a stroke has faded out before it
        // jumps from radius 15 back to 12.
        frame.airflow.push_back({{inner * direction.x, inner * direction.y},
                                 {outer * direction.x, outer * direction.y},
                                 (1 - phase) * (0.25 + 0.65 * i)});
    }
    return frame;
}

}  // namespace pelorix

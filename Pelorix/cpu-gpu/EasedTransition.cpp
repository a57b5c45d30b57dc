#include "Pelorix/cpu-gpu/EasedTransition.h"

#include <algorithm>
#include <cmath>

namespace pelorix {

namespace {

// The curve's second control point; the first is the origin.
constexpr double controlX = 0.58;

// Both coordinates of the curve at its parameter t, with control points (0, 0) and (0.58, 1).
double bezierX(double t) { return 3 * (1 - t) * t * t * controlX + t * t * t; }
double bezierY(double t) { return 3 * (1 - t) * t * t + t * t * t; }

}  // namespace

double easeOut(double progress) {
    if (!(progress > 0)) return 0;
    if (progress >= 1) return 1;
    // x rises over 0 to 1 but is flat at 0, where Newton's method stalls; halving always converges.
    double low = 0;
    double high = 1;
    for (int step = 0; step < 48; ++step) {
        const double middle = (low + high) / 2;
        (bezierX(middle) < progress ? low : high) = middle;
    }
    return bezierY((low + high) / 2);
}

double EasedTransition::progressAt(Clock::time_point now) const {
    if (duration <= Clock::duration::zero()) return 1;
    const std::chrono::duration<double> elapsed = now - startedAt;
    const std::chrono::duration<double> total = duration;
    return std::clamp(elapsed / total, 0.0, 1.0);
}

double EasedTransition::valueAt(Clock::time_point now) const {
    const double progress = progressAt(now);
    if (progress >= 1) return to;
    return from + (to - from) * easeOut(progress);
}

bool EasedTransition::isSettled(Clock::time_point now) const { return from == to || progressAt(now) >= 1; }

EasedTransition EasedTransition::retargeted(double target, Clock::time_point now, bool animate) const {
    if (target == to) return *this;
    const double shown = valueAt(now);
    if (!animate || !std::isfinite(shown) || !std::isfinite(target)) return settledAt(target);
    return {shown, target, now, duration};
}

EasedOptionalValue EasedOptionalValue::settledAt(std::optional<double> value) {
    if (!value) return {};
    return {EasedTransition::settledAt(*value)};
}

std::optional<double> EasedOptionalValue::valueAt(EasedTransition::Clock::time_point now) const {
    if (!transition) return std::nullopt;
    return transition->valueAt(now);
}

bool EasedOptionalValue::isSettled(EasedTransition::Clock::time_point now) const {
    return !transition || transition->isSettled(now);
}

EasedOptionalValue EasedOptionalValue::retargeted(std::optional<double> target,
                                                  EasedTransition::Clock::time_point now, bool animate) const {
    if (!transition || !target) return settledAt(target);
    return {transition->retargeted(*target, now, animate)};
}

}  // namespace pelorix

#pragma once

#include <chrono>
#include <optional>

namespace pelorix {

// The standard ease-out curve, cubic-bezier(0, 0, 0.58, 1): fast at first, settling gently.
// Takes the linear progress (limited to 0 to 1) and returns the eased one; 0 at 0, 1 at 1, rising.
double easeOut(double progress);

// A number easing from one value to another over a short time, read at explicit moments so that
// views and tests drive it with their own clock.
struct EasedTransition {
    using Clock = std::chrono::system_clock;
    static constexpr Clock::duration standardDuration = std::chrono::milliseconds(250);

    double from = 0;
    double to = 0;
    Clock::time_point startedAt{};
    Clock::duration duration = standardDuration;

    // Standing still at `value`.
    static EasedTransition settledAt(double value) { return {value, value, {}, standardDuration}; }

    // The linear share of the duration passed at `now`, limited to 0 to 1.
    double progressAt(Clock::time_point now) const;
    // The value shown at `now`: `from` before the start, `to` once the duration has passed.
    double valueAt(Clock::time_point now) const;
    bool isSettled(Clock::time_point now) const;

    // Heads for `target` from the value shown at `now`, so a change mid-flight does not jump. The
    // same target leaves the transition as it is; without `animate`, or when either end is not a
    // finite number, the target shows at once.
    EasedTransition retargeted(double target, Clock::time_point now, bool animate) const;

    friend bool operator==(const EasedTransition&, const EasedTransition&) = default;
};

// A value that may be absent, such as a core without a reading. Only a present value eases;
// gaining or losing it switches at once, since there is nothing to ease from or to.
struct EasedOptionalValue {
    std::optional<EasedTransition> transition;

    static EasedOptionalValue settledAt(std::optional<double> value);

    std::optional<double> valueAt(EasedTransition::Clock::time_point now) const;
    bool isSettled(EasedTransition::Clock::time_point now) const;
    EasedOptionalValue retargeted(std::optional<double> target, EasedTransition::Clock::time_point now,
                                  bool animate) const;

    friend bool operator==(const EasedOptionalValue&, const EasedOptionalValue&) = default;
};

}  // namespace pelorix

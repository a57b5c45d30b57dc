#include "Pelorix/cpu-gpu/RollingFigure.h"

#include <algorithm>
#include <cmath>

namespace pelorix {

std::vector<RollingFigureLine> rollingFigureLines(const std::string& oldText, const std::string& newText,
                                                  RollDirection direction, double easedProgress) {
    const double progress = std::isnan(easedProgress) ? 1 : std::clamp(easedProgress, 0.0, 1.0);
    if (progress >= 1 || oldText == newText) return {{newText, 0, 1}};
    // Rolling up, the old text leaves upwards (negative offsets) and the new one rises from below.
    const double away = direction == RollDirection::up ? -1 : 1;
    return {{oldText, away * progress, 1 - progress}, {newText, -away * (1 - progress), progress}};
}

RollingFigure RollingFigure::showing(std::string text) { return {{}, std::move(text), std::nullopt}; }

RollingFigure RollingFigure::changedTo(std::string newText, std::optional<double> oldValue,
                                       std::optional<double> newValue, bool animate,
                                       EasedTransition::Clock::time_point now) const {
    if (newText == text) return *this;
    if (!animate || !oldValue || !newValue) return showing(std::move(newText));
    // A change during a roll starts the next one from the text the last was heading for.
    RollingFigure rolling;
    rolling.previousText = text;
    rolling.text = std::move(newText);
    rolling.direction = *newValue < *oldValue ? RollDirection::down : RollDirection::up;
    rolling.roll = EasedTransition{0, 1, now};
    return rolling;
}

std::vector<RollingFigureLine> RollingFigure::linesAt(EasedTransition::Clock::time_point now) const {
    if (!direction) return {{text, 0, 1}};
    return rollingFigureLines(previousText, text, *direction, roll.valueAt(now));
}

bool RollingFigure::isSettled(EasedTransition::Clock::time_point now) const {
    return !direction || roll.isSettled(now);
}

}  // namespace pelorix

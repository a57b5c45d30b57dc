#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Pelorix/cpu-gpu/EasedTransition.h"

namespace pelorix {

// Which way a changing figure rolls: up when its value rose, down when it fell, like a counter.
enum class RollDirection { up, down };

// One text of a rolling figure as drawn at one moment. The offset is in line heights, positive
// downwards from the figure's resting line; the opacity is 0 to 1.
struct RollingFigureLine {
    std::string text;
    double offset = 0;
    double opacity = 1;
    friend bool operator==(const RollingFigureLine&, const RollingFigureLine&) = default;
};

// The two texts of a roll at the eased progress (0 to 1): the old one leaves in the direction of
// the roll and fades while the new one comes in from the other side and appears. At 1 only the
// new text is left, at rest.
std::vector<RollingFigureLine> rollingFigureLines(const std::string& oldText, const std::string& newText,
                                                  RollDirection direction, double easedProgress);

// A large figure whose text rolls to the next one over a short ease-out when the value behind it
// changes; the text simply changes when there is no value to tell the direction by or motion is
// to be reduced.
struct RollingFigure {
    std::string previousText;
    std::string text;
    std::optional<RollDirection> direction;  // none: nothing rolls
    EasedTransition roll = EasedTransition::settledAt(1);

    static RollingFigure showing(std::string text);

    RollingFigure changedTo(std::string newText, std::optional<double> oldValue, std::optional<double> newValue,
                            bool animate, EasedTransition::Clock::time_point now) const;
    // Stops any roll and shows the current text alone.
    RollingFigure settled() const { return showing(text); }

    std::vector<RollingFigureLine> linesAt(EasedTransition::Clock::time_point now) const;
    bool isSettled(EasedTransition::Clock::time_point now) const;

    friend bool operator==(const RollingFigure&, const RollingFigure&) = default;
};

}  // namespace pelorix

#pragma once

#include <optional>
#include <vector>

#include "platform/Geometry.h"

namespace pelorix {

// What every hero stage shares: a history of fractions turned into a filled ribbon that ends at a
// leading edge on the right. Canvas coordinates, y growing downwards.
struct HeroGeometry {
    struct ContourSegment {
        platform::Point control;
        platform::Point end;
        friend bool operator==(const ContourSegment&, const ContourSegment&) = default;
    };

    struct Ribbon {
        platform::Point leadingEdge;                     // the live value
        std::vector<ContourSegment> contour;             // from the leading edge back, newest first
        std::optional<platform::Point> unmeasuredSpanEnd;  // where the measured history begins
        double baseY = 0;                                // fraction 0
        double extremeY = 0;                             // fraction 1
        std::optional<double> peakY;
        friend bool operator==(const Ribbon&, const Ribbon&) = default;
    };

    struct Standing {
        double fraction = 0;
        std::optional<double> peakFraction;
        double landingProgress = 1;  // 1 when no landing runs, otherwise 0 to 1
        int slotShift = 0;           // 1 while a landing runs, 0 otherwise
    };

    struct Frame {
        double baseY = 0;
        double height = 0;  // from fraction 0 to fraction 1
        double leadingEdgeX = 0;
    };

    // The slots are the history, oldest first; an absent entry is unmeasured. None without a
    // measured slot. While a landing runs the whole history is pushed right by one step × (1 − p).
    static std::optional<Ribbon> ribbon(const std::vector<std::optional<double>>& slots, const Standing& standing,
                                        const Frame& frame);

    // A smooth curve from the first point through the midpoints between the following ones, ending
    // exactly on the last; fewer than two points give no segment.
    static std::vector<ContourSegment> contour(const std::vector<platform::Point>& points);

    // Fractions enter the geometry within 0 to 1; NaN counts as 0.
    static double clampedFraction(double fraction);
};

}  // namespace pelorix

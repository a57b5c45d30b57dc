#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <vector>

namespace pelorix {

// What the two-ribbon hero stages (disk, network) share: their history slots, their landing ease
// and how a ribbon's standing moves between two scales.

// `slotCount` slots, each the value of the last sample with that slot index; indexes outside
// the range are ignored and slots without a sample stay absent.
template <typename Sample>
std::vector<std::optional<double>> heroSlots(const std::vector<Sample>& samples, double Sample::*value,
                                             int slotCount = 60) {
    // Not "slots": Qt defines that word as a macro.
    std::vector<std::optional<double>> result(static_cast<std::size_t>(std::max(0, slotCount)));
    for (const Sample& sample : samples) {
        if (sample.slotIndex >= 0 && sample.slotIndex < slotCount) {
            result[static_cast<std::size_t>(sample.slotIndex)] = sample.*value;
        }
    }
    return result;
}

// u² × (3 − 2u) of the progress limited to 0 … 1; a progress that is not a number counts as done.
inline double heroEasing(double progress) {
    const double u = std::isnan(progress) ? 1.0 : std::clamp(progress, 0.0, 1.0);
    return u * u * (3 - 2 * u);
}

// One ribbon's standing (its `fraction`, optional `peakFraction` and `scale`) reached from `from`
// at progress p. The scale moves linearly; the fractions move as absolute rates over the moving
// scale, so a rate stays true while its scale changes. A peak that appears starts at its own
// level; one that goes away vanishes at once. Not clamped.
template <typename DirectionStanding>
DirectionStanding interpolatedHeroStanding(const DirectionStanding& from, const DirectionStanding& to,
                                           double progress) {
    DirectionStanding result;
    result.scale = from.scale + (to.scale - from.scale) * progress;
    const auto asRate = [&](double fromRate, double toFraction) {
        const double toRate = toFraction * to.scale;
        const double rate = fromRate + (toRate - fromRate) * progress;
        return result.scale > 0 ? rate / result.scale : toFraction;
    };
    result.fraction = asRate(from.fraction * from.scale, to.fraction);
    if (to.peakFraction) {
        const double fromPeakRate = from.peakFraction ? *from.peakFraction * from.scale : *to.peakFraction * to.scale;
        result.peakFraction = asRate(fromPeakRate, *to.peakFraction);
    }
    return result;
}

}  // namespace pelorix

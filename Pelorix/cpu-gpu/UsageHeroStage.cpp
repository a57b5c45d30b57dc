#include "Pelorix/cpu-gpu/UsageHeroStage.h"

#include <algorithm>
#include <cmath>

namespace pelorix {

namespace {

double clampedProgress(double progress) {
    if (!(progress > 0)) return 0;
    return std::min(progress, 1.0);
}

}  // namespace

UsageHeroStanding UsageHeroStanding::interpolated(const UsageHeroStanding& start, double progress) const {
    const double t = clampedProgress(progress);
    const double s = (3 - 2 * t) * t * t;
    UsageHeroStanding standing;
    standing.fraction = start.fraction + (fraction - start.fraction) * s;
    if (peakFraction) {
        const double from = start.peakFraction.value_or(*peakFraction);
        standing.peakFraction = from + (*peakFraction - from) * s;
    }
    return standing;
}

std::vector<std::optional<double>> heroFractionSlots(int count, const std::vector<double>& values) {
    if (count < 1) return {};
    std::vector<std::optional<double>> slots(static_cast<std::size_t>(count));
    const std::size_t shown = std::min(slots.size(), values.size());
    const std::size_t firstValue = values.size() - shown;
    const std::size_t firstSlot = slots.size() - shown;
    for (std::size_t i = 0; i < shown; ++i) {
        const double value = values[firstValue + i];
        slots[firstSlot + i] = std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0);
    }
    return slots;
}

std::optional<double> heroPeakFraction(std::optional<double> highestFraction) {
    if (!highestFraction || !(*highestFraction >= UsageHeroMetrics::peakThreshold)) return std::nullopt;
    return std::min(*highestFraction, 1.0);
}

void UsageHeroCadence::land(bool sameState, const UsageHeroStanding& oldTarget, Clock::time_point now) {
    if (!sameState) {
        landing = {now, std::nullopt};
        return;
    }
    UsageHeroStanding start = oldTarget;
    if (landing.previousStanding) {
        start = oldTarget.interpolated(*landing.previousStanding, landingProgress(now));
    }
    landing = {now, start};
}

double UsageHeroCadence::secondsSinceLanding(Clock::time_point now) const {
    return std::chrono::duration<double>(now - landing.landedAt).count();
}

UsageHeroScene UsageHeroScene::make(std::optional<double> usageFraction, std::optional<double> peakFraction,
                                    const std::vector<std::optional<double>>& historySlots, platform::Size size,
                                    const std::optional<UsageHeroSceneLanding>& landing) {
    const UsageHeroStanding target{usageFraction.value_or(0), peakFraction};
    UsageHeroStanding standing = target;
    double progress = 1;
    int slotsInFlight = 0;
    if (landing) {
        progress = landing->progress;
        if (landing->previousStanding) standing = target.interpolated(*landing->previousStanding, progress);
        slotsInFlight = 1;
        progress = clampedProgress(progress);
    }
    UsageHeroScene scene;
    scene.leadingEdgeX = size.width - UsageHeroMetrics::leadingEdgeInset;
    scene.floorY = size.height - UsageHeroMetrics::floorInset;
    const double baseY = scene.floorY - UsageHeroMetrics::baseGap;
    const double drawableHeight = std::max(0.0, baseY - UsageHeroMetrics::topInset);
    scene.ribbon = HeroGeometry::ribbon(
        historySlots, HeroGeometry::Standing{standing.fraction, standing.peakFraction, progress, slotsInFlight},
        HeroGeometry::Frame{baseY, drawableHeight, scene.leadingEdgeX});
    return scene;
}

}  // namespace pelorix

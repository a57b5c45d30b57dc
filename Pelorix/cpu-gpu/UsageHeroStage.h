#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "Pelorix/modules/HeroGeometry.h"
#include "Pelorix/modules/HeroLanding.h"
#include "platform/Geometry.h"

namespace pelorix {

// What the processor and graphics hero stages share: the 60 slots of the history, the standing
// of the ribbon's leading point and peak line, the landing of each new reading and the scene
// geometry. Everything here is a pure function of explicit values and times.

struct UsageHeroMetrics {
    static constexpr double stageHeight = 104;
    static constexpr double leadingEdgeInset = 13;
    static constexpr double topInset = 14;
    static constexpr double floorInset = 12;
    static constexpr double baseGap = 2.5;
    static constexpr double nowLineInset = 10;
    static constexpr double headerLeadingInset = 13;
    static constexpr double headerTopInset = 10;
    static constexpr double headerSpacing = 4;
    static constexpr double guidanceOffset = 12;
    static constexpr double peakThreshold = 0.06;
    static constexpr int slotCount = 60;
};

// What differs between the stages that share this machinery: the memory stage is taller, lands
// each reading over its two-second interval and puts its guidance lower.
struct UsageHeroLayout {
    double stageHeight = UsageHeroMetrics::stageHeight;
    double landingSeconds = 1;
    double guidanceOffset = UsageHeroMetrics::guidanceOffset;

    friend bool operator==(const UsageHeroLayout&, const UsageHeroLayout&) = default;
};

// The height of the ribbon's leading point and of its peak line at one moment.
struct UsageHeroStanding {
    double fraction = 0;
    std::optional<double> peakFraction;

    // This standing (the target) reached from `start` after `progress` seconds of a one-second
    // landing, eased with smoothstep. A peak that appears shows at once at its height; one that
    // goes away vanishes at once.
    UsageHeroStanding interpolated(const UsageHeroStanding& start, double progress) const;

    friend bool operator==(const UsageHeroStanding&, const UsageHeroStanding&) = default;
};

// `count` slots, oldest first: the newest values fill the rightmost slots, each limited to 0 to 1;
// leading slots without a value stay empty.
std::vector<std::optional<double>> heroFractionSlots(int count, const std::vector<double>& values);

// The peak line of a history's highest value: at most 1, none below the threshold or for NaN.
std::optional<double> heroPeakFraction(std::optional<double> highestFraction);

// The landing a stage keeps for itself: when the last change landed and where it started from.
struct UsageHeroCadence {
    using Clock = std::chrono::system_clock;

    HeroLanding<UsageHeroStanding> landing;
    double landingSeconds = 1;

    static UsageHeroCadence startingAt(Clock::time_point now, double landingSeconds = 1) {
        return {{now, std::nullopt}, landingSeconds};
    }

    // A new presentation arrived. With the same state the next landing starts where the running
    // one has got to (or from the old values once it finished); a change of state shows the new
    // values at once.
    void land(bool sameState, const UsageHeroStanding& oldTarget, Clock::time_point now);

    double secondsSinceLanding(Clock::time_point now) const;
    // The landing's progress in landing durations: 1 when it has just finished.
    double landingProgress(Clock::time_point now) const { return secondsSinceLanding(now) / landingSeconds; }
    // Whether the last landing is still under way.
    bool isLanding(Clock::time_point now) const { return landingProgress(now) < 1; }

    friend bool operator==(const UsageHeroCadence&, const UsageHeroCadence&) = default;
};

// A landing in flight as the scene sees it; the progress counts landing durations.
struct UsageHeroSceneLanding {
    std::optional<UsageHeroStanding> previousStanding;
    double progress = 0;
};

struct UsageHeroScene {
    double floorY = 0;
    double leadingEdgeX = 0;
    std::optional<HeroGeometry::Ribbon> ribbon;

    // Without a landing (reduce motion) the target stands still and nothing slides.
    static UsageHeroScene make(std::optional<double> usageFraction, std::optional<double> peakFraction,
                               const std::vector<std::optional<double>>& historySlots, platform::Size size,
                               const std::optional<UsageHeroSceneLanding>& landing);

    friend bool operator==(const UsageHeroScene&, const UsageHeroScene&) = default;
};

// What a hero stage draws, built by each module's presentation.
struct UsageHeroContent {
    bool measured = false;
    std::string valueText;
    std::string unitText;
    std::optional<double> fraction;
    std::vector<std::optional<double>> historySlots;
    std::optional<double> peakFraction;
    std::optional<std::string> guidance;
    std::string accessibilityLabel;
    std::string symbolName;
    // A number that identifies the presentation's state, so the landing can tell a change of state.
    int stateTag = 0;
    // A line under the figure (the memory stage's capacity); empty for none.
    std::string captionText;
    UsageHeroLayout layout;

    UsageHeroStanding target() const { return {fraction.value_or(0), peakFraction}; }
    friend bool operator==(const UsageHeroContent&, const UsageHeroContent&) = default;
};

}  // namespace pelorix

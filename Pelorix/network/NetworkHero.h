#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Pelorix/modules/HeroGeometry.h"
#include "Pelorix/modules/HeroLanding.h"
#include "Pelorix/modules/HeroMotion.h"
#include "Pelorix/network/NetworkThroughputHistory.h"
#include "platform/Geometry.h"

namespace pelorix {

// The network popover's hero chart: download above a seam, upload below, each a ribbon of the
// window's history ending at a leading edge on the right. Everything here is a pure function of
// explicit values and times; the stage view only draws it.
struct NetworkHeroMetrics {
    static constexpr double stageHeight = 150;
    static constexpr int slotCount = 60;
    static constexpr double leadingEdgeInset = 13;
    static constexpr double halfGap = 2.5;
    static constexpr double outerInset = 15;
    static constexpr double leadingEdgeLineInset = 12;
    static constexpr double painterLeadingEdgeMargin = 12;
    static constexpr double scaleFloor = 96'000;
    static constexpr double peakThreshold = 0.06;
    static constexpr double rateLeadingPadding = 13;
    static constexpr double rateTopPadding = 14;
    static constexpr double guidanceOffset = 20;
};

struct NetworkHeroPresentation {
    enum class State { collectingThroughput, noMeasuredInterface, unavailableThroughput, measured };

    struct Direction {
        std::string rateValueText;
        std::string rateUnitText;
        std::optional<double> rateBytesPerSecond;
        std::string peakText;
        std::vector<std::optional<double>> historySlots;  // 60, fractions of the scale
        double liveFraction = 0;
        std::optional<double> peakFraction;
        double scaleBytesPerSecond = NetworkHeroMetrics::scaleFloor;
        friend bool operator==(const Direction&, const Direction&) = default;
    };

    struct DirectionStanding {
        double fraction = 0;
        std::optional<double> peakFraction;
        double scale = 0;
        friend bool operator==(const DirectionStanding&, const DirectionStanding&) = default;
    };

    struct Standing {
        DirectionStanding upload;
        DirectionStanding download;

        // From `start` toward this standing at eased progress `progress` (0 to 1). Scales move
        // linearly; fractions move as absolute rates over the moving scale, so a rate stays true
        // while its scale changes. A peak that appears starts at its own height; one that goes
        // away vanishes at once.
        Standing interpolated(const Standing& start, double progress) const;
        friend bool operator==(const Standing&, const Standing&) = default;
    };

    State state = State::collectingThroughput;
    Direction upload;
    Direction download;
    double secondsPerSlot = 1;
    std::int64_t measurementsIntoNewestSlot = 0;
    std::optional<std::string> guidance;
    std::string accessibilityLabel;

    static NetworkHeroPresentation make(const NetworkThroughputState& throughputState,
                                        const NetworkThroughputHistory& history);
    Standing standing() const;

    friend bool operator==(const NetworkHeroPresentation&, const NetworkHeroPresentation&) = default;
};

// The stage's clock: when it opened (for the breathing ripple) and the landing in progress.
struct NetworkHeroCadence {
    using Clock = std::chrono::system_clock;

    Clock::time_point openedAt;
    HeroLanding<NetworkHeroPresentation::Standing> landing;

    static NetworkHeroCadence startingAt(Clock::time_point now) { return {now, {now, std::nullopt}}; }

    // A new presentation replaced `old`. A change of state or of seconds per slot restarts the
    // picture without a glide; otherwise the landing starts from what is on screen now.
    void land(const NetworkHeroPresentation& old, const NetworkHeroPresentation& next, Clock::time_point now);

    friend bool operator==(const NetworkHeroCadence&, const NetworkHeroCadence&) = default;
};

// One animated frame's timing; a still frame (reduce motion) has none.
struct NetworkHeroMotion {
    std::optional<NetworkHeroPresentation::Standing> previousStanding;
    double secondsSinceLanding = 0;
    double secondsSinceOpening = 0;

    static NetworkHeroMotion at(const NetworkHeroCadence& cadence, NetworkHeroCadence::Clock::time_point now);
};

struct NetworkHeroScene {
    double seamY = 0;
    double leadingEdgeX = 0;
    std::optional<HeroGeometry::Ribbon> upload;
    std::optional<HeroGeometry::Ribbon> download;

    static NetworkHeroScene make(const NetworkHeroPresentation& presentation, platform::Size size,
                                 const std::optional<NetworkHeroMotion>& motion);
    friend bool operator==(const NetworkHeroScene&, const NetworkHeroScene&) = default;
};

}  // namespace pelorix

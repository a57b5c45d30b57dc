#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "Pelorix/memory-disk-battery/DiskUsage.h"
#include "Pelorix/modules/HeroGeometry.h"
#include "Pelorix/modules/HeroLanding.h"
#include "Pelorix/modules/HeroMotion.h"
#include "platform/Geometry.h"

namespace pelorix {

// The disk popover's hero stage as pure values: the last minute of read and write activity as
// two ribbons either side of a seam, each on its own scale that follows its recent peak, and the
// easing of each new second. The stage view only paints what these compute.

inline constexpr int diskHeroSlotCount = 60;

// One measured second of the history: its slot (59 the newest) and its rates.
struct DiskMeasuredActivity {
    int slotIndex = 0;
    double readBytesPerSecond = 0;
    double writtenBytesPerSecond = 0;
    friend bool operator==(const DiskMeasuredActivity&, const DiskMeasuredActivity&) = default;
};

// One measured second as fractions of the history's peaks.
struct DiskActivityChartSample {
    int slotIndex = 0;
    double readFraction = 0;
    double writtenFraction = 0;
    friend bool operator==(const DiskActivityChartSample&, const DiskActivityChartSample&) = default;
};

// The entries with known, finite, non-negative rates; the newest entry takes slot 59.
std::vector<DiskMeasuredActivity> measuredDiskActivity(const std::vector<DiskUsageSample>& history);
std::optional<double> peakDiskReadRate(const std::vector<DiskUsageSample>& history);
std::optional<double> peakDiskWriteRate(const std::vector<DiskUsageSample>& history);
std::vector<DiskActivityChartSample> diskActivityChartSamples(const std::vector<DiskUsageSample>& history);

struct DiskHeroPresentation {
    enum class State { collectingActivity, unavailableActivity, measured };

    // One half of the stage: reading above the seam, writing below it.
    struct Direction {
        std::string rateValueText;
        std::string rateUnitText;
        std::optional<double> rateBytesPerSecond;
        std::vector<std::optional<double>> historySlots;  // fractions of the scale
        double liveFraction = 0;
        std::optional<double> peakFraction;  // none below 0.06
        double scaleBytesPerSecond = minimumScale;

        static constexpr double minimumScale = 2'000'000;

        // `peakFractions` are fractions of the peak.
        static Direction make(std::optional<double> rateBytesPerSecond, std::optional<double> peakBytesPerSecond,
                              const std::vector<std::optional<double>>& peakFractions);
        friend bool operator==(const Direction&, const Direction&) = default;
    };

    struct DirectionStanding {
        double fraction = 0;
        std::optional<double> peakFraction;
        double scale = Direction::minimumScale;
        friend bool operator==(const DirectionStanding&, const DirectionStanding&) = default;
    };

    // Where both halves stand at one moment.
    struct Standing {
        DirectionStanding read;
        DirectionStanding write;

        // This standing (the target) reached from `previous` at progress p: the absolute rates move
        // linearly and are expressed against the moving scale. Not clamped.
        Standing interpolated(const Standing& previous, double progress) const;
        friend bool operator==(const Standing&, const Standing&) = default;
    };

    State state = State::collectingActivity;
    Direction read;
    Direction write;
    std::optional<std::string> guidance;
    std::string accessibilityLabel;

    static constexpr double stageHeight = 150;

    static DiskHeroPresentation make(const DiskUsageState& state, const std::vector<DiskUsageSample>& history);
    Standing standing() const;

    friend bool operator==(const DiskHeroPresentation&, const DiskHeroPresentation&) = default;
};

// The stage's animation clock: when the last change landed and where it started from.
struct DiskHeroCadence {
    using Clock = std::chrono::system_clock;

    HeroLanding<DiskHeroPresentation::Standing> landing;

    static DiskHeroCadence startingAt(Clock::time_point now) { return {{now, std::nullopt}}; }
    // A new presentation arrived: with the same state the next landing starts from what is on
    // screen now; a change of state shows the new picture at once.
    void land(bool sameState, const DiskHeroPresentation::Standing& oldStanding, Clock::time_point now);
    double secondsSinceLanding(Clock::time_point now) const;

    friend bool operator==(const DiskHeroCadence&, const DiskHeroCadence&) = default;
};

struct DiskHeroMotion {
    std::optional<DiskHeroPresentation::Standing> previousStanding;
    double secondsSinceLanding = 0;
};

struct DiskHeroScene {
    double seamY = 0;
    double leadingEdgeX = 0;
    std::optional<HeroGeometry::Ribbon> read;
    std::optional<HeroGeometry::Ribbon> write;

    // Without motion (reduce motion) a still picture.
    static DiskHeroScene make(const DiskHeroPresentation& presentation, platform::Size size,
                              const std::optional<DiskHeroMotion>& motion);
    friend bool operator==(const DiskHeroScene&, const DiskHeroScene&) = default;
};

}  // namespace pelorix

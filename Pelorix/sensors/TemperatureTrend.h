#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Pelorix/modules/HeroGeometry.h"
#include "Pelorix/modules/HeroLanding.h"
#include "Pelorix/sensors/SensorHistoryStore.h"

namespace pelorix {

// The hottest temperature over the last three minutes, as the trend stage draws it.
struct TemperatureTrend {
    std::vector<SensorHistoryPoint> points;  // oldest first
    std::optional<SensorMeasurement> measurement;
    bool collecting = false;

    static constexpr double scaleCelsius = 120;
    static constexpr double windowMilliseconds = 180000;

    // The measurement's value when it is the newest history point; none otherwise.
    std::optional<double> liveReading() const;
    std::string valueText() const;                  // "47.3 °C" or "—"
    std::optional<std::string> statusText() const;  // none while live; "Collecting" or "Unavailable"
    std::optional<double> peakCelsius() const;
    std::string peakPhrase() const;  // "Peak 53.2 °C" or "Peak —"
    std::string accessibilitySummary() const;

    static bool isPartial(const SensorHistoryPoint& point) { return point.coverage && point.coverage->isPartial(); }
    static bool isOffScale(const SensorHistoryPoint& point) { return point.value && *point.value > scaleCelsius; }

    friend bool operator==(const TemperatureTrend&, const TemperatureTrend&) = default;
};

// The geometry of one frame of the trend chart, in canvas points with y growing downwards.
struct TemperatureTrendScene {
    // What a landing interpolates: the right edge of the window, the live reading and the value
    // plotted for each capture time.
    struct Standing {
        double windowEnd = 0;
        double celsius = 0;
        std::map<std::int64_t, double> values;

        explicit Standing(const TemperatureTrend& trend);
        Standing(double windowEnd, double celsius, std::map<std::int64_t, double> values)
            : windowEnd(windowEnd), celsius(celsius), values(std::move(values)) {}
        // Part way from an earlier standing to this one; progress 1 gives this standing.
        Standing interpolated(const Standing& from, double progress) const;

        friend bool operator==(const Standing&, const Standing&) = default;
    };

    std::vector<HeroGeometry::Ribbon> ribbons;
    std::vector<std::pair<double, double>> partialSpans;  // lower and upper x
    std::vector<platform::Point> overflowMarkers;
    std::optional<platform::Point> liveEdge;
    std::optional<double> peakY;

    TemperatureTrendScene(const TemperatureTrend& trend, const std::optional<Standing>& standing, double width,
                          double height);

    friend bool operator==(const TemperatureTrendScene&, const TemperatureTrendScene&) = default;
};

// The landing the stage keeps: a new reading moves from the previous standing over three seconds.
struct TemperatureTrendCadence {
    HeroLanding<TemperatureTrendScene::Standing> landing;

    static constexpr double landingSeconds = 3;

    // The eased progress, (3 − 2t)t², of a landing at a moment.
    double progress(std::chrono::system_clock::time_point at) const;
    // The standing to draw for a trend at a moment.
    TemperatureTrendScene::Standing displayedStanding(const TemperatureTrend& trend,
                                                      std::chrono::system_clock::time_point at) const;
    // The cadence after the trend changed from old to new while the stage was (or was not) live.
    TemperatureTrendCadence changed(const TemperatureTrend& oldTrend, const TemperatureTrend& newTrend, bool stageIsLive,
                                    std::chrono::system_clock::time_point now) const;
};

}  // namespace pelorix

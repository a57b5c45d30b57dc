/*
 * Turns the history of the hottest temperature into display texts, the geometry of one chart frame
 * and the eased motion between two readings. A Standing holds what moves: the window's right edge,
 * the live reading and a value for each capture time. TemperatureTrendCadence blends an earlier
 * standing into the trend's own, and the scene constructor places the points with whichever
 * standing it is given. The points must be ordered oldest first, because back() is taken as the
 * newest sample throughout.
 */
#include "Pelorix/sensors/TemperatureTrend.h"

#include <algorithm>
#include <utility>
#include <cmath>

#include "Pelorix/sensors/SensorNumberText.h"

namespace pelorix {

namespace {

std::string celsiusText(double celsius) { return fixedDecimalText(celsius, 1) + " °C"; }

// The negated test sends NaN to 0 along with zero and negative ratios, so a plotted height stays
// within the chart.
double clampedRatio(double ratio) {
    if (!(ratio > 0)) return 0;
    return ratio > 1 ? 1 : ratio;
}

}  // namespace

// The capture stamps must match as well as the value exist: a measurement left over from an
// earlier sample than the newest point counts as not live, and so does a matching one without a
// value.
std::optional<double> TemperatureTrend::liveReading() const {
    if (!measurement || points.empty() || points.back().capturedAt != measurement->capturedAt) return std::nullopt;
    return measurement->value;
}

std::string TemperatureTrend::valueText() const {
    auto live = liveReading();
    return live ? celsiusText(*live) : "\u2014";
}

// Gives a text in exactly the cases where liveReading() gives none. accessibilitySummary()
// dereferences it on the strength of that.
std::optional<std::string> TemperatureTrend::statusText() const {
    if (liveReading()) return std::nullopt;
    return collecting ? "Collecting" : "Unavailable";
}

// Points without a value are skipped, so the peak is none only when the whole history has no
// readings. It is the raw peak and may lie above the chart's scale.
std::optional<double> TemperatureTrend::peakCelsius() const {
    std::optional<double> peak;
    for (const auto& point : points) {
        if (point.value && (!peak || *point.value > *peak)) peak = point.value;
    }
    return peak;
}

std::string TemperatureTrend::peakPhrase() const {
    auto peak = peakCelsius();
    return peak ? "Peak " + celsiusText(*peak) : "Peak \u2014";
}

std::string TemperatureTrend::accessibilitySummary() const {
    std::string text = "Temperature Trend, Hottest Temperature, ";
    const auto live = liveReading();
    text += live ? fixedDecimalText(*live, 1) + " degrees Celsius" : *statusText();
    text += ". Last three minutes. " + peakPhrase() + ". Fixed scale 0 to 120 degrees Celsius. ";
    if (measurement && measurement->coverage) {
        // Without a live reading the readable count is spoken as 0, whatever the measurement's own
        // coverage still says.
        text += SensorCoverage::readableSourcesText(live ? measurement->coverage->readable : 0,
                                                    measurement->coverage->expected) +
                ". ";
    }
    const auto partial = std::count_if(points.begin(), points.end(), isPartial);
    const auto unavailable = std::count_if(points.begin(), points.end(), [](const auto& p) { return !p.value; });
    text += std::to_string(partial) + " partial samples. " + std::to_string(unavailable) + " unavailable samples. ";
    if (std::any_of(points.begin(), points.end(), isOffScale)) text += "Triangles mark readings above the display range.";
    return text;
}

// An empty history leaves the window end and the reading at 0. A point without a value gets no
// entry in the map, so the gap stays a gap when standings are blended.
TemperatureTrendScene::Standing::Standing(const TemperatureTrend& trend) {
    if (!trend.points.empty()) {
        windowEnd = static_cast<double>(trend.points.back().capturedAt);
        if (trend.measurement && trend.points.back().capturedAt == trend.measurement->capturedAt) {
            celsius = trend.measurement->value.value_or(0);
        }
    }
    for (const auto& point : trend.points) {
        if (point.value) values[point.capturedAt] = *point.value;
    }
}

TemperatureTrendScene::Standing TemperatureTrendScene::Standing::interpolated(const Standing& from,
                                                                              double progress) const {
    std::map<std::int64_t, double> between;
    for (const auto& [capture, value] : values) {
        auto found = from.values.find(capture);
        // A capture the earlier standing did not know starts from that standing's live reading.
        // With 50 before and a new point at 60, progress 0.5 plots it at 55. Captures found only
        // in the earlier standing are dropped at once.
        const double start = found != from.values.end() ? found->second : from.celsius;
        between[capture] = start + (value - start) * progress;
    }
    return Standing(from.windowEnd + (windowEnd - from.windowEnd) * progress,
                    from.celsius + (celsius - from.celsius) * progress, std::move(between));
}

TemperatureTrendScene::TemperatureTrendScene(const TemperatureTrend& trend, const std::optional<Standing>& given,
                                             double w, double h) {
    const Standing standing = given ? *given : Standing(trend);
    // Four points are kept free on each side for strokes and markers. The width is held at 0 or
    // more, so a very narrow canvas puts the points on one vertical line.
    const double plotWidth = std::max(0.0, w - 8);
    const double plotHeight = h - 8;
    const double baseY = h - 4;
    const double top = baseY - plotHeight;
    // Half the width of a partial mark covers 1500 ms of the 180000 ms window: a plot 240 wide
    // gives 2 points to each side of the sample.
    const double halfSpan = plotWidth * 3 * 500 / 180000;

    std::vector<std::vector<platform::Point>> runs;
    std::vector<platform::Point> run;
    bool partialRun = false;
    bool newMarker = true;
    double largestOffScale = 0;
    for (const auto& point : trend.points) {
        if (!point.value) {
            // A missing value ends the current ribbon and resets the partial and off-scale runs,
            // so nothing is joined across a gap.
            if (!run.empty()) runs.push_back(std::exchange(run, {}));
            partialRun = false;
            newMarker = true;
            largestOffScale = 0;
            continue;
        }
        // Position within the window, 0 at the left and 1 at the right. A sample 45 seconds older
        // than the window end gives (-45000 + 180000) / 180000 = 0.75.
        double f = (static_cast<double>(point.capturedAt) - standing.windowEnd + TemperatureTrend::windowMilliseconds) /
                   TemperatureTrend::windowMilliseconds;
        if (!(f >= 0)) f = 0;
        // During a landing the window end lags behind the newest capture, so that point would pass
        // the right edge. It is held there while the older ones glide left.
        if (f > 1) f = 1;
        const double x = 4 + f * plotWidth;
        auto plotted = standing.values.find(point.capturedAt);
        // The height follows the standing's blended value; a capture the standing lacks falls back
        // to its own reading. The off-scale test below uses the real reading instead, so a marker
        // does not wait for the landing.
        const double v = plotted != standing.values.end() ? plotted->second : *point.value;
        const double y = baseY - clampedRatio(v / TemperatureTrend::scaleCelsius) * plotHeight;
        // Neighbours that clamp to the same place, such as old samples at the left edge, are
        // stored once so the contour gets no zero-length step.
        if (run.empty() || run.back().x != x || run.back().y != y) run.push_back({x, y});

        if (TemperatureTrend::isPartial(point)) {
            const double lower = std::max(x - halfSpan, 4.0);
            const double upper = std::max(lower, std::min(x + halfSpan, w - 4));
            if (partialRun && !partialSpans.empty()) {
                // Consecutive partial samples extend one span instead of stacking overlapping
                // ones.
                partialSpans.back().second = std::max(partialSpans.back().second, upper);
            } else {
                partialSpans.emplace_back(lower, upper);
            }
            partialRun = true;
        } else {
            partialRun = false;
        }

        if (*point.value > TemperatureTrend::scaleCelsius) {
            if (newMarker) {
                overflowMarkers.push_back({x, top});
                largestOffScale = *point.value;
            } else if (*point.value >= largestOffScale) {
                // A run of off-scale samples shares one marker, placed at its highest reading,
                // with ties going to the later sample. Readings of 125, 130, 130 and 118 leave it
                // at the third, and the fourth ends the run.
                overflowMarkers.back().x = x;
                largestOffScale = *point.value;
            }
            newMarker = false;
        } else {
            newMarker = true;
            largestOffScale = 0;
        }
    }
    // The loop stores a run only when it meets a gap, so the run that reaches the newest sample is
    // stored here.
    if (!run.empty()) runs.push_back(std::move(run));

    for (auto& points : runs) {
        // Ribbons run from newest to oldest, which makes the front point the leading edge.
        std::reverse(points.begin(), points.end());
        HeroGeometry::Ribbon ribbon;
        ribbon.leadingEdge = points.front();
        ribbon.contour = HeroGeometry::contour(points);
        ribbon.baseY = baseY;
        ribbon.extremeY = top;
        ribbons.push_back(std::move(ribbon));
    }
    // The ribbons themselves stay in time order, so the last one carries the most recent plotted
    // point.
    if (trend.liveReading() && !ribbons.empty()) liveEdge = ribbons.back().leadingEdge;
    if (auto peak = trend.peakCelsius()) peakY = baseY - plotHeight * clampedRatio(*peak / TemperatureTrend::scaleCelsius);
}

double TemperatureTrendCadence::progress(std::chrono::system_clock::time_point at) const {
    double t = std::chrono::duration<double>(at - landing.landedAt).count() / landingSeconds;
    // A moment before the landing, for instance after the system clock is set back, counts as its
    // start. At 0.75 s of the 3 s, t is 0.25 and the eased result is 2.5 × 0.0625 = 0.156.
    if (!(t > 0)) t = 0;
    if (t > 1) t = 1;
    return (3 - 2 * t) * t * t;
}

TemperatureTrendScene::Standing TemperatureTrendCadence::displayedStanding(
    const TemperatureTrend& trend, std::chrono::system_clock::time_point at) const {
    TemperatureTrendScene::Standing own(trend);
    // With no previous standing there is nothing to move from, so the trend is drawn at its final
    // place.
    if (!landing.previousStanding) return own;
    return own.interpolated(*landing.previousStanding, progress(at));
}

TemperatureTrendCadence TemperatureTrendCadence::changed(const TemperatureTrend& oldTrend,
                                                         const TemperatureTrend& newTrend, bool stageIsLive,
                                                         std::chrono::system_clock::time_point now) const {
    // Motion needs a live reading on both sides, the same history definition, and the old newest
    // sample still present in the new history. The order of the tests matters: a live old reading
    // guarantees that oldTrend.points is not empty before back() is called.
    const bool lands =
        stageIsLive && oldTrend.liveReading() && newTrend.liveReading() && oldTrend.measurement &&
        newTrend.measurement &&
        oldTrend.measurement->historyDefinitionKey() == newTrend.measurement->historyDefinitionKey() &&
        std::any_of(newTrend.points.begin(), newTrend.points.end(), [&](const SensorHistoryPoint& point) {
            return point.capturedAt == oldTrend.points.back().capturedAt;
        });
    if (!lands) return {{now, std::nullopt}};
    // The start is what this cadence shows of the old trend right now. A reading that arrives
    // halfway through a landing therefore continues from the drawn position without a jump.
    return {{now, displayedStanding(oldTrend, now)}};
}

}  // namespace pelorix

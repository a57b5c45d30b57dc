/*
 * Checks the model behind the temperature trend and the history chart: texts, drawing geometry and
 * the step from one reading to the next. A TemperatureTrend pairs recorded points with the current
 * measurement, a TemperatureTrendScene turns them into coordinates, and a cadence times the move
 * between two standings. The trend's coordinates come from a 180-second window and a scale of 0 to
 * 120 degrees, whereas SensorHistoryChart fits its scale to its own values.
 */
#include <gtest/gtest.h>

#include "Pelorix/sensors/SensorHistoryChart.h"
#include "Pelorix/sensors/TemperatureTrend.h"

namespace pelorix {
namespace {

using Point = SensorHistoryPoint;

// Builds the current measurement for a trend. Its capture time has to equal that of the trend's
// newest point, or the trend treats it as out of date, as the stale case below shows.
SensorMeasurement hottest(std::int64_t capturedAt, std::optional<double> value, std::optional<SensorCoverage> coverage = {}) {
    SensorMeasurement m;
    m.id = "summary:temperature:hottest";
    m.name = "Hottest Temperature";
    m.value = value;
    m.capturedAt = capturedAt;
    m.coverage = coverage;
    m.explanation = "E.";
    return m;
}

TEST(TemperatureTrendTexts, EmptyAndLiveSummaries) {
    TemperatureTrend empty;
    EXPECT_EQ(empty.valueText(), "\u2014");
    EXPECT_EQ(empty.accessibilitySummary(),
              "Temperature Trend, Hottest Temperature, Unavailable. Last three minutes. Peak \u2014. Fixed scale 0 to "
              "120 degrees Celsius. 0 partial samples. 0 unavailable samples. ");
    empty.collecting = true;
    EXPECT_EQ(empty.statusText(), "Collecting");

    // Two points have 2 of 4 sources, hence 2 partial samples, and the point without a value is
    // the unavailable one. The 3/4 comes from the measurement, not from the points. 121.4 lies
    // above 120, which adds the sentence about triangles.
    TemperatureTrend live{{{1000, 100, SensorCoverage{2, 4}}, {2000, std::nullopt, std::nullopt},
                           {3000, 121.4, SensorCoverage{2, 4}}},
                          hottest(3000, 121.4, SensorCoverage{3, 4}),
                          false};
    EXPECT_EQ(live.valueText(), "121.4 °C");
    EXPECT_EQ(live.statusText(), std::nullopt);
    EXPECT_EQ(live.accessibilitySummary(),
              "Temperature Trend, Hottest Temperature, 121.4 degrees Celsius. Last three minutes. Peak 121.4 °C. Fixed "
              "scale 0 to 120 degrees Celsius. 3/4 sources readable. 2 partial samples. 1 unavailable samples. "
              "Triangles mark readings above the display range.");

    auto stale = live;
    // The measurement is now older than the newest point at 3000, so its value counts as missing:
    // 3/4 becomes 0/4 and there is no live edge.
    stale.measurement->capturedAt = 2500;
    EXPECT_EQ(stale.valueText(), "\u2014");
    EXPECT_EQ(stale.statusText(), "Unavailable");
    EXPECT_NE(stale.accessibilitySummary().find("0/4 sources readable"), std::string::npos);
    EXPECT_FALSE(TemperatureTrendScene(stale, std::nullopt, 280, 118).liveEdge);
}

TEST(TemperatureTrendScene, GeometryOfTheWorkedExample) {
    TemperatureTrend trend{{{90000, 30, std::nullopt}, {180000, 60, std::nullopt}}, hottest(180000, 60), false};
    // With 4 pixels kept free on each side, the plot is 272 wide and 110 high. The newest point
    // sits at x 276; 90 of 180 seconds earlier is 136 to the left, at 140. 60 of 120 degrees is 55
    // above the floor at 114, so y is 59, and 30 degrees gives 86.5.
    const TemperatureTrendScene scene(trend, std::nullopt, 280, 118);
    ASSERT_EQ(scene.ribbons.size(), 1u);
    EXPECT_EQ(scene.ribbons[0].leadingEdge, (platform::Point{276, 59}));
    EXPECT_EQ(scene.ribbons[0].contour.back().end, (platform::Point{140, 86.5}));
    EXPECT_EQ(scene.ribbons[0].baseY, 114);
    EXPECT_EQ(scene.ribbons[0].extremeY, 4);
    EXPECT_EQ(scene.liveEdge, (platform::Point{276, 59}));
    EXPECT_EQ(scene.peakY, 59);
}

TEST(TemperatureTrendScene, GapsMarkersAndSpans) {
    auto points = [](std::vector<std::optional<double>> values, std::vector<bool> partial = {}) {
        std::vector<Point> result;
        for (std::size_t i = 0; i < values.size(); ++i) {
            std::optional<SensorCoverage> coverage;
            if (i < partial.size() && partial[i]) coverage = SensorCoverage{1, 2};
            result.push_back({static_cast<std::int64_t>(100000 + 3000 * i), values[i], coverage});
        }
        return result;
    };
    // The missing readings split the line in two. A ribbon made of one point has an empty contour.
    const TemperatureTrendScene gaps(TemperatureTrend{points({50, std::nullopt, std::nullopt, 55}), {}, false},
                                     std::nullopt, 280, 118);
    EXPECT_EQ(gaps.ribbons.size(), 2u);
    EXPECT_TRUE(gaps.ribbons[0].contour.empty());

    // Each unbroken run above 120 gets one marker, at its highest reading. 110 separates 130, 125,
    // 131 from 140, so the markers stand at 131 and 140; 131 was read 6 seconds before the newest,
    // about 9 pixels left of 276.
    const TemperatureTrend hot{points({130, 125, 131, 110, 140}), {}, false};
    const TemperatureTrendScene markers(hot, std::nullopt, 280, 118);
    ASSERT_EQ(markers.overflowMarkers.size(), 2u);
    const double xOf131 = 4 + (106000.0 - 112000 + 180000) / 180000 * 272;
    EXPECT_DOUBLE_EQ(markers.overflowMarkers[0].x, xOf131);
    EXPECT_EQ(markers.overflowMarkers[0].y, 4);
    EXPECT_DOUBLE_EQ(markers.overflowMarkers[1].x, 276);
    const TemperatureTrendScene tie(TemperatureTrend{points({130, 130}), {}, false}, std::nullopt, 280, 118);
    ASSERT_EQ(tie.overflowMarkers.size(), 1u);
    EXPECT_DOUBLE_EQ(tie.overflowMarkers[0].x, 276) << "a later reading wins a tie";

    const TemperatureTrendScene separated(
        TemperatureTrend{points({50, std::nullopt, 50}, {true, false, true}), {}, false}, std::nullopt, 280, 118);
    EXPECT_EQ(separated.partialSpans.size(), 2u);
    const TemperatureTrendScene adjacent(TemperatureTrend{points({50, 50}, {true, true}), {}, false}, std::nullopt,
                                         280, 118);
    ASSERT_EQ(adjacent.partialSpans.size(), 1u);
    EXPECT_DOUBLE_EQ(adjacent.partialSpans[0].second, 276) << "clamped to the right edge";

    // At a width of 6 the right edge, 6 - 4 = 2, lies left of the left edge at 4, so the span
    // collapses to 4 instead of running backwards.
    const TemperatureTrendScene narrow(TemperatureTrend{points({50}, {true}), {}, false}, std::nullopt, 6, 118);
    EXPECT_EQ(narrow.partialSpans[0], (std::pair<double, double>{4, 4}));

    const TemperatureTrendScene limits(TemperatureTrend{points({120, 120.05, -5}), {}, false}, std::nullopt, 280, 118);
    EXPECT_EQ(limits.overflowMarkers.size(), 1u) << "120 is on scale, 120.05 is not";
    EXPECT_EQ(limits.ribbons[0].leadingEdge.y, 114) << "-5 lies on the floor";
}

TEST(TemperatureTrendLanding, InterpolationAndCadence) {
    // The earlier standing has no value for 103, so at progress 0 that reading borrows its live
    // 40. At progress 1 the target itself comes back.
    const TemperatureTrendScene::Standing from(100, 40, {{100, 40}});
    const TemperatureTrendScene::Standing to(103, 50, {{100, 42}, {103, 50}});
    const auto start = to.interpolated(from, 0);
    EXPECT_EQ(start.values.at(103), 40) << "a new reading starts at the previous live temperature";
    EXPECT_EQ(to.interpolated(from, 1), to);

    const auto t0 = std::chrono::system_clock::time_point(std::chrono::seconds(1000));
    TemperatureTrendCadence cadence{{t0, from}};
    // A landing takes three seconds, so 1.5 seconds is half of it; later times stay at 1.
    EXPECT_DOUBLE_EQ(cadence.progress(t0 + std::chrono::milliseconds(1500)), 0.5);
    EXPECT_DOUBLE_EQ(cadence.progress(t0 + std::chrono::seconds(5)), 1);

    const TemperatureTrend oldTrend{{{3000, 40, std::nullopt}}, hottest(3000, 40), false};
    const TemperatureTrend newTrend{{{3000, 40, std::nullopt}, {6000, 45, std::nullopt}}, hottest(6000, 45), false};
    const TemperatureTrendCadence resting{{t0, std::nullopt}};
    auto lands = [&](const TemperatureTrend& next, bool live) {
        return resting.changed(oldTrend, next, live, t0).landing.previousStanding.has_value();
    };
    EXPECT_TRUE(lands(newTrend, true));
    EXPECT_FALSE(lands(newTrend, false));
    auto restarted = newTrend;
    // Only 6000 is left, so the new trend shares no point with the old one and there is nothing to
    // move on from.
    restarted.points.erase(restarted.points.begin());
    EXPECT_FALSE(lands(restarted, true)) << "history restarted";
    auto redefined = newTrend;
    redefined.measurement->sourceIDs = {"other"};
    EXPECT_FALSE(lands(redefined, true)) << "another definition";
}

TEST(SensorHistoryChartModel, SummaryRangeAndPlot) {
    SensorHistoryChart empty{{}, "°C"};
    EXPECT_EQ(empty.rangeText(), std::nullopt);
    EXPECT_EQ(empty.accessibilitySummary(),
              "Last three minutes, 0 readable samples. No readings. 0 unavailable samples. 0 partial samples.");
    SensorHistoryChart gaps{{{0, std::nullopt, std::nullopt}}, "°C"};
    EXPECT_NE(gaps.accessibilitySummary().find("1 unavailable samples"), std::string::npos);
    EXPECT_TRUE(gaps.plot(200, 90).runs.empty());

    SensorHistoryChart chart{{{0, 45.0, std::nullopt}, {3000, std::nullopt, std::nullopt}, {6000, 46.75, std::nullopt},
                              {9000, 41.26, std::nullopt}},
                             "°C"};
    EXPECT_EQ(chart.rangeText(), "41.3\u201346.8 °C");
    EXPECT_EQ(chart.accessibilitySummary(),
              "Last three minutes, 3 readable samples. Minimum 41.26 °C. Maximum 46.75 °C. 1 unavailable samples. 0 "
              "partial samples.");
    SensorHistoryChart fans{{{0, 2400, std::nullopt}, {3000, 2450, std::nullopt}}, "RPM"};
    EXPECT_EQ(fans.rangeText(), "2400.0\u20132450.0 RPM");
    EXPECT_NE(fans.accessibilitySummary().find("Minimum 2400.0 RPM. Maximum 2450.0 RPM."), std::string::npos);

    SensorHistoryChart flat{{{0, 45.0, std::nullopt}, {3000, 45.4, std::nullopt}}, "°C"};
    // Eight pixels of the height are margin, leaving 90. The span of 0.4 degrees is measured
    // against at least 1, so it fills 36 of them and a small wobble is not blown up to the full
    // height.
    const auto plot = flat.plot(204, 98);
    ASSERT_EQ(plot.runs.size(), 1u);
    EXPECT_NEAR(plot.runs[0][0].y - plot.runs[0][1].y, 0.4 * 90, 1e-9) << "a span below 1 is drawn as 1";
    EXPECT_EQ(plot.newestDot, plot.runs[0][1]);

    SensorHistoryChart partialNewest{{{0, 50, std::nullopt}, {3000, std::nullopt, std::nullopt}, {6000, 51, std::nullopt},
                                      {9000, 52, SensorCoverage{1, 2}}},
                                     "W"};
    const auto runs = partialNewest.plot(200, 90);
    // The gap leaves 50 alone and joins 51 with 52. The newest reading is partial, so it is listed
    // as a partial point and gets no newest dot.
    EXPECT_EQ(runs.runs.size(), 2u);
    EXPECT_EQ(runs.partialPoints.size(), 1u);
    EXPECT_EQ(runs.newestDot, std::nullopt);
}

}  // namespace
}  // namespace pelorix

/*
 * Checks the numbers behind the network popover's graph, from throughput state to drawn
 * coordinates. A state and a history become a NetworkHeroPresentation with scales, fractions and
 * texts; NetworkHeroScene turns that into geometry for a canvas size and an optional motion;
 * NetworkHeroCadence and Standing carry the picture from one measurement to the next. Everything
 * is computed from values and explicit time points, so no test waits or draws.
 */
#include <gtest/gtest.h>

#include "Pelorix/network/NetworkHero.h"
#include "NetworkTestSupport.h"

namespace pelorix {
namespace {

using testing::knownState;
using testing::measured;
using State = NetworkHeroPresentation::State;
using namespace std::chrono_literals;

// Each rate is appended for both directions, oldest first, with the same single interface
// throughout.
NetworkThroughputHistory historyOf(NetworkThroughputHistoryWindow window, const std::vector<double>& downloads) {
    NetworkThroughputHistory history;
    history.window = window;
    for (double rate : downloads) history.append(knownState(rate, rate, {measured(2, "eth0")}));
    return history;
}

TEST(NetworkHeroPresentation, ScaleFloorAndPeakMarkThreshold) {
    struct Case {
        double peak;
        double scale;
        std::optional<double> peakFraction;
    };
    // The scale never drops below 96,000 here: a peak of 4,800 is 0.05 of it and gets no mark,
    // 5,760 is 0.06 and does. A peak of 192,000 is above the floor, becomes the scale itself and
    // so stands at 1.0.
    for (const auto& c : std::vector<Case>{{4'800, 96'000, std::nullopt}, {5'760, 96'000, 0.06}, {192'000, 192'000, 1.0}}) {
        const auto history = historyOf(NetworkThroughputHistoryWindow::oneMinute, {c.peak});
        const auto hero = NetworkHeroPresentation::make(knownState(c.peak, c.peak, {measured(2, "eth0")}), history);
        EXPECT_EQ(hero.download.scaleBytesPerSecond, c.scale) << c.peak;
        EXPECT_EQ(hero.download.peakFraction, c.peakFraction) << c.peak;
        EXPECT_EQ(hero.state, State::measured);
    }
}

TEST(NetworkHeroPresentation, EmptyHistoryStillShowsTheRateAndALiveLevel) {
    // The first rate is the upload: 48,000 / 96,000 gives 0.5. The download, 500,000 / 96,000,
    // would be about 5.2 and is held at 1.
    const auto hero = NetworkHeroPresentation::make(knownState(48'000, 500'000, {measured(2, "eth0")}), {});
    EXPECT_EQ(hero.upload.scaleBytesPerSecond, 96'000);
    EXPECT_DOUBLE_EQ(hero.upload.liveFraction, 0.5);
    EXPECT_EQ(hero.download.liveFraction, 1);  // above the scale
    EXPECT_EQ(hero.upload.rateValueText, "48");
    EXPECT_EQ(hero.upload.rateUnitText, "KB/s");
    EXPECT_FALSE(hero.upload.peakFraction);
    for (const auto& slot : hero.upload.historySlots) EXPECT_FALSE(slot);
    EXPECT_FALSE(NetworkHeroScene::make(hero, {296, 150}, std::nullopt).upload);
}

TEST(NetworkHeroPresentation, StatesGuidanceAndSpokenLabel) {
    const auto none = NetworkHeroPresentation::make(knownState(0, 0, {}), {});
    EXPECT_EQ(none.state, State::noMeasuredInterface);
    EXPECT_EQ(none.guidance, "No active physical connection.");
    EXPECT_EQ(none.accessibilityLabel.rfind("No active physical connection. Current upload: 0 B/s", 0), 0u);
    const auto idle = NetworkHeroPresentation::make(knownState(0, 0, {measured(2, "eth0")}), {});
    EXPECT_EQ(idle.state, State::measured);
    EXPECT_FALSE(idle.guidance);
    // A negative rate makes the whole sample unavailable, and that takes precedence over its empty
    // interface list, which alone would give noMeasuredInterface.
    for (const auto& [state, expected] : std::vector<std::pair<NetworkThroughputState, State>>{
             {NetworkThroughputState::collecting(), State::collectingThroughput},
             {NetworkThroughputState::unavailable(), State::unavailableThroughput},
             {knownState(-1, 0, {}), State::unavailableThroughput}}) {
        const auto hero = NetworkHeroPresentation::make(state, {});
        EXPECT_EQ(hero.state, expected);
        EXPECT_EQ(hero.upload.rateValueText, "\u2014");
        EXPECT_EQ(hero.upload.rateUnitText, "");
    }
}

TEST(NetworkHeroScene, GeometryOfThePopoverCanvas) {
    // Sixty equal samples fill every slot, and 200,000 is above the scale's floor, so each slot
    // has the full height.
    const auto history = historyOf(NetworkThroughputHistoryWindow::oneMinute, std::vector<double>(60, 200'000));
    const auto hero = NetworkHeroPresentation::make(knownState(200'000, 200'000, {measured(2, "eth0")}), history);
    const auto still = NetworkHeroScene::make(hero, {296, 150}, std::nullopt);
    EXPECT_EQ(still.leadingEdgeX, 283);
    EXPECT_EQ(still.seamY, 75);
    ASSERT_TRUE(still.download && still.upload);
    EXPECT_EQ(still.download->baseY, 72.5);
    // A fraction of 1 rises the whole 57.5 from the base at 72.5, to y = 15.
    EXPECT_EQ(still.download->extremeY, 72.5 - 57.5);
    EXPECT_EQ(still.upload->baseY, 135);
    // Still frames put the oldest slot at x = 0; animated ones spread 283 over 58 steps, the oldest
    // sliding out past the left border.
    EXPECT_NEAR(still.download->contour.back().end.x, 0, 1e-9);
    const auto moving = NetworkHeroScene::make(hero, {296, 150}, NetworkHeroMotion{std::nullopt, 1, 0});
    // Sixty slots have 59 steps between them. At 283 / 58 ≈ 4.88 a step the oldest lands at about
    // −4.88, one step outside the canvas.
    EXPECT_NEAR(moving.download->contour.back().end.x, 283 - 59 * (283.0 / 58), 1e-9);
}

TEST(NetworkHeroScene, NewestSlotProgressAdvancesPerMeasurementInLongWindows) {
    // Five minutes, seven measurements (one into the newest slot), half a second into the landing.
    const auto history = historyOf(NetworkThroughputHistoryWindow::fiveMinutes, std::vector<double>(7, 200'000));
    // 300 seconds over 60 slots make 5 seconds a slot. The newest slot's progress is (1 + 0.5) / 5
    // = 0.3, which puts it at about 283 + 4.88 × 0.7 ≈ 286.4.
    const auto hero = NetworkHeroPresentation::make(knownState(200'000, 200'000, {measured(2, "eth0")}), history);
    EXPECT_EQ(hero.secondsPerSlot, 5);
    EXPECT_EQ(hero.measurementsIntoNewestSlot, 1);
    const auto scene = NetworkHeroScene::make(hero, {296, 150}, NetworkHeroMotion{std::nullopt, 0.5, 0});
    // The newest slot stands (1 − 0.3) steps right of the leading edge.
    const double step = 283.0 / 58;
    ASSERT_GE(scene.download->contour.size(), 1u);
    EXPECT_NEAR(scene.download->contour.front().control.x, 283 + step * (1 - 0.3), 1e-9);
}

TEST(NetworkHeroCadence, InterruptedLandingContinuesFromWhereThePictureStood) {
    const auto t0 = std::chrono::system_clock::time_point{} + 100s;
    auto cadence = NetworkHeroCadence::startingAt(t0);
    auto at = [](double rate) {
        const auto history = historyOf(NetworkThroughputHistoryWindow::oneMinute, {rate});
        return NetworkHeroPresentation::make(knownState(rate, rate, {measured(2, "eth0")}), history);
    };
    const auto a = at(10'000);
    const auto b = at(50'000);
    const auto c = at(90'000);
    cadence.land(a, b, t0 + 1s);
    EXPECT_EQ(cadence.landing.previousStanding, a.standing());
    // The second landing comes 400 ms into the first, so the picture stands between a and b. The
    // eased progress is 0.16 × 2.2 = 0.352, and the new glide has to start there; starting from b
    // would make the graph jump.
    cadence.land(b, c, t0 + 1400ms);
    const double e = 0.4 * 0.4 * (3 - 2 * 0.4);
    EXPECT_EQ(cadence.landing.previousStanding, b.standing().interpolated(a.standing(), e));
    EXPECT_EQ(cadence.openedAt, t0);
    // A change of state or window restarts without a glide.
    cadence.land(c, NetworkHeroPresentation::make(NetworkThroughputState::unavailable(), {}), t0 + 2s);
    EXPECT_FALSE(cadence.landing.previousStanding);
}

TEST(NetworkHeroStanding, InterpolationKeepsRatesTrueWhileTheScaleMoves) {
    const NetworkHeroPresentation::Standing from{{0.5, std::nullopt, 100'000}, {0.5, 0.5, 100'000}};
    const NetworkHeroPresentation::Standing to{{0.25, 0.8, 200'000}, {1, std::nullopt, 200'000}};
    // Rates are interpolated, not fractions: 0.5 × 100,000 and 0.25 × 200,000 are both 50,000, so
    // the upload holds still while its scale grows. The new peak, 0.8 × 200,000 = 160,000, exceeds
    // the halfway scale of 150,000, so a peak fraction can pass 1 on the way. A peak missing from
    // the target is gone at once.
    const auto half = to.interpolated(from, 0.5);
    EXPECT_DOUBLE_EQ(half.upload.scale, 150'000);
    EXPECT_DOUBLE_EQ(half.upload.fraction, 50'000.0 / 150'000);  // 50 KB/s throughout
    EXPECT_DOUBLE_EQ(*half.upload.peakFraction, 160'000.0 / 150'000);  // a new peak starts at its own rate
    EXPECT_FALSE(half.download.peakFraction);
}

}  // namespace
}  // namespace pelorix

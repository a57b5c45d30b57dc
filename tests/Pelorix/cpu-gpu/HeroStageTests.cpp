#include <gtest/gtest.h>

#include <cmath>

#include "Pelorix/cpu-gpu/CPUHeroPresentation.h"
#include "Pelorix/cpu-gpu/GPUPresentation.h"

namespace pelorix {
namespace {

CPUUsageSample cpuSample(double overall) {
    CPUUsageSample sample;
    sample.overallBusyFraction = overall;
    sample.coreUsages = {{0, CPUCoreClusterKind::unspecified, 0.5}};
    return sample;
}

std::vector<CPUUsageSample> cpuHistory(std::vector<double> fractions) {
    std::vector<CPUUsageSample> history;
    for (double f : fractions) history.push_back(cpuSample(f));
    return history;
}

TEST(CPUHeroPresentation, MeasuredReadingWithPeak) {
    const auto hero = CPUHeroPresentation::make(CPUUsageState::known(cpuSample(0.37)), cpuHistory({0.2, 0.82, 0.37}));
    EXPECT_EQ(hero.state, CPUHeroPresentation::State::measured);
    EXPECT_EQ(hero.usageValueText, "37");
    EXPECT_EQ(hero.usageUnitText, "%");
    EXPECT_EQ(hero.usageFraction, 0.37);
    EXPECT_EQ(hero.peakText, "82%");
    EXPECT_EQ(hero.peakFraction, 0.82);
    EXPECT_FALSE(hero.guidance);
    EXPECT_EQ(hero.accessibilityLabel,
              "Current CPU usage: 37 percent. Recent CPU usage history, 60-second window. Peak usage: 82 percent.");
    EXPECT_EQ(hero.historySlots[59], 0.37);
    EXPECT_EQ(hero.historySlots[56], std::nullopt);
}

TEST(CPUHeroPresentation, WithoutAReading) {
    const auto empty = CPUHeroPresentation::make(CPUUsageState::collecting(), {});
    EXPECT_EQ(empty.state, CPUHeroPresentation::State::collectingUsage);
    EXPECT_EQ(empty.usageValueText, "\u2014");
    EXPECT_EQ(empty.usageUnitText, "");
    EXPECT_EQ(empty.historySlots, std::vector<std::optional<double>>(60));
    EXPECT_FALSE(empty.peakFraction);
    EXPECT_EQ(empty.peakText, "\u2014");
    EXPECT_EQ(empty.guidance, "Collecting CPU usage\u2026");

    auto invalid = cpuSample(0.5);
    invalid.uptime = -1;
    const auto hero = CPUHeroPresentation::make(CPUUsageState::known(invalid), {});
    EXPECT_EQ(hero.state, CPUHeroPresentation::State::unavailableUsage);
    EXPECT_EQ(hero.usageValueText, "\u2014");
    EXPECT_EQ(hero.usageUnitText, "");
}

TEST(HeroSlots, RightAlignedAndClamped) {
    auto slots = heroFractionSlots(60, cpuHistory({0.1, 0.2, 0.3, 1.2, -0.1}));
    EXPECT_EQ(std::count(slots.begin(), slots.begin() + 55, std::nullopt), 55);
    EXPECT_EQ(slots[55], 0.1);
    EXPECT_EQ(slots[58], 1.0);
    EXPECT_EQ(slots[59], 0.0);

    std::vector<double> many(200);
    for (std::size_t i = 0; i < many.size(); ++i) many[i] = static_cast<double>(i) / 1000;
    slots = heroFractionSlots(60, many);
    EXPECT_EQ(slots.front(), 0.14);
    EXPECT_EQ(slots.back(), 0.199);
    EXPECT_TRUE(heroFractionSlots(0, many).empty());
}

TEST(HeroSlots, PeakThreshold) {
    EXPECT_EQ(heroPeakFraction(0.059), std::nullopt);
    EXPECT_EQ(heroPeakFraction(0.06), 0.06);
    EXPECT_EQ(heroPeakFraction(1.5), 1.0);
    EXPECT_EQ(heroPeakFraction(std::nan("")), std::nullopt);
    EXPECT_EQ(heroPeakFraction(std::nullopt), std::nullopt);
}

TEST(HeroStanding, SmoothstepAndPeaksThatComeAndGo) {
    const UsageHeroStanding target{0.6, 0.9};
    EXPECT_DOUBLE_EQ(target.interpolated({0.2, 0.5}, 0.5).fraction, 0.4);
    EXPECT_DOUBLE_EQ(*target.interpolated({0.2, 0.5}, 0.5).peakFraction, 0.7);
    EXPECT_EQ(target.interpolated({0.2, 0.5}, -1).fraction, 0.2);
    EXPECT_EQ(target.interpolated({0.2, 0.5}, 3), target);
    EXPECT_EQ(target.interpolated({0.2, std::nullopt}, 0.1).peakFraction, 0.9) << "a new peak shows at once";
    EXPECT_EQ((UsageHeroStanding{0.6, std::nullopt}).interpolated({0.2, 0.5}, 0.1).peakFraction, std::nullopt);
}

TEST(HeroCadence, LandingsStartWhereTheAnimationHadGot) {
    using namespace std::chrono;
    const auto t0 = system_clock::time_point{} + hours(1);
    auto cadence = UsageHeroCadence::startingAt(t0);
    cadence.land(true, {0.2, std::nullopt}, t0 + seconds(1));
    EXPECT_EQ(cadence.landing.previousStanding, (UsageHeroStanding{0.2, std::nullopt}));

    // Half a second into the landing from 0.2 towards 0.6 the next one starts at 0.4.
    cadence.land(true, {0.6, std::nullopt}, t0 + milliseconds(1500));
    EXPECT_DOUBLE_EQ(cadence.landing.previousStanding->fraction, 0.4);
    EXPECT_EQ(cadence.landing.landedAt, t0 + milliseconds(1500));

    // A second or more after the last change it starts at the old value exactly.
    cadence.land(true, {0.7, std::nullopt}, t0 + seconds(5));
    EXPECT_EQ(cadence.landing.previousStanding->fraction, 0.7);

    cadence.land(false, {0.1, std::nullopt}, t0 + seconds(6));
    EXPECT_EQ(cadence.landing.previousStanding, std::nullopt) << "a change of state shows the values at once";
}

TEST(HeroScene, GeometryFromInsetsAndLanding) {
    std::vector<std::optional<double>> slots(60);
    slots[58] = 0.5;
    slots[59] = 1.0;
    const auto settled = UsageHeroScene::make(1.0, 0.5, slots, {320, 104}, std::nullopt);
    EXPECT_EQ(settled.leadingEdgeX, 307);
    EXPECT_EQ(settled.floorY, 92);
    ASSERT_TRUE(settled.ribbon);
    EXPECT_DOUBLE_EQ(settled.ribbon->baseY, 89.5);
    EXPECT_DOUBLE_EQ(settled.ribbon->extremeY, 14);
    EXPECT_DOUBLE_EQ(settled.ribbon->leadingEdge.y, 14);
    EXPECT_DOUBLE_EQ(*settled.ribbon->peakY, 89.5 - 75.5 * 0.5);

    const auto landing = UsageHeroScene::make(1.0, 0.5, slots, {320, 104},
                                              UsageHeroSceneLanding{UsageHeroStanding{0, std::nullopt}, 0.5});
    EXPECT_DOUBLE_EQ(landing.ribbon->leadingEdge.y, 89.5 - 75.5 * 0.5);
    EXPECT_NE(landing.ribbon->contour, settled.ribbon->contour) << "the ribbon slides while landing";

    // A change of state lands without a start standing: the values stand at once, the ribbon still slides.
    const auto restart =
        UsageHeroScene::make(1.0, 0.5, slots, {320, 104}, UsageHeroSceneLanding{std::nullopt, 0.5});
    EXPECT_DOUBLE_EQ(restart.ribbon->leadingEdge.y, settled.ribbon->leadingEdge.y);
    EXPECT_DOUBLE_EQ(*restart.ribbon->peakY, *settled.ribbon->peakY);
    EXPECT_NE(restart.ribbon->contour, settled.ribbon->contour);

    const auto tiny = UsageHeroScene::make(0.5, std::nullopt, slots, {320, 20}, std::nullopt);
    EXPECT_EQ(tiny.floorY, 8);
    EXPECT_DOUBLE_EQ(tiny.ribbon->baseY, tiny.ribbon->extremeY) << "no drawable height";

    EXPECT_FALSE(UsageHeroScene::make(0.5, std::nullopt, std::vector<std::optional<double>>(60), {320, 104},
                                      std::nullopt)
                     .ribbon);
}

GPUUtilizationSample gpuSample(double f, std::string id = "gpu") { return {f, std::move(id)}; }

TEST(GPUHeroPresentation, StatesValuesAndPeak) {
    struct Case {
        GPUUtilizationState state;
        GPUHeroPresentation::State expected;
        const char* value;
    };
    for (const auto& c :
         {Case{GPUUtilizationState::known(gpuSample(0.5, "")), GPUHeroPresentation::State::unavailableUtilization, "\u2014"},
          Case{GPUUtilizationState::known(gpuSample(-0.01)), GPUHeroPresentation::State::unavailableUtilization, "\u2014"},
          Case{GPUUtilizationState::known(gpuSample(1.01)), GPUHeroPresentation::State::unavailableUtilization, "\u2014"},
          Case{GPUUtilizationState::known(gpuSample(0)), GPUHeroPresentation::State::measured, "0"},
          Case{GPUUtilizationState::known(gpuSample(1)), GPUHeroPresentation::State::measured, "100"},
          Case{GPUUtilizationState::collecting(), GPUHeroPresentation::State::collectingUtilization, "\u2014"}}) {
        const auto hero = GPUHeroPresentation::make(c.state, {});
        EXPECT_EQ(hero.state, c.expected);
        EXPECT_EQ(hero.utilizationValueText, c.value);
    }
    const auto hero =
        GPUHeroPresentation::make(GPUUtilizationState::known(gpuSample(0.12)), {gpuSample(0.48), gpuSample(0.059)});
    EXPECT_EQ(hero.accessibilityLabel, "Current GPU utilization: 12 percent. Recent GPU utilization history, "
                                       "60-second window. Peak utilization: 48 percent.");
    EXPECT_EQ(hero.peakFraction, 0.48);
    EXPECT_EQ(GPUHeroPresentation::make(GPUUtilizationState::collecting(), {gpuSample(0.059)}).peakFraction,
              std::nullopt);
    EXPECT_EQ(hero.content().symbolName, "square.stack.3d.up");
}

}  // namespace
}  // namespace pelorix

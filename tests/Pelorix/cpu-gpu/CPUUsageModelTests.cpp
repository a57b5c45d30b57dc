#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Pelorix/cpu-gpu/CPUUsage.h"

namespace pelorix {
namespace {

using Kind = CPUCoreClusterKind;

CPUSnapshot snapshot(std::vector<CPUCoreTicks> ticks, std::vector<CPUCoreCluster> clusters = {},
                     CPULoadAverages load = {1, 1, 1}, double uptime = 100) {
    return {std::move(ticks), std::move(clusters), load, uptime};
}

CPUUsageState update(CPUUsageModel& model, const CPUSnapshot& s) {
    return model.update(s, CPUFrequencyState::unavailable(), TopProcessesState::collecting());
}

TEST(CPUUsageModel, FirstSampleCollectsThenFractionsFollowTheTicks) {
    CPUUsageModel model;
    EXPECT_EQ(update(model, snapshot({{0, 0, 0, 0}, {0, 0, 0, 0}})), CPUUsageState::collecting());

    // user +30, system +10, nice +0, idle +60; the second core only idles.
    const auto state = update(model, snapshot({{30, 10, 60, 0}, {0, 0, 100, 0}}));
    ASSERT_TRUE(state.measurement());
    const auto sample = *state.measurement();
    EXPECT_DOUBLE_EQ(sample.overallBusyFraction, 0.2);
    ASSERT_EQ(sample.coreUsages.size(), 2u);
    EXPECT_DOUBLE_EQ(*sample.coreUsages[0].busyFraction, 0.4);
    EXPECT_DOUBLE_EQ(*sample.coreUsages[1].busyFraction, 0.0);
    EXPECT_EQ(sample.coreUsages[1].coreIndex, 1);
    EXPECT_FALSE(sample.processCollectionID);
    EXPECT_EQ(model.baselineCoreTicks()->at(0), (CPUCoreTicks{30, 10, 60, 0}));
}

TEST(CPUUsageModel, ACoreWithoutElapsedTicksHasNoFraction) {
    CPUUsageModel model;
    update(model, snapshot({{5, 5, 5, 5}, {1, 1, 1, 1}}));
    const auto state = update(model, snapshot({{5, 5, 5, 5}, {2, 1, 2, 1}}));
    ASSERT_TRUE(state.measurement());
    EXPECT_FALSE(state.measurement()->coreUsages[0].busyFraction);
    EXPECT_DOUBLE_EQ(*state.measurement()->coreUsages[1].busyFraction, 0.5);
}

TEST(CPUUsageModel, FailuresClearTheBaselineSoTheNextSampleCollects) {
    struct Case {
        const char* name;
        CPUSnapshot second;
    };
    const std::vector<Case> cases{
        {"no tick elapsed anywhere", snapshot({{10, 10, 10, 10}})},
        {"a counter went backwards", snapshot({{11, 9, 20, 10}})},
        {"negative load average", snapshot({{20, 10, 20, 10}}, {}, {-1, 1, 1})},
        {"NaN load average", snapshot({{20, 10, 20, 10}}, {}, {1, std::nan(""), 1})},
        {"negative uptime", snapshot({{20, 10, 20, 10}}, {}, {1, 1, 1}, -1)},
        {"no cores", snapshot({})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPUUsageModel model;
        update(model, snapshot({{10, 10, 10, 10}}));
        EXPECT_EQ(update(model, c.second), CPUUsageState::unavailable());
        EXPECT_FALSE(model.baselineCoreTicks());
        EXPECT_EQ(update(model, snapshot({{30, 30, 30, 30}})), CPUUsageState::collecting());
        EXPECT_TRUE(update(model, snapshot({{40, 30, 40, 30}})).measurement());
    }
}

TEST(CPUUsageModel, ZeroLoadAveragesIncludingNegativeZeroAreValid) {
    CPUUsageModel model;
    update(model, snapshot({{0, 0, 0, 0}}));
    EXPECT_TRUE(update(model, snapshot({{1, 0, 1, 0}}, {}, {0, -0.0, 0}, 0)).measurement());
}

TEST(CPUUsageModel, ACoreCountChangeStartsANewBaselineWithoutError) {
    CPUUsageModel model;
    update(model, snapshot({{0, 0, 0, 0}, {0, 0, 0, 0}}));
    EXPECT_EQ(update(model, snapshot({{1, 0, 1, 0}})), CPUUsageState::collecting());
    EXPECT_EQ(model.baselineCoreTicks()->size(), 1u);
    EXPECT_TRUE(update(model, snapshot({{2, 0, 2, 0}})).measurement());
}

TEST(CPUUsageModel, SaturatedSumsAreUnavailable) {
    constexpr auto max = std::numeric_limits<std::uint64_t>::max();
    CPUUsageModel model;
    update(model, snapshot({{0, 0, 0, 0}, {0, 0, 0, 0}}));
    EXPECT_EQ(update(model, snapshot({{max / 2, 0, max / 2, 0}, {max / 2, 0, 10, 0}})), CPUUsageState::unavailable());
}

TEST(CPUUsageModel, ClusterKindsFollowTheClustersOnlyWhenTheyAddUp) {
    const std::vector<CPUCoreCluster> clusters{{Kind::efficiency, 4}, {Kind::performance, 4}};
    auto kinds = coreClusterKinds(clusters, 8);
    EXPECT_EQ(std::count(kinds.begin(), kinds.begin() + 4, Kind::efficiency), 4);
    EXPECT_EQ(std::count(kinds.begin() + 4, kinds.end(), Kind::performance), 4);

    kinds = coreClusterKinds(clusters, 10);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), Kind::unspecified), 10);

    kinds = coreClusterKinds({{Kind::super, 0}, {Kind::efficiency, -3}, {Kind::performance, 2}}, 2);
    EXPECT_EQ(kinds, (std::vector<Kind>{Kind::performance, Kind::performance})) << "counts below 1 add nothing";

    kinds = coreClusterKinds({{Kind::performance, std::numeric_limits<std::int64_t>::max()}}, 2);
    EXPECT_EQ(kinds, (std::vector<Kind>{Kind::unspecified, Kind::unspecified}));
}

TEST(CPUUsageState, ClearingTopProcessesKeepsTheSample) {
    CPUUsageSample sample;
    sample.coreUsages = {{0, Kind::unspecified, 0.5}};
    sample.overallBusyFraction = 0.5;
    sample.topProcesses = TopProcessesState::known({});
    sample.processCollectionID = platform::Uuid{};
    const auto cleared = CPUUsageState::known(sample).withoutTopProcesses();
    ASSERT_TRUE(cleared.measurement());
    EXPECT_TRUE(cleared.measurement()->topProcesses.isCollecting());
    EXPECT_FALSE(cleared.processCollectionID());
    EXPECT_DOUBLE_EQ(cleared.measurement()->overallBusyFraction, 0.5);
    EXPECT_EQ(CPUUsageState::unavailable().withoutTopProcesses(), CPUUsageState::unavailable());
}

TEST(CPUUsageState, AnInvalidKnownSampleHasNoMeasurement) {
    CPUUsageSample sample;
    EXPECT_FALSE(CPUUsageState::known(sample).measurement()) << "no cores";
    sample.coreUsages = {{0, Kind::unspecified, 1.5}};
    EXPECT_FALSE(CPUUsageState::known(sample).measurement());
    sample.coreUsages = {{0, Kind::unspecified, std::nullopt}};
    EXPECT_TRUE(CPUUsageState::known(sample).measurement());
    sample.overallBusyFraction = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(CPUUsageState::known(sample).measurement());
}

}  // namespace
}  // namespace pelorix

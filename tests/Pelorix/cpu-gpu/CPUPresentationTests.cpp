#include <gtest/gtest.h>

#include <cmath>

#include "Pelorix/cpu-gpu/CPUPopoverLayout.h"
#include "Pelorix/cpu-gpu/CPUPopoverPresentation.h"
#include "Pelorix/cpu-gpu/CPUUsageIndicator.h"

namespace pelorix {
namespace {

using Kind = CPUCoreClusterKind;

CPUUsageSample sampleWith(double overall, std::vector<CPUCoreUsage> cores = {{0, Kind::unspecified, 0.5}},
                          CPUFrequencyState frequencies = CPUFrequencyState::unavailable()) {
    CPUUsageSample sample;
    sample.overallBusyFraction = overall;
    sample.coreUsages = std::move(cores);
    sample.loadAverages = {1.25, 0.5, 0};
    sample.uptime = 3 * 3600 + 12 * 60;
    sample.frequencyState = std::move(frequencies);
    return sample;
}

CPUUsageState known(CPUUsageSample sample) { return CPUUsageState::known(std::move(sample)); }

CPUUsageSample invalidSample() {
    auto sample = sampleWith(0.3);
    sample.loadAverages.oneMinute = -1;
    return sample;
}

TEST(CPUPopoverPresentation, TextsPerState) {
    EXPECT_EQ(CPUPopoverPresentation::make(known(sampleWith(0.37))),
              (CPUPopoverPresentation{"37%", 0.37, std::nullopt, "Current CPU usage: 37 percent"}));
    EXPECT_EQ(CPUPopoverPresentation::make(CPUUsageState::collecting()),
              (CPUPopoverPresentation{"\u2014", std::nullopt, "Collecting CPU usage\u2026", "Collecting CPU usage"}));
    const CPUPopoverPresentation unavailable{"\u2014", std::nullopt, "CPU usage is currently unavailable.",
                                             "CPU usage unavailable"};
    EXPECT_EQ(CPUPopoverPresentation::make(CPUUsageState::unavailable()), unavailable);
    EXPECT_EQ(CPUPopoverPresentation::make(known(invalidSample())), unavailable);
}

TEST(CPUPopoverPresentation, HistoryTexts) {
    auto empty = CPUPopoverPresentation::historyTexts({});
    EXPECT_EQ(empty.peakText, "\u2014");
    EXPECT_EQ(empty.accessibilityText, "Recent CPU usage history, 60-second window. Peak usage unavailable.");
    auto full = CPUPopoverPresentation::historyTexts({sampleWith(0.2), sampleWith(0.82), sampleWith(0.5)});
    EXPECT_EQ(full.peakText, "82%");
    EXPECT_EQ(full.accessibilityText, "Recent CPU usage history, 60-second window. Peak usage: 82 percent.");
    EXPECT_EQ(CPUPopoverPresentation::historyWindowCaption(), "60 seconds");
}

TEST(CPUCoreClusters, GuidanceWithoutAMeasurement) {
    EXPECT_EQ(CPUCoreClustersPresentation::make(CPUUsageState::collecting()),
              (CPUCoreClustersPresentation{{}, "Collecting core usage\u2026"}));
    EXPECT_EQ(CPUCoreClustersPresentation::make(known(invalidSample())),
              (CPUCoreClustersPresentation{{}, "Core usage is currently unavailable."}));
}

TEST(CPUCoreClusters, RunsOfOneKindWithTheirClocks) {
    const std::vector<CPUCoreUsage> cores{{0, Kind::efficiency, 0.1},
                                          {1, Kind::efficiency, std::nullopt},
                                          {2, Kind::performance, 0.42},
                                          {3, Kind::efficiency, 1}};
    const auto clusters = CPUCoreClustersPresentation::make(
                              known(sampleWith(0.5, cores, CPUFrequencyState::known({{Kind::efficiency, 2064}}))))
                              .clusters;
    ASSERT_EQ(clusters.size(), 3u);
    EXPECT_EQ(clusters[0].title, "Efficiency Cores");
    EXPECT_EQ(clusters[0].countText, "2 cores");
    EXPECT_EQ(clusters[0].frequencyText, "2.06 GHz");
    EXPECT_EQ(clusters[0].accessibilityLabel, "Efficiency Cores, 2 cores, frequency 2.06 gigahertz");
    EXPECT_EQ(clusters[0].cores[1].usageText, "\u2014");
    EXPECT_EQ(clusters[0].cores[1].accessibilityLabel, "Efficiency Core 2, usage unavailable");
    EXPECT_EQ(clusters[0].cores[0].title, "Core 1");
    EXPECT_EQ(clusters[1].countText, "1 core");
    EXPECT_EQ(clusters[1].frequencyText, "\u2014 GHz");
    EXPECT_EQ(clusters[1].accessibilityLabel, "Performance Cores, 1 core, frequency unavailable");
    EXPECT_EQ(clusters[1].cores[0].accessibilityLabel, "Performance Core 3, 42 percent");
    EXPECT_EQ(clusters[2].title, "Efficiency Cores");
    EXPECT_EQ(clusters[2].cores[0].usageText, "100%");
}

TEST(CPUCoreClusters, FrequenciesThatCannotBeShown) {
    const std::vector<CPUCoreUsage> cores{{0, Kind::unspecified, 0.1}};
    struct Case {
        CPUFrequencyState state;
        const char* spoken;
    };
    for (const auto& c : {Case{CPUFrequencyState::collecting(), "frequency collecting"},
                          Case{CPUFrequencyState::known({{Kind::unspecified, 1000}, {Kind::unspecified, 900}}),
                               "frequency unavailable"},
                          Case{CPUFrequencyState::unavailable(), "frequency unavailable"}}) {
        const auto cluster = CPUCoreClustersPresentation::clusterPresentations(cores, c.state).front();
        EXPECT_EQ(cluster.title, "Cores");
        EXPECT_EQ(cluster.frequencyText, "\u2014 GHz");
        EXPECT_EQ(cluster.accessibilityLabel, std::string("Cores, 1 core, ") + c.spoken);
        EXPECT_EQ(cluster.cores[0].accessibilityLabel, "Core 1, 10 percent");
    }
}

TEST(CPULoadAverages, TextsGaugesAndUptime) {
    auto sample = sampleWith(0.5, std::vector<CPUCoreUsage>(4, {0, Kind::unspecified, 0.5}));
    sample.loadAverages = {16, 8, 4};
    auto load = CPULoadAveragesPresentation::make(known(sample));
    EXPECT_EQ(load.oneMinuteText, "16.00");
    EXPECT_EQ(load.oneMinuteGaugeFraction, 1.0);
    EXPECT_EQ(load.fiveMinuteGaugeFraction, 1.0);
    EXPECT_EQ(load.fifteenMinuteGaugeFraction, 0.5);
    EXPECT_EQ(load.accessibilityLabel,
              "Load averages 16.00 over one minute, 8.00 over five minutes, 4.00 over fifteen minutes. Uptime 3h 12m.");

    const auto none = CPULoadAveragesPresentation::make(CPUUsageState::collecting());
    EXPECT_EQ(none.oneMinuteText, "\u2014");
    EXPECT_EQ(none.uptimeText, "\u2014");
    EXPECT_FALSE(none.fifteenMinuteGaugeFraction);
    EXPECT_EQ(none.accessibilityLabel, "Load averages and uptime unavailable");
}

TEST(CPULoadAverages, UptimeFormats) {
    const std::vector<std::pair<double, std::string>> cases{
        {59, "<1m"},          {60, "1m"},       {3600, "1h 0m"},        {86400, "1d 0h"},
        {86400 + 3601, "1d 1h"}, {-1, "\u2014"}, {std::nan(""), "\u2014"}, {2 * 86400 + 4 * 3600, "2d 4h"}};
    for (const auto& [seconds, text] : cases) EXPECT_EQ(CPULoadAveragesPresentation::formatUptime(seconds), text) << seconds;
}

CPUCoreClusterPresentation clusterOf(std::size_t cores) {
    CPUCoreClusterPresentation cluster;
    cluster.cores.resize(cores);
    return cluster;
}

TEST(CPUPopoverLayout, CoresGridHeightAndPopoverSize) {
    struct Case {
        std::vector<std::size_t> clusters;
        double grid;
        double popover;
    };
    for (const auto& c : {Case{{}, 30, 460}, Case{{8}, 40, 470}, Case{{12}, 40, 470}, Case{{13}, 64, 494},
                          Case{{4, 8}, 88, 518}, Case{{24, 24, 24, 24}, 180, 610}, Case{{0}, 20, 460}}) {
        std::vector<CPUCoreClusterPresentation> clusters;
        for (auto n : c.clusters) clusters.push_back(clusterOf(n));
        EXPECT_EQ(CPUPopoverLayout::coresSectionHeight(clusters), c.grid);
        EXPECT_EQ(CPUPopoverLayout::contentSize(clusters), (platform::Size{320, c.popover}));
    }
    EXPECT_EQ(CPUUsageIndicator::popoverContentSize(CPUUsageState::unavailable()), (platform::Size{320, 460}));
}

TEST(CPUPopoverLayout, RingAndDialArcs) {
    EXPECT_EQ(CPUPopoverLayout::coreRingArc(0.01), 0.04);
    EXPECT_EQ(CPUPopoverLayout::coreRingArc(1.3), 1.0);
    EXPECT_EQ(CPUPopoverLayout::coreRingArc(std::nullopt), std::nullopt);
    EXPECT_EQ(CPUPopoverLayout::loadDialArc(0.5), 0.25);
    EXPECT_EQ(CPUPopoverLayout::loadDialArc(2), 0.5);
    EXPECT_EQ(CPUPopoverLayout::loadDialArc(0), std::nullopt);
}

TEST(CPUUsageIndicator, StatusItemPresentation) {
    std::vector<CPUUsageSample> history;
    for (int i = 0; i < 12; ++i) history.push_back(sampleWith(i == 3 || i == 7 ? 0.9 : 0.1));
    const auto state = known(sampleWith(0.25));

    auto both = CPUUsageIndicator::menuBarPresentation(state, history, CPUMenuBarPresentation::barAndGraph);
    EXPECT_EQ(both.barFraction, 0.25);
    ASSERT_EQ(both.graphSamples.size(), 12u);
    EXPECT_EQ(both.graphSamples.front().slotIndex, 18);
    EXPECT_EQ(both.graphSamples.back().slotIndex, 29);
    EXPECT_EQ(both.tooltip, "CPU usage: 25%");
    EXPECT_EQ(both.accessibilityLabel, "CPU usage 25 percent, recent peak 90 percent");

    auto graph = CPUUsageIndicator::menuBarPresentation(state, history, CPUMenuBarPresentation::graph);
    EXPECT_FALSE(graph.barFraction);
    auto bar = CPUUsageIndicator::menuBarPresentation(state, history, CPUMenuBarPresentation::bar);
    EXPECT_TRUE(bar.graphSamples.empty());
    EXPECT_EQ(bar.accessibilityLabel, "CPU usage 25 percent");

    auto invalid = CPUUsageIndicator::menuBarPresentation(known(invalidSample()), history, CPUMenuBarPresentation::bar);
    EXPECT_EQ(invalid.nothingToReportText, "\u2014");
    EXPECT_EQ(invalid.tooltip, "CPU usage unavailable");
    EXPECT_EQ(CPUUsageIndicator::menuBarPresentation(CPUUsageState::collecting(), {}, CPUMenuBarPresentation::bar)
                  .accessibilityLabel,
              "Collecting CPU usage");
    EXPECT_EQ(CPUUsageIndicator::ambrelMenuBarPresentation(CPUMenuBarPresentation::graph), CPUMenuBarPresentation::bar);
}

TEST(CPUUsageIndicator, HistorySeriesFollowTheCoreCount) {
    EXPECT_TRUE(CPUUsageIndicator::isSameSeries(sampleWith(0.1), sampleWith(0.9)));
    EXPECT_FALSE(CPUUsageIndicator::isSameSeries(sampleWith(0.1, std::vector<CPUCoreUsage>(2)), sampleWith(0.1)));
}

TEST(BarGraphMenuBarPresentation, StoredValues) {
    using P = CPUMenuBarPresentation;
    const std::vector<std::pair<std::optional<std::string>, P>> cases{
        {std::nullopt, P::bar}, {"bar", P::bar}, {"graph", P::graph}, {"barAndGraph", P::barAndGraph},
        {"text", P::bar},       {"textAndGraph", P::barAndGraph},     {"BAR", P::bar},
        {"GRAPH", P::bar}};
    for (const auto& [stored, expected] : cases) EXPECT_EQ(cpuMenuBarPresentationFromStoredValue(stored), expected) << stored.value_or("none");
    EXPECT_EQ(gpuMenuBarPresentationFromStoredValue("text"), GPUMenuBarPresentation::bar);
    EXPECT_EQ(gpuMenuBarPresentationFromStoredValue("graph"), GPUMenuBarPresentation::graph);
    EXPECT_EQ(rawValue(P::barAndGraph), "barAndGraph");
    EXPECT_TRUE(showsBar(P::barAndGraph) && showsGraph(P::barAndGraph));
    EXPECT_FALSE(showsBar(P::graph) || showsGraph(P::bar) || showsText(P::bar) || showsSymbol(P::bar));
}

}  // namespace
}  // namespace pelorix

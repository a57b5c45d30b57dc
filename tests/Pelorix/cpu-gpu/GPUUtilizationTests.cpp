#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

#include "Pelorix/cpu-gpu/GPUPresentation.h"
#include "Pelorix/cpu-gpu/GPUUtilization.h"
#include "Pelorix/cpu-gpu/GPUUtilizationIndicator.h"
#include "Pelorix/modules/ModuleSampler.h"

namespace pelorix {
namespace {

static_assert(ModuleSampler<GPUUtilizationSampler>);

IOReportChannelSnapshot gpuChannel(std::string name, std::vector<IOReportStateResidency> states) {
    return {"GPU Stats", "GPU Performance States", std::move(name), std::move(states), std::nullopt, std::nullopt};
}

IOReportSnapshot gpu(std::uint64_t idle, std::uint64_t p1, std::uint64_t p2) {
    return {{gpuChannel("GPUPH", {{"IDLE", idle}, {"P1", p1}, {"P2", p2}})}, std::nullopt};
}

TEST(GPUUtilizationModel, ActiveShareOfTheResidencyGrowth) {
    GPUUtilizationModel model;
    EXPECT_EQ(model.update(gpu(0, 0, 0)), GPUUtilizationState::collecting());
    const auto state = model.update(gpu(600, 300, 100));
    ASSERT_TRUE(state.measurement());
    EXPECT_DOUBLE_EQ(state.measurement()->utilizationFraction, 0.4);
    EXPECT_FALSE(state.measurement()->hardwareIdentifier.empty());

    EXPECT_EQ(model.update(gpu(700, 300, 100)).measurement()->utilizationFraction, 0) << "all growth idle";
    EXPECT_EQ(model.update(gpu(700, 300, 100)), GPUUtilizationState::unavailable()) << "no growth";
    EXPECT_EQ(model.update(gpu(800, 300, 100)), GPUUtilizationState::collecting());
}

TEST(GPUUtilizationModel, StateOrderAndIdleNames) {
    GPUUtilizationModel model;
    model.update(gpu(0, 0, 0));
    IOReportSnapshot reordered{{gpuChannel("GPUPH", {{"P2", 100}, {"IDLE", 100}, {"P1", 0}})}, std::nullopt};
    EXPECT_DOUBLE_EQ(model.update(reordered).measurement()->utilizationFraction, 0.5);

    GPUUtilizationModel spaced;
    spaced.update({{gpuChannel("G", {{" idle ", 0}, {"P1", 0}})}, std::nullopt});
    EXPECT_DOUBLE_EQ(spaced.update({{gpuChannel("G", {{" idle ", 30}, {"P1", 10}})}, std::nullopt})
                         .measurement()
                         ->utilizationFraction,
                     0.25);
}

TEST(GPUUtilizationModel, LayoutChangesCollectAndMalformedReadingsAreUnavailable) {
    GPUUtilizationModel model;
    model.update(gpu(0, 0, 0));
    EXPECT_EQ(model.update({{gpuChannel("GPUPH", {{"IDLE", 1}, {"P1", 1}, {"P3", 1}})}, std::nullopt}),
              GPUUtilizationState::collecting());

    const std::vector<std::pair<const char*, IOReportSnapshot>> malformed{
        {"only active states", {{gpuChannel("G", {{"P1", 1}, {"P2", 2}})}, std::nullopt}},
        {"duplicate key", {{gpuChannel("G", {{"IDLE", 1}, {"P1", 1}}), gpuChannel("G", {{"IDLE", 1}, {"P1", 1}})},
                           std::nullopt}},
        {"no channel", {{}, std::nullopt}},
        {"empty channel name", {{gpuChannel("", {{"IDLE", 1}, {"P1", 1}})}, std::nullopt}},
        {"empty state name", {{gpuChannel("G", {{"IDLE", 1}, {"", 1}})}, std::nullopt}},
        {"channel without states", {{gpuChannel("G", {})}, std::nullopt}},
    };
    for (const auto& [name, snapshot] : malformed) {
        GPUUtilizationModel fresh;
        EXPECT_EQ(fresh.update(snapshot), GPUUtilizationState::unavailable()) << name;
        EXPECT_EQ(fresh.update(snapshot), GPUUtilizationState::unavailable()) << name;
    }

    GPUUtilizationModel backwards;
    backwards.update(gpu(10, 10, 10));
    EXPECT_EQ(backwards.update(gpu(20, 5, 10)), GPUUtilizationState::unavailable());
    EXPECT_FALSE(backwards.hasBaseline());

    // Growth too large to sum is no reading rather than a wrapped one.
    constexpr auto huge = std::numeric_limits<std::uint64_t>::max();
    GPUUtilizationModel overflowing;
    overflowing.update(gpu(0, 0, 0));
    EXPECT_EQ(overflowing.update(gpu(huge, huge, 0)), GPUUtilizationState::unavailable());
}

struct FailingIOReport final : IOReportSnapshotReading {
    int consumers = 0;
    IOReportSnapshot snapshot() override { throw IOReportReaderError(IOReportReaderErrorKind::unsupportedArchitecture); }
    void addConsumer() override { ++consumers; }
    void removeConsumer() override { --consumers; }
};

TEST(GPUUtilizationSampler, UnsupportedReaderIsUnavailableEverySample) {
    FailingIOReport reader;
    GPUUtilizationSampler sampler;
    sampler.snapshotReader = &reader;
    sampler.prepare();
    EXPECT_EQ(reader.consumers, 1);
    EXPECT_EQ(sampler.sample(), GPUUtilizationState::unavailable());
    EXPECT_EQ(sampler.sample(), GPUUtilizationState::unavailable());
    sampler.finish();
    EXPECT_EQ(reader.consumers, 0);
}

TEST(GPUPopoverPresentation, TextsPerState) {
    EXPECT_EQ(GPUPopoverPresentation::make(GPUUtilizationState::known({0.25, "g"})),
              (GPUPopoverPresentation{"25%", 0.25, std::nullopt, "Current GPU utilization: 25 percent"}));
    EXPECT_EQ(GPUPopoverPresentation::make(GPUUtilizationState::collecting()),
              (GPUPopoverPresentation{"\u2014", std::nullopt, "Collecting GPU utilization\u2026",
                                      "Collecting GPU utilization"}));
    const GPUPopoverPresentation unavailable{"\u2014", std::nullopt, "GPU utilization is currently unavailable.",
                                             "GPU utilization unavailable"};
    EXPECT_EQ(GPUPopoverPresentation::make(GPUUtilizationState::unavailable()), unavailable);
    EXPECT_EQ(GPUPopoverPresentation::make(GPUUtilizationState::known({1.0001, "g"})), unavailable);
    EXPECT_EQ(GPUPopoverPresentation::make(GPUUtilizationState::known({0.5, ""})), unavailable);

    EXPECT_EQ(GPUPopoverPresentation::historyTexts({}).peakText, "\u2014");
    EXPECT_EQ(GPUPopoverPresentation::historyTexts({}).accessibilityText,
              "Recent GPU utilization history, 60-second window. Peak utilization unavailable.");
}

TEST(GPUUtilizationIndicator, StatusItemPresentation) {
    const std::vector<GPUUtilizationSample> history{{0.3, "a"}, {0.7, "a"}, {0.7, "a"}, {0.2, "a"}};
    const auto state = GPUUtilizationState::known({1.0, "a"});
    auto bar = GPUUtilizationIndicator::menuBarPresentation(state, history, GPUMenuBarPresentation::bar);
    EXPECT_EQ(bar.barFraction, 1.0);
    EXPECT_EQ(bar.tooltip, "GPU utilization: 100%");
    EXPECT_EQ(bar.accessibilityLabel, "GPU utilization 100 percent");
    auto graph = GPUUtilizationIndicator::menuBarPresentation(state, history, GPUMenuBarPresentation::graph);
    EXPECT_FALSE(graph.barFraction);
    EXPECT_EQ(graph.graphSamples.size(), 4u);
    EXPECT_EQ(graph.accessibilityLabel, "GPU utilization 100 percent, recent peak 70 percent");

    auto unavailable = GPUUtilizationIndicator::menuBarPresentation(GPUUtilizationState::unavailable(), {},
                                                                    GPUMenuBarPresentation::bar);
    EXPECT_EQ(unavailable.nothingToReportText, "\u2014");
    EXPECT_EQ(unavailable.tooltip, "GPU utilization unavailable");
    EXPECT_EQ(GPUUtilizationIndicator::popoverContentSize(GPUUtilizationState::collecting()),
              (platform::Size{320, 147}));
    EXPECT_FALSE(GPUUtilizationIndicator::isSameSeries({0.1, "a"}, {0.1, "b"}));
    EXPECT_EQ(GPUUtilizationIndicator::ambrelMenuBarPresentation(GPUMenuBarPresentation::graph),
              GPUMenuBarPresentation::bar);
}

}  // namespace
}  // namespace pelorix

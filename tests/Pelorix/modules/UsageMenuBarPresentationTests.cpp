/*
 * Checks how a module's state, history and display choice become a menu bar presentation: a bar
 * fraction, graph slots, a tooltip and an accessibility label. Small sample structs, wrapped by
 * State as known, collecting or unavailable, go through the processor, graphics and memory
 * functions in turn. The helpers cpu, memory and cpuHistory build those samples from a few
 * numbers, and each test then compares the presentation that comes out. Slot alignment, the peak
 * searches and the menu bar default are also tested directly, without a state. The tests share no
 * mutable data, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "FakeModuleTypes.h"
#include "Pelorix/modules/ModuleIndicatorDefaults.h"
#include "Pelorix/modules/UsageMenuBarPresentation.h"

namespace pelorix {
namespace {

using Choice = testing::FakeMenuBarPresentation;

// Equality compares the tag as well as the fraction, so two samples with the same load still count
// as different.
struct CPUSample {
    double overallBusyFraction = 0;
    int tag = 0;  // tells equal peaks apart
    friend bool operator==(const CPUSample&, const CPUSample&) = default;
};

// The identifier is filled in by default because a reading with an empty one is treated as
// unavailable; a test has to clear it on purpose.
struct GPUSample {
    double utilizationFraction = 0;
    std::string hardwareIdentifier = "gpu0";
    friend bool operator==(const GPUSample&, const GPUSample&) = default;
};

// The order of the fields matters: memory() fills them by position.
struct MemoryBreakdown {
    std::uint64_t appBytes = 0;
    std::uint64_t wiredBytes = 0;
    std::uint64_t compressedBytes = 0;
    std::uint64_t cachedFilesBytes = 0;
    friend bool operator==(const MemoryBreakdown&, const MemoryBreakdown&) = default;
};

struct MemorySample {
    std::uint64_t installedMemoryBytes = 0;
    MemoryBreakdown breakdown;
    friend bool operator==(const MemorySample&, const MemorySample&) = default;
};

// known / collecting / unavailable; a known state's measurement is its sample.
template <typename Sample>
struct State {
    using Measurement = Sample;
    // A default-constructed state is collecting, so it offers no measurement.
    enum class Kind { known, collecting, unavailable } kind = Kind::collecting;
    // Equality compares this too, even when the state isn't known; the factories leave it
    // value-initialised so that two collecting states are equal.
    Sample sample{};

    static State collecting() { return {Kind::collecting, {}}; }
    static State unavailable() { return {Kind::unavailable, {}}; }
    static State known(Sample sample) { return {Kind::known, sample}; }
    std::optional<Sample> measurement() const { return kind == Kind::known ? std::optional(sample) : std::nullopt; }
    friend bool operator==(const State&, const State&) = default;
};

CPUSample cpu(double busy, int tag = 0) {
    CPUSample sample;
    sample.overallBusyFraction = busy;
    sample.tag = tag;
    return sample;
}

// The byte counts come in the order installed, app, wired, compressed, cached; the last two may be
// left out and are then 0.
MemorySample memory(std::uint64_t installed, std::uint64_t app, std::uint64_t wired, std::uint64_t compressed = 0,
                    std::uint64_t cached = 0) {
    MemorySample sample;
    sample.installedMemoryBytes = installed;
    sample.breakdown = {app, wired, compressed, cached};
    return sample;
}

// Builds a rising load of 0.00, 0.01, 0.02 and so on, so the last sample is both the newest and
// the highest: 60 samples end at 0.59.
std::vector<CPUSample> cpuHistory(int count) {
    std::vector<CPUSample> history;
    for (int i = 0; i < count; ++i) history.push_back(cpu(i / 100.0));
    return history;
}

// With fewer values than slots the graph starts late: 5 values in 30 slots begin at slot 30 - 5 =
// 25 and end at 29.
TEST(HistoryGraphSlotsTest, RightAlignsTheNewestMeasurements) {
    std::vector<double> five{0.1, 0.2, 0.3, 0.4, 1.5};
    auto slots = historyGraphSlots(30, five);
    ASSERT_EQ(slots.size(), 5u);
    EXPECT_EQ(slots.front(), (ModuleHistorySlot{25, 0.1}));
    EXPECT_EQ(slots.back(), (ModuleHistorySlot{29, 1.5})) << "values are not clamped";

    std::vector<double> sixty(60);
    // Each value equals its index, so the slots show which values were kept: the first 30 are
    // dropped and value 30 lands in slot 0.
    for (int i = 0; i < 60; ++i) sixty[i] = i;
    slots = historyGraphSlots(30, sixty);
    ASSERT_EQ(slots.size(), 30u);
    EXPECT_EQ(slots.front(), (ModuleHistorySlot{0, 30}));
    EXPECT_EQ(slots.back(), (ModuleHistorySlot{29, 59}));

    EXPECT_TRUE(historyGraphSlots(30, {}).empty());
}

TEST(UsageMenuBarPresentationTest, ProcessorChoicesDecideBarGraphAndPeak) {
    const auto state = State<CPUSample>::known(cpu(0.12));
    auto history = cpuHistory(60);
    // A bump among values near 0.1 that stays below the final 0.59, so the peak must still read 59
    // percent.
    history[10] = cpu(0.4);

    auto bar = processorMenuBarPresentation(state, history, Choice::bar);
    EXPECT_EQ(bar.barFraction, 0.12);
    // The bar choice ignores the history it is given: no graph samples, and no peak in the label
    // below.
    EXPECT_TRUE(bar.graphSamples.empty());
    EXPECT_EQ(bar.tooltip, "CPU usage: 12%");
    EXPECT_EQ(bar.accessibilityLabel, "CPU usage 12 percent");
    EXPECT_EQ(bar.nothingToReportText, std::nullopt);

    auto graph = processorMenuBarPresentation(state, history, Choice::graph);
    EXPECT_EQ(graph.barFraction, std::nullopt);
    EXPECT_EQ(graph.graphSamples.size(), 30u);
    EXPECT_EQ(graph.accessibilityLabel, "CPU usage 12 percent, recent peak 59 percent");

    auto both = processorMenuBarPresentation(state, cpuHistory(12), Choice::barAndGraph);
    EXPECT_EQ(both.barFraction, 0.12);
    ASSERT_EQ(both.graphSamples.size(), 12u);
    // 12 samples in 30 slots start at 30 - 12 = 18.
    EXPECT_EQ(both.graphSamples.front().slotIndex, 18);

    // Without history there is no peak, and the label drops that clause instead of reporting a
    // peak of 0.
    auto noHistory = processorMenuBarPresentation(state, {}, Choice::graph);
    EXPECT_EQ(noHistory.accessibilityLabel, "CPU usage 12 percent");
}

TEST(UsageMenuBarPresentationTest, PlaceholdersShowADashWithTheModulesTexts) {
    auto collecting = processorMenuBarPresentation(State<CPUSample>::collecting(), {}, Choice::bar);
    // Comparing the whole presentation also proves that no bar or graph slips into a placeholder.
    EXPECT_EQ(collecting, ModuleIndicatorPresentation::nothingToReport("Collecting CPU usage"));
    auto unavailable = processorMenuBarPresentation(State<CPUSample>::unavailable(), {}, Choice::bar);
    EXPECT_EQ(unavailable.tooltip, "CPU usage unavailable");
    EXPECT_EQ(unavailable.nothingToReportText, "\u2014");
}

TEST(UsageMenuBarPresentationTest, GraphicsReadingsOutsideTheirRangeAreUnavailable) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // Readings just outside 0 to 1 are rejected, not clamped to a full or empty bar. NaN needs
    // care because every ordered comparison with it is false, so a test for "below 0 or above 1"
    // would let it through.
    for (double utilization : {1.2, -0.1, nan, infinity}) {
        GPUSample sample;
        sample.utilizationFraction = utilization;
        auto presentation = graphicsMenuBarPresentation(State<GPUSample>::known(sample), {}, Choice::bar);
        EXPECT_EQ(presentation.tooltip, "GPU utilization unavailable") << utilization;
        EXPECT_EQ(presentation.barFraction, std::nullopt);
    }
    GPUSample anonymous;
    anonymous.utilizationFraction = 0.5;
    anonymous.hardwareIdentifier.clear();
    EXPECT_EQ(graphicsMenuBarPresentation(State<GPUSample>::known(anonymous), {}, Choice::bar).tooltip,
              "GPU utilization unavailable");
    EXPECT_EQ(graphicsMenuBarPresentation(State<GPUSample>::collecting(), {}, Choice::bar).tooltip,
              "Collecting GPU utilization");

    // The same 0.5 as above, now with its default identifier, shows that the missing identifier
    // alone made the other reading unavailable.
    GPUSample good;
    good.utilizationFraction = 0.5;
    EXPECT_EQ(graphicsMenuBarPresentation(State<GPUSample>::known(good), {}, Choice::bar).tooltip,
              "GPU utilization: 50%");
}

TEST(UsageMenuBarPresentationTest, MemoryNeedsInstalledAndWiredBytesThatHoldTheUsedOnes) {
    // The caller supplies the texts of a usable sample; an unusable one must show the module's own
    // "unavailable" text instead.
    auto texts = [](const MemorySample&) { return UsageTexts{"Memory used: …", "Memory usage …"}; };
    // With 2^62 installed, one byte more rounds back to 2^62 as a double, so only an integer
    // comparison sees the excess. In the overflow case 3 · 2^62 + 2 · 2^62 wraps around 2^64 to
    // exactly 2^62, which would look like memory that is just full.
    const std::uint64_t huge = std::uint64_t{1} << 62;
    struct Case {
        const char* name;
        MemorySample sample;
        bool usable;
    } cases[] = {
        {"ordinary", memory(16, 4, 2, 2, 4), true},
        {"nothing installed", memory(0, 0, 0), false},
        {"no wired memory", memory(16, 4, 0), false},
        {"used beyond installed", memory(16, 10, 4, 3), false},
        {"cached beyond installed", memory(16, 4, 2, 0, 17), false},
        {"one byte too many, too large for doubles", memory(huge, huge, 1), false},
        {"sum that overflows 64 bits", memory(huge, huge * 3, huge * 2), false},
    };
    for (const auto& c : cases) {
        auto presentation =
            memoryMenuBarPresentation(State<MemorySample>::known(c.sample), {}, Choice::bar, texts);
        EXPECT_EQ(presentation.barFraction.has_value(), c.usable) << c.name;
        EXPECT_EQ(presentation.tooltip, c.usable ? "Memory used: …" : "Memory usage unavailable") << c.name;
    }
    auto usable = memoryMenuBarPresentation(State<MemorySample>::known(memory(16, 4, 2, 2)), {}, Choice::bar, texts);
    // App, wired and compressed bytes count as used: (4 + 2 + 2) / 16 = 0.5.
    EXPECT_EQ(usable.barFraction, 0.5);
}

TEST(UsageMenuBarPresentationTest, PeaksAreTheEarliestHighestSample) {
    EXPECT_EQ(peakCPUUsageSample(std::vector<CPUSample>{}), std::nullopt);
    auto peak = peakCPUUsageSample(std::vector<CPUSample>{cpu(0.2, 1), cpu(0.7, 2), cpu(0.7, 3), cpu(0.1, 4)});
    // Samples 2 and 3 tie at 0.7; a later equal sample must not replace the earlier one.
    EXPECT_EQ(peak->tag, 2);

    // A first sample with nothing installed counts as 0 and stays the best against later empty ones.
    std::vector<MemorySample> history{memory(0, 0, 0), memory(0, 5, 5)};
    EXPECT_EQ(peakMemoryUsageSample(history), memory(0, 0, 0));
    EXPECT_EQ(peakMemoryUsedFraction(history), 0.0);
    // 4 of 8 bytes is 0.5, which beats the 0 of the samples with nothing installed.
    history.push_back(memory(8, 2, 2));
    EXPECT_EQ(peakMemoryUsedFraction(history), 0.5);
    EXPECT_EQ(peakMemoryUsedFraction(std::vector<MemorySample>{}), std::nullopt);
}

TEST(ModuleIndicatorDefaultsTest, InsideTheAmbrelTheDefaultChoiceIsShown) {
    using Defaults = ModuleIndicatorDefaults<Choice>;
    for (Choice choice : {Choice::bar, Choice::graph, Choice::barAndGraph}) {
        // Every choice maps to the bar, so the user's own choice has no effect here.
        EXPECT_EQ(Defaults::ambrelMenuBarPresentation(choice), Choice::bar);
    }
}

}  // namespace
}  // namespace pelorix

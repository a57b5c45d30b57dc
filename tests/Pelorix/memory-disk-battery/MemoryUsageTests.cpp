/*
 * Checks memory usage from the raw snapshot to the texts and fractions shown on screen. A sampler
 * fed by two fakes turns snapshots into states, and a state that holds an invalid sample is
 * presented as unavailable. The presentation tests skip the sampler and hand directly built states
 * to the menu bar, popover and hero code. Used memory is app plus wired plus compressed, with
 * cached files kept apart, and the expected percentages and peaks rest on that sum. Timing tests
 * pass explicit time points, so nothing waits on a real clock.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <limits>
#include <stdexcept>

#include "Pelorix/memory-disk-battery/MemoryPresentation.h"
#include "Pelorix/memory-disk-battery/MemoryUsageIndicator.h"
#include "Pelorix/memory-disk-battery/MemoryUsageSampler.h"
#include "Pelorix/modules/ModuleIndicator.h"
#include "Pelorix/modules/ModuleSampler.h"
#include "Pelorix/readers/MemoryByteTexts.h"

namespace pelorix {
namespace {

// The concepts are checked while compiling, so a type that drifts away from its expected interface
// breaks the build here, before a test can run.
static_assert(ModuleSampler<MemoryUsageSampler>);
static_assert(ModuleHistoryIndicator<MemoryUsageIndicator>);
static_assert(ProcessUsageMeasurementState<MemoryUsageState>);

constexpr std::uint64_t GiB = 1024ULL * 1024 * 1024;

MemoryUsageSample sample(std::uint64_t installed, std::uint64_t app, std::uint64_t wired, std::uint64_t compressed,
                         std::uint64_t cached = 0) {
    MemoryUsageSample s;
    s.installedMemoryBytes = installed;
    s.breakdown = {app, wired, compressed, cached};
    return s;
}

TEST(MemoryByteTexts, FormatsEveryBinaryUnitWithOneMoveUp) {
    struct Case {
        std::uint64_t bytes;
        const char* number;
        const char* unit;
    };
    // Rounding decides the unit. 1048524 bytes are 1023.949 KB and print as 1023.9, but one byte
    // more gives 1023.9502 KB, which would round to 1024.0, so the text moves up to 1.0 MB. KB and
    // MB carry one decimal, GB and TB two, plain bytes none. Nothing follows TB here, so 1200 TB
    // stays as it is.
    for (const auto& c : {Case{0, "0", "bytes"}, Case{1023, "1023", "bytes"}, Case{1024, "1.0", "KB"},
                          Case{1536, "1.5", "KB"}, Case{1048524, "1023.9", "KB"}, Case{1048525, "1.0", "MB"},
                          Case{1048575, "1.0", "MB"}, Case{17179869184ULL, "16.00", "GB"},
                          Case{1099511627775ULL, "1.00", "TB"}, Case{1099511627776ULL, "1.00", "TB"},
                          Case{1200 * 1099511627776ULL, "1200.00", "TB"}, Case{512, "512", "bytes"}}) {
        const auto text = formatMemoryBytes(c.bytes);
        EXPECT_EQ(text.numberText, c.number) << c.bytes;
        EXPECT_EQ(text.unitText, c.unit) << c.bytes;
    }
    // The singular applies to the shown and the spoken unit alike, so both are compared as whole
    // texts.
    EXPECT_EQ(memoryByteTexts(1), (MemoryByteTexts{"1", "byte", "1 byte", "1 byte"}));
    EXPECT_EQ(memoryByteTexts(2).displayText, "2 bytes");
    EXPECT_EQ(memoryByteTexts(5680000000ULL).spokenText, "5.29 gigabytes");
}

TEST(MemoryByteTexts, IgnoreTheProcessLocale) {
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // The name is copied because a later setlocale call may overwrite the string that the returned
    // pointer refers to.
    const std::string saved = previous ? previous : "C";
    // The second locale is tried only when the first is not installed. A failed setlocale leaves
    // the current locale as it was, so the skip below has nothing to restore.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8")) {
        GTEST_SKIP() << "needs locale de_DE.UTF-8 or fr_FR.UTF-8: no locale with a decimal comma installed";
    }
    // EXPECT rather than ASSERT matters here: a failed ASSERT would leave the test before the
    // locale is put back, and later tests in the process would run with a decimal comma.
    EXPECT_EQ(formatMemoryBytes(5680000000ULL).numberText, "5.29");
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(MemoryUsageState, ValidityAtItsBoundaries) {
    struct Case {
        const char* name;
        MemoryUsageSample sample;
        bool valid;
    };
    const std::uint64_t big = std::numeric_limits<std::uint64_t>::max();
    // Used memory may equal the installed amount (50 + 30 + 20 = 100) but not exceed it. Cached
    // memory is held against the installed amount by itself: 10 + 10 used with 100 cached is valid
    // although the three add up to 120. In the overflow case a wrapping 64-bit sum of max + max +
    // 2 would come out as 0 and look valid, so the addition has to notice the overflow.
    for (const auto& c : {
             Case{"nothing installed", sample(0, 0, 1, 0), false},
             Case{"no wired memory", sample(16 * GiB, GiB, 0, 0), false},
             Case{"used equals installed", sample(100, 50, 30, 20), true},
             Case{"one byte more used", sample(100, 50, 30, 21), false},
             Case{"cached equals installed", sample(100, 10, 10, 0, 100), true},
             Case{"one byte more cached", sample(100, 10, 10, 0, 101), false},
             Case{"a sum that overflows", sample(big, big, big, 2), false},
         }) {
        // known() accepts an invalid sample without complaint; the rules take effect when
        // measurement() or validated() is asked.
        const auto state = MemoryUsageState::known(c.sample);
        EXPECT_EQ(state.measurement().has_value(), c.valid) << c.name;
        EXPECT_EQ(state.validated(), c.valid ? state : MemoryUsageState::unavailable()) << c.name;
    }
    // The two states without a sample pass through validated() unchanged, so collecting is not
    // turned into unavailable.
    EXPECT_EQ(MemoryUsageState::collecting().validated(), MemoryUsageState::collecting());
    EXPECT_EQ(MemoryUsageState::unavailable().validated(), MemoryUsageState::unavailable());
}

struct FakeMemoryReader final : MemorySnapshotReading {
    mutable bool fail = false;
    // A valid default: 7 + 1 + 0.5 = 8.5 GiB used of 16 GiB, 3 GiB cached, and the two optional
    // readings left empty.
    MemorySnapshot snapshot{16 * GiB, {7 * GiB, GiB, GiB / 2, 3 * GiB}, std::nullopt, std::nullopt};
    MemorySnapshot read() const override {
        if (fail) throw LinuxMemorySnapshotError(MemorySnapshotErrorKind::malformedStatistics);
        return snapshot;
    }
};

// Answers from fields the test sets and counts reads and resets. The collection returned by
// collectionID() is separate from the one inside a snapshot answer, so a test that needs them to
// agree sets both.
struct FakeProcesses final : ProcessUsageSnapshotReading {
    std::optional<platform::Uuid> collection;
    ProcessUsageReadResult answer = ProcessUsageSnapshotReadError::collecting;
    int reads = 0;
    int resets = 0;
    std::optional<platform::Uuid> collectionID() const override { return collection; }
    void beginCollection() override {}
    ProcessUsageReadResult snapshot() override {
        ++reads;
        return answer;
    }
    void endCollection() override {}
    void reset() override { ++resets; }
};

// The fixture and the sampler share the same two fakes, so a test can change an answer after SetUp
// and the next sample() sees it. GoogleTest builds a new fixture for each test, which starts the
// counters at zero.
struct MemorySamplerTest : ::testing::Test {
    std::shared_ptr<FakeMemoryReader> reader = std::make_shared<FakeMemoryReader>();
    std::shared_ptr<FakeProcesses> processes = std::make_shared<FakeProcesses>();
    MemoryUsageSampler sampler;
    void SetUp() override {
        sampler.snapshotReader = reader;
        sampler.processSnapshotReader = processes;
    }
};

TEST_F(MemorySamplerTest, CopiesTheSnapshotWithoutSwapOrPressureAndCollectsWhileClosed) {
    const auto state = sampler.sample();
    ASSERT_TRUE(state.measurement());
    EXPECT_EQ(state.sample()->breakdown, reader->snapshot.breakdown);
    EXPECT_FALSE(state.sample()->swap);
    EXPECT_FALSE(state.sample()->pressureLevel);
    // A process reader that is still collecting does not hold back the memory figures: the state
    // is known, and just its process list is marked as collecting.
    EXPECT_EQ(state.sample()->topProcesses, TopProcessesState::collecting());
    // The history texts depend on this interval: 30 samples are described as 1 minute.
    EXPECT_EQ(MemoryUsageSampler::interval(), std::chrono::seconds(2));
}

TEST_F(MemorySamplerTest, RanksResidentMemoryAndCarriesTheCollection) {
    const platform::Uuid collection = platform::Uuid::random();
    ProcessIdentity big{10, 1};
    ProcessIdentity small{11, 1};
    processes->collection = collection;
    // The smaller process comes first on purpose. If the sampler kept the reader's order, the
    // front entry would be "small" and the check below would fail.
    processes->answer =
        ProcessUsageSnapshot{5.0, {{small, "small", 1, 100, 0, 0}, {big, "big", 1, 900, 0, 0}}, collection};
    const auto state = sampler.sample();
    ASSERT_TRUE(state.measurement());
    EXPECT_EQ(state.processCollectionID(), collection);
    ASSERT_TRUE(state.sample()->topProcesses.knownProcesses());
    EXPECT_EQ(state.sample()->topProcesses.knownProcesses()->front().name, "big");

    // Losing the process list affects that list alone; the sample around it is still there to be
    // read.
    processes->answer = ProcessUsageSnapshotReadError::unavailable;
    EXPECT_EQ(sampler.sample().sample()->topProcesses, TopProcessesState::unavailable());
}

TEST_F(MemorySamplerTest, AReadFailureIsUnavailableAndLeavesTheProcessReaderAlone) {
    reader->fail = true;
    EXPECT_EQ(sampler.sample(), MemoryUsageState::unavailable());
    // The memory snapshot is read first, and its failure ends the sampling before the process
    // reader is asked.
    EXPECT_EQ(processes->reads, 0);
    // Zero wired bytes break the validity rules, so this read succeeds and the state still has to
    // come out as unavailable.
    reader->snapshot.breakdown.wiredBytes = 0;
    reader->fail = false;
    EXPECT_EQ(sampler.sample(), MemoryUsageState::unavailable()) << "an invalid snapshot is unavailable too";
    sampler.finish();
    // The count spans the whole test: the two failed samples and finish() together leave exactly
    // one reset.
    EXPECT_EQ(processes->resets, 1);
}

TEST(MemoryIndicator, MenuBarFollowsTheChoiceAndTheState) {
    const auto usable = sample(16 * GiB, 5 * GiB, 2 * GiB, GiB / 2);
    std::vector<MemoryUsageSample> history(12, usable);
    // This one sample is the peak: 12 + 2 = 14 of 16 GiB is 87.5 percent, spoken as 88. The others
    // stand at 7.5 of 16 GiB, or 46.875 percent, shown as 47.
    history[3] = sample(16 * GiB, 12 * GiB, 2 * GiB, 0);

    auto bar = MemoryUsageIndicator::menuBarPresentation(MemoryUsageState::known(usable), history,
                                                         MemoryMenuBarPresentation::bar);
    ASSERT_TRUE(bar.barFraction);
    EXPECT_NEAR(*bar.barFraction, 7.5 / 16, 1e-12);
    EXPECT_TRUE(bar.graphSamples.empty());
    EXPECT_EQ(bar.tooltip, "Memory used: 7.50 GB of 16.00 GB (47%)");
    EXPECT_EQ(bar.accessibilityLabel, "Memory usage 47 percent, 7.50 gigabytes of 16.00 gigabytes");

    // The same state and history now fill the graph and leave the bar empty, and the spoken label
    // gains the recent peak.
    auto graph = MemoryUsageIndicator::menuBarPresentation(MemoryUsageState::known(usable), history,
                                                           MemoryMenuBarPresentation::graph);
    EXPECT_FALSE(graph.barFraction);
    ASSERT_EQ(graph.graphSamples.size(), 12u);
    // Samples are aligned to the newest end: twelve of them take slots 18 to 29, and a shorter
    // history leaves the older slots free.
    EXPECT_EQ(graph.graphSamples.front().slotIndex, 18);
    EXPECT_EQ(graph.graphSamples.back().slotIndex, 29);
    EXPECT_EQ(graph.accessibilityLabel,
              "Memory usage 47 percent, 7.50 gigabytes of 16.00 gigabytes, recent peak 88 percent");

    auto collecting = MemoryUsageIndicator::menuBarPresentation(MemoryUsageState::collecting(), {},
                                                                MemoryMenuBarPresentation::barAndGraph);
    EXPECT_EQ(collecting.nothingToReportText, "\u2014");
    EXPECT_EQ(collecting.tooltip, "Collecting memory usage");
    // A known state with nothing installed is presented just like an unavailable one, so no
    // division by zero installed bytes reaches the text.
    auto invalid = MemoryUsageIndicator::menuBarPresentation(MemoryUsageState::known(sample(0, 0, 0, 0)), {},
                                                             MemoryMenuBarPresentation::bar);
    EXPECT_EQ(invalid.tooltip, "Memory usage unavailable");
    EXPECT_EQ(MemoryUsageIndicator::ambrelMenuBarPresentation(MemoryMenuBarPresentation::graph),
              MemoryMenuBarPresentation::bar);

    // The single byte is wired because a sample without wired memory is invalid. The share of 1
    // GiB rounds to 0 percent, while the amount still reads "1 byte".
    const auto oneByte = MemoryUsageIndicator::menuBarPresentation(MemoryUsageState::known(sample(GiB, 0, 1, 0)), {},
                                                                   MemoryMenuBarPresentation::bar);
    EXPECT_EQ(oneByte.tooltip, "Memory used: 1 byte of 1.00 GB (0%)");
    EXPECT_EQ(oneByte.accessibilityLabel, "Memory usage 0 percent, 1 byte of 1.00 gigabytes");
}

TEST(MemoryIndicator, PopoverSizeAndStoredChoices) {
    // The size is the same in the three states, so the popover does not jump when the first sample
    // arrives.
    for (const auto& state : {MemoryUsageState::collecting(), MemoryUsageState::unavailable(),
                              MemoryUsageState::known(sample(16 * GiB, GiB, GiB, 0))}) {
        EXPECT_EQ(MemoryUsageIndicator::popoverContentSize(state), (platform::Size{320, 504}));
    }
    EXPECT_EQ(memoryMenuBarPresentationFromStoredValue("graph"), MemoryMenuBarPresentation::graph);
    EXPECT_EQ(memoryMenuBarPresentationFromStoredValue("barAndGraph"), MemoryMenuBarPresentation::barAndGraph);
    // Stored values are matched with their exact case. An unknown text falls back to bar, as does
    // a missing one.
    EXPECT_EQ(memoryMenuBarPresentationFromStoredValue("Graph"), MemoryMenuBarPresentation::bar);
    EXPECT_EQ(memoryMenuBarPresentationFromStoredValue(std::nullopt), MemoryMenuBarPresentation::bar);
}

TEST(MemoryPresentation, BreakdownPressureAndSwapTexts) {
    auto s = sample(16 * GiB, 5680000000ULL, 2 * GiB, GiB / 2, 0);
    s.swap = MemorySwapUsage{GiB, 4 * GiB};
    s.pressureLevel = MemoryPressureLevel::warning;
    const auto known = MemoryUsageState::known(s);

    const auto breakdown = MemoryBreakdownPresentation::make(known);
    // The cached row stays in place with 0 bytes and a fraction of 0, so the number of rows does
    // not depend on the amounts. For the first row, 5680000000 of 17179869184 bytes is 33 percent.
    ASSERT_EQ(breakdown.rows.size(), 4u);
    EXPECT_EQ(breakdown.rows[0].accessibilityLabel, "App Memory, 5.29 gigabytes, 33 percent of installed memory");
    EXPECT_EQ(breakdown.rows[3].title, "Cached Files");
    EXPECT_EQ(breakdown.rows[3].valueText, "0 bytes");
    EXPECT_EQ(breakdown.rows[3].capacityFraction, 0);
    EXPECT_EQ(MemoryBreakdownPresentation::make(MemoryUsageState::collecting()).guidance,
              "Collecting the memory breakdown\u2026");
    EXPECT_EQ(MemoryBreakdownPresentation::make(MemoryUsageState::unavailable()).guidance,
              "The memory breakdown is currently unavailable.");

    EXPECT_EQ(
        MemoryPressurePresentation::make(known),
        (MemoryPressurePresentation{"Warning", MemoryPressureLevel::warning, std::nullopt, "Memory pressure warning"}));
    // The copies below differ from the full sample in one field each, so a changed text can be
    // traced to that field.
    auto noLevel = s;
    noLevel.pressureLevel.reset();
    // A missing level is reported for pressure alone; the state itself remains known.
    EXPECT_EQ(MemoryPressurePresentation::make(MemoryUsageState::known(noLevel)).guidance,
              "Memory pressure is currently unavailable.");
    EXPECT_EQ(MemoryPressurePresentation::make(MemoryUsageState::collecting()).guidance,
              "Collecting memory pressure\u2026");

    EXPECT_EQ(memorySwapTexts(known),
              (MemorySwapTexts{"1.00 GB", "of 4.00 GB", "Swap used, 1.00 gigabytes of 4.00 gigabytes"}));
    // A swap total of zero is a reading and says "Not in use". It must stay distinct from the
    // missing reading further down, which shows a dash and "Swap usage unavailable".
    auto emptySwap = s;
    emptySwap.swap = MemorySwapUsage{0, 0};
    EXPECT_EQ(memorySwapTexts(MemoryUsageState::known(emptySwap)),
              (MemorySwapTexts{"0 bytes", "Not in use", "Swap not in use"}));
    auto noSwap = s;
    noSwap.swap.reset();
    EXPECT_EQ(memorySwapTexts(MemoryUsageState::known(noSwap)),
              (MemorySwapTexts{"\u2014", std::nullopt, "Swap usage unavailable"}));
    EXPECT_EQ(memorySwapTexts(MemoryUsageState::collecting()),
              (MemorySwapTexts{"\u2014", "Collecting\u2026", "Collecting swap usage"}));
}

TEST(MemoryPresentation, HistoryDurationsAndPeaks) {
    // The count is multiplied by the two-second interval. Only whole minutes are written as
    // minutes: 30 samples are 60 seconds and become 1 minute, but 45 samples are 90 seconds and
    // stay in seconds.
    EXPECT_EQ(memoryHistoryDurationText(20), "40 seconds");
    EXPECT_EQ(memoryHistoryDurationText(30), "1 minute");
    EXPECT_EQ(memoryHistoryDurationText(45), "90 seconds");
    EXPECT_EQ(memoryHistoryDurationText(60), "2 minutes");
    EXPECT_EQ(memoryHistoryPeakTexts({}),
              (MemoryHistoryPeakTexts{"\u2014",
                                      "Recent memory usage history over the last 2 minutes. Peak usage unavailable."}));
    // Equal peaks: the earlier wins; a sample with nothing installed never replaces the peak.
    const std::vector<MemoryUsageSample> history{sample(16 * GiB, 8 * GiB, GiB, 0), sample(0, GiB, GiB, 0),
                                                 sample(32 * GiB, 16 * GiB, 2 * GiB, 0)};
    // Peaks are compared by share, not by bytes: 9 of 16 GiB and 18 of 32 GiB are both 56.25
    // percent. Had the later one won, the text would be 18.00 GB.
    EXPECT_EQ(memoryHistoryPeakTexts(history).peakValueText, "9.00 GB");
}

TEST(MemoryHeroPresentation, MeasuredUnavailableAndSlots) {
    std::vector<MemoryUsageSample> history(5, sample(16 * GiB, 6 * GiB, GiB, GiB / 2));
    history[1] = sample(16 * GiB, 8 * GiB, GiB, 0);
    const auto hero = MemoryHeroPresentation::make(MemoryUsageState::known(history.back()), history);
    EXPECT_EQ(hero.state, MemoryHeroPresentation::State::measured);
    EXPECT_EQ(hero.usedValueText, "7.50");
    EXPECT_EQ(hero.usedUnitText, "GB");
    EXPECT_EQ(hero.capacityText, "of 16.00 GB \u00b7 47%");
    EXPECT_EQ(hero.accessibilityLabel,
              "Memory used: 7.50 gigabytes of 16.00 gigabytes, 47 percent. Recent memory usage history over the last "
              "2 minutes. Peak usage: 9.00 gigabytes.");
    // Sixty slots of two seconds make the two minutes in the label. Five samples fill slots 55 to
    // 59, so slot 54 is the last empty one. The size is asserted first because the next lines
    // index into the slots.
    ASSERT_EQ(hero.historySlots.size(), 60u);
    EXPECT_FALSE(hero.historySlots[54]);
    EXPECT_TRUE(hero.historySlots[55]);
    EXPECT_EQ(hero.content().layout.stageHeight, 118);
    EXPECT_EQ(hero.content().captionText, hero.capacityText);

    const auto invalid = MemoryHeroPresentation::make(MemoryUsageState::known(sample(0, 0, 0, 0)), {});
    EXPECT_EQ(invalid.state, MemoryHeroPresentation::State::unavailableUsage);
    EXPECT_EQ(invalid.usedValueText, "\u2014");
    EXPECT_EQ(invalid.capacityText, "");
    EXPECT_EQ(invalid.guidance, "Memory usage is currently unavailable.");
    EXPECT_EQ(invalid.peakText, "\u2014");
    EXPECT_FALSE(invalid.peakFraction);

    // The peak line needs at least 6 percent.
    const std::vector<MemoryUsageSample> low{sample(1000, 10, 49, 0)};
    // The peak is taken from the history even while the state is collecting. Here 10 + 49 = 59 of
    // 1000 is 5.9 percent and draws no line; one byte more reaches 6 percent and does.
    EXPECT_FALSE(MemoryHeroPresentation::make(MemoryUsageState::collecting(), low).peakFraction);
    const std::vector<MemoryUsageSample> enough{sample(1000, 10, 50, 0)};
    EXPECT_DOUBLE_EQ(*MemoryHeroPresentation::make(MemoryUsageState::collecting(), enough).peakFraction, 0.06);
    // With more samples than slots the stage is full from its first slot on.
    const std::vector<MemoryUsageSample> many(200, sample(16 * GiB, GiB, GiB, 0));
    EXPECT_TRUE(MemoryHeroPresentation::make(MemoryUsageState::collecting(), many).historySlots.front());

    const auto oneByte = MemoryHeroPresentation::make(MemoryUsageState::known(sample(GiB, 0, 1, 0)), {});
    EXPECT_EQ(oneByte.usedValueText, "1");
    EXPECT_EQ(oneByte.usedUnitText, "byte");
}

TEST(MemoryHeroCadence, LandsOverTwoSeconds) {
    using namespace std::chrono;
    const auto t0 = system_clock::time_point{} + seconds(100);
    auto cadence = UsageHeroCadence::startingAt(t0, MemoryHeroPresentation::landingSeconds);
    // The value passed to land() is the standing being left, not the new goal. The call at one
    // second therefore interrupts a way from 0.2 to 0.6 at its midpoint, 0.2 + 0.4 / 2 = 0.4, and
    // the next landing sets out from there.
    cadence.land(true, {0.2, std::nullopt}, t0);
    // One second into a landing from 0.2 towards 0.6: halfway through the easing.
    cadence.land(true, {0.6, std::nullopt}, t0 + seconds(1));
    ASSERT_TRUE(cadence.landing.previousStanding);
    EXPECT_NEAR(cadence.landing.previousStanding->fraction, 0.4, 1e-12);
    // The second landing began at one second and lasts two, so it is still running at 2.9 seconds
    // and over at exactly 3.
    EXPECT_TRUE(cadence.isLanding(t0 + milliseconds(2900)));
    EXPECT_FALSE(cadence.isLanding(t0 + seconds(3)));
    cadence.land(true, {0.7, std::nullopt}, t0 + seconds(4));
    EXPECT_DOUBLE_EQ(cadence.landing.previousStanding->fraction, 0.7) << "a finished landing starts from its target";
    cadence.land(false, {0.1, std::nullopt}, t0 + seconds(5));
    EXPECT_FALSE(cadence.landing.previousStanding) << "a change of state shows at once";
}

}  // namespace
}  // namespace pelorix

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Pelorix/readers/TopProcessRanking.h"
#include "Pelorix/readers/TopProcessesModel.h"

namespace pelorix {
namespace {

using Resource = TopProcessesModel::Resource;

ProcessUsageCounters process(std::int32_t pid, std::string name, double cpu, std::uint64_t resident = 0,
                             std::uint64_t read = 0, std::uint64_t written = 0, std::uint64_t start = 1) {
    return {{pid, start}, std::move(name), cpu, resident, read, written};
}

ProcessUsageSnapshot snapshotAt(double capturedAt, std::vector<ProcessUsageCounters> processes) {
    return {capturedAt, std::move(processes), std::nullopt};
}

std::vector<std::string> names(const TopProcessesState& state) {
    std::vector<std::string> out;
    if (const auto* known = state.knownProcesses()) {
        for (const auto& p : *known) out.push_back(p.name);
    }
    return out;
}

TEST(TopProcessesModel, CPURatesAgainstTheBaseline) {
    TopProcessesModel model(Resource::cpu);
    auto first = snapshotAt(10, {process(1, "idle", 5), process(2, " busy\n", 1)});
    EXPECT_TRUE(model.update(first).isCollecting());
    EXPECT_TRUE(model.update(first).isCollecting()) << "the same snapshot again";

    auto state = model.update(snapshotAt(12, {process(1, "idle", 5), process(2, " busy\n", 2), process(3, "new", 9)}));
    ASSERT_TRUE(state.knownProcesses());
    ASSERT_EQ(state.knownProcesses()->size(), 1u);
    const auto& top = state.knownProcesses()->front();
    EXPECT_EQ(top.name, "busy");
    EXPECT_EQ(top.measurement, TopProcessMeasurement{TopProcessMeasurement::CPU{0.5}});
}

TEST(TopProcessesModel, GapsInTheRatesAreCollectingOrUnavailable) {
    struct Case {
        const char* what;
        ProcessUsageSnapshot second;
        bool collecting;
    };
    const auto base = snapshotAt(10, {process(1, "a", 5)});
    const Case cases[] = {
        {"every process is new", snapshotAt(11, {process(1, "a", 5, 0, 0, 0, /*start*/ 2)}), true},
        {"every counter went backwards", snapshotAt(11, {process(1, "a", 4)}), false},
        {"equal capture times, other contents", snapshotAt(10, {process(1, "a", 6)}), false},
    };
    for (const auto& c : cases) {
        TopProcessesModel model(Resource::cpu);
        model.update(base);
        auto state = model.update(c.second);
        EXPECT_EQ(state.isCollecting(), c.collecting) << c.what;
        EXPECT_EQ(state.isUnavailable(), !c.collecting) << c.what;
    }
}

TEST(TopProcessesModel, EqualCaptureTimesStillMoveTheBaseline) {
    TopProcessesModel model(Resource::cpu);
    model.update(snapshotAt(10, {process(1, "a", 5)}));
    EXPECT_TRUE(model.update(snapshotAt(10, {process(1, "a", 6)})).isUnavailable());
    auto state = model.update(snapshotAt(11, {process(1, "a", 7)}));
    ASSERT_TRUE(state.knownProcesses());
    EXPECT_EQ(state.knownProcesses()->front().measurement, TopProcessMeasurement{TopProcessMeasurement::CPU{1.0}});
}

TEST(TopProcessesModel, InvalidSnapshotsAreUnavailableAndRestartTheBaseline) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const ProcessUsageSnapshot invalid[] = {
        snapshotAt(11, {}), snapshotAt(-1, {process(1, "a", 6)}), snapshotAt(nan, {process(1, "a", 6)}),
        snapshotAt(11, {process(1, " \t", 6)}),  // only blank names: nothing left to rank
    };
    for (const auto& bad : invalid) {
        for (auto resource : {Resource::cpu, Resource::disk}) {
            TopProcessesModel model(resource);
            model.update(snapshotAt(10, {process(1, "a", 5)}));
            EXPECT_TRUE(model.update(bad).isUnavailable());
            EXPECT_TRUE(model.update(snapshotAt(12, {process(1, "a", 7)})).isCollecting());
        }
    }
}

TEST(TopProcessesModel, NegativeCPUTimeOnlyInvalidatesTheCPUModel) {
    auto withNegative = snapshotAt(10, {process(1, "a", -1, 4096, 10, 10)});
    TopProcessesModel cpu(Resource::cpu);
    TopProcessesModel memory(Resource::memory);
    TopProcessesModel disk(Resource::disk);
    EXPECT_TRUE(cpu.update(withNegative).isUnavailable());
    EXPECT_EQ(names(memory.update(withNegative)), std::vector<std::string>{"a"});
    EXPECT_TRUE(disk.update(withNegative).isCollecting());
}

// Any local user can name a process with blanks, and one bad entry must not blank the block.
TEST(TopProcessesModel, BlankNamesAndRepeatedIdentitiesAreLeftOutNotFatal) {
    TopProcessesModel model(Resource::memory);
    auto state = model.update(snapshotAt(10, {process(1, "   ", 0, 100), process(2, "twin", 0, 200),
                                              process(2, "twin", 0, 300), process(3, "ok", 0, 50)}));
    EXPECT_EQ(names(state), std::vector<std::string>{"ok"});

    TopProcessesModel cpu(Resource::cpu);
    cpu.update(snapshotAt(10, {process(1, "", 1), process(2, "ok", 1)}));
    EXPECT_EQ(names(cpu.update(snapshotAt(11, {process(1, "", 3), process(2, "ok", 2)}))),
              std::vector<std::string>{"ok"});
}

TEST(TopProcessesModel, MemoryRanksEachSnapshotAndSkipsEmptyProcesses) {
    TopProcessesModel model(Resource::memory);
    auto state = model.update(snapshotAt(10, {process(1, "none", 0, 0), process(2, "one", 0, 1)}));
    ASSERT_TRUE(state.knownProcesses());
    ASSERT_EQ(state.knownProcesses()->size(), 1u);
    EXPECT_EQ(state.knownProcesses()->front().measurement, TopProcessMeasurement{TopProcessMeasurement::Memory{1}});
}

TEST(TopProcessesModel, DiskRatesNeedBothCountersToGrowOrStay) {
    TopProcessesModel model(Resource::disk);
    model.update(snapshotAt(10, {process(1, "reader", 0, 0, 100, 0), process(2, "rewound", 0, 0, 100, 100),
                                 process(3, "still", 0, 0, 5, 5)}));
    auto state = model.update(snapshotAt(12, {process(1, "reader", 0, 0, 2100, 0), process(2, "rewound", 0, 0, 50, 900),
                                              process(3, "still", 0, 0, 5, 5)}));
    ASSERT_TRUE(state.knownProcesses());
    ASSERT_EQ(state.knownProcesses()->size(), 1u);
    EXPECT_EQ(state.knownProcesses()->front().measurement,
              (TopProcessMeasurement{TopProcessMeasurement::Disk{1000, 0}}));

    auto quiet = model.update(snapshotAt(13, {process(3, "still", 0, 0, 5, 5)}));
    ASSERT_TRUE(quiet.knownProcesses());
    EXPECT_TRUE(quiet.knownProcesses()->empty());
}

TEST(TopProcessesModel, AnotherCollectionRestartsTheBaseline) {
    TopProcessesModel model(Resource::cpu);
    auto first = snapshotAt(10, {process(1, "a", 5)});
    first.collectionID = platform::Uuid::random();
    model.update(first);
    auto second = snapshotAt(11, {process(1, "a", 6)});
    second.collectionID = platform::Uuid::random();
    EXPECT_TRUE(model.update(second).isCollecting());
    model.reset();
    EXPECT_TRUE(model.update(second).isCollecting());
}

TEST(RankTopProcesses, OrdersByKeyThenLowerCasedNameThenIdThenStartTime) {
    auto candidate = [](std::int32_t pid, std::uint64_t start, std::string name, double rate) {
        return TopProcessCandidate{TopProcess{{pid, start}, std::move(name), {TopProcessMeasurement::CPU{rate}}}, rate};
    };
    auto state =
        rankTopProcesses({candidate(9, 1, "zeta", 0.1), candidate(8, 1, "Beta", 0.5), candidate(3, 2, "alpha", 0.5),
                          candidate(3, 1, "ALPHA", 0.5), candidate(2, 1, "beta", 0.5), candidate(1, 1, "top", 0.9),
                          candidate(4, 1, "omega", 0.2)});
    ASSERT_TRUE(state.knownProcesses());
    std::vector<std::pair<std::int32_t, std::uint64_t>> order;
    for (const auto& p : *state.knownProcesses())
        order.emplace_back(p.identity.processIdentifier, p.identity.startTime);
    EXPECT_EQ(order, (std::vector<std::pair<std::int32_t, std::uint64_t>>{{1, 1}, {3, 1}, {3, 2}, {2, 1}, {8, 1}}));
}

TEST(RankTopProcesses, EqualRatesCompareNamesWithFullCaseFolding) {
    auto candidate = [](std::int32_t pid, std::string name) {
        return TopProcessCandidate{TopProcess{{pid, 1}, std::move(name), {TopProcessMeasurement::CPU{0.5}}}, 0.5};
    };
    struct Case {
        const char* name;
        std::vector<TopProcessCandidate> candidates;
        std::vector<std::int32_t> expected;
    };
    const Case cases[] = {
        // Folded alike, so the process id decides.
        {"accented capitals", {candidate(2, "\xC3\x84rger"), candidate(1, "\xC3\xA4rger")}, {1, 2}},
        {"sharp s and double s",
         {candidate(2,
                    "Stra\xC3\x9F"
                    "e"),
          candidate(1, "STRASSE")},
         {1, 2}},
        {"Greek final sigma",
         {candidate(2, "\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x9F\xCE\xA3"),
          candidate(1, "\xCF\x83\xCE\xBF\xCF\x86\xCE\xBF\xCF\x82")},
         {1, 2}},
        // Different once folded: code point order, A before Z before any accented letter.
        {"code point order",
         {candidate(1,
                    "\xC3\xA9"
                    "clair"),
          candidate(2, "Zebra"), candidate(3, "apple")},
         {3, 2, 1}},
    };
    for (const auto& testCase : cases) {
        auto state = rankTopProcesses(testCase.candidates);
        ASSERT_TRUE(state.knownProcesses()) << testCase.name;
        std::vector<std::int32_t> order;
        for (const auto& p : *state.knownProcesses()) order.push_back(p.identity.processIdentifier);
        EXPECT_EQ(order, testCase.expected) << testCase.name;
    }
}

TEST(TrimmedProcessName, RemovesUnicodeWhiteSpaceAtBothEnds) {
    EXPECT_EQ(trimmedProcessName("\xC2\xA0 name with space\xE3\x80\x80\r\n"), "name with space");
    EXPECT_EQ(trimmedProcessName(" \t\xE2\x80\xA8"), "");
}

}  // namespace
}  // namespace pelorix

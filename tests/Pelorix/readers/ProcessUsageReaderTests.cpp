#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>

#include "Pelorix/readers/ProcessUsagePopoverDemand.h"
#include "Pelorix/readers/SharedProcessUsageSnapshotReader.h"
#include "platform/Clock.h"

namespace pelorix {
namespace {

using namespace std::chrono_literals;
using ReadError = ProcessUsageSnapshotReadError;

double seconds(const platform::Clock& clock) {
    return clock.secondsSinceBoot();
}

// A shared reader whose scans are queued until the test runs them, over a virtual clock.
struct ReaderHarness {
    platform::VirtualClock clock;
    std::deque<std::function<void()>> refreshes;
    int loads = 0;
    bool failLoads = false;
    std::shared_ptr<SharedProcessUsageSnapshotReader> reader = SharedProcessUsageSnapshotReader::make(
        [this]() -> ProcessUsageLoadResult {
            ++loads;
            if (failLoads) return ProcessUsageReaderError{ProcessUsageReaderError::Kind::noReadableProcesses, 0};
            return ProcessUsageSnapshot{seconds(clock), {{{7, 100}, "worker", 1.5, 4096, 0, 0}}, std::nullopt};
        },
        clock, [this](std::function<void()> job) { refreshes.push_back(std::move(job)); });

    void runRefreshes() {
        while (!refreshes.empty()) {
            auto job = std::move(refreshes.front());
            refreshes.pop_front();
            job();
        }
    }
};

bool isError(const ProcessUsageReadResult& result, ReadError error) {
    const auto* got = std::get_if<ReadError>(&result);
    return got && *got == error;
}

TEST(SharedProcessUsageSnapshotReader, WithoutConsumerAnswersCollectingAndNeverScans) {
    ReaderHarness h;
    EXPECT_TRUE(isError(h.reader->snapshot(), ReadError::collecting));
    EXPECT_TRUE(h.refreshes.empty());
}

TEST(SharedProcessUsageSnapshotReader, FirstReadCollectsThenServesFromCache) {
    ReaderHarness h;
    h.reader->beginCollection();
    EXPECT_TRUE(isError(h.reader->snapshot(), ReadError::collecting));
    EXPECT_TRUE(isError(h.reader->snapshot(), ReadError::collecting));
    ASSERT_EQ(h.refreshes.size(), 1u) << "one scan in flight at a time";
    h.runRefreshes();

    h.clock.advance(800ms);
    auto fresh = h.reader->snapshot();
    ASSERT_TRUE(std::holds_alternative<ProcessUsageSnapshot>(fresh));
    EXPECT_FALSE(std::get<ProcessUsageSnapshot>(fresh).collectionID);
    EXPECT_TRUE(h.refreshes.empty()) << "a cache younger than 0.9 s is fresh";
}

TEST(SharedProcessUsageSnapshotReader, AgingCacheIsServedUntilThreeSecondsThenUnavailable) {
    ReaderHarness h;
    h.reader->beginCollection();
    h.reader->snapshot();
    h.runRefreshes();

    h.clock.advance(1500ms);
    EXPECT_TRUE(std::holds_alternative<ProcessUsageSnapshot>(h.reader->snapshot()));
    EXPECT_EQ(h.refreshes.size(), 1u) << "a usable but old cache starts a scan";

    h.clock.advance(2000ms);  // 3.5 s old, the scan still not run
    EXPECT_TRUE(isError(h.reader->snapshot(), ReadError::unavailable));
    EXPECT_EQ(h.refreshes.size(), 1u) << "no second scan while one is in flight";
}

TEST(SharedProcessUsageSnapshotReader, FailedScanMakesReadsUnavailableUntilOneSucceeds) {
    ReaderHarness h;
    h.failLoads = true;
    h.reader->beginCollection();
    h.reader->snapshot();
    h.runRefreshes();

    EXPECT_TRUE(isError(h.reader->snapshot(), ReadError::unavailable));
    EXPECT_EQ(h.refreshes.size(), 1u);
    h.failLoads = false;
    h.runRefreshes();
    EXPECT_TRUE(std::holds_alternative<ProcessUsageSnapshot>(h.reader->snapshot()));
}

TEST(SharedProcessUsageSnapshotReader, ResetDuringScanDiscardsItsResult) {
    ReaderHarness h;
    h.reader->beginCollection();
    h.reader->snapshot();
    ASSERT_EQ(h.refreshes.size(), 1u);
    auto staleScan = std::move(h.refreshes.front());
    h.refreshes.clear();

    h.reader->reset();
    EXPECT_TRUE(isError(h.reader->snapshot(), ReadError::collecting));
    ASSERT_EQ(h.refreshes.size(), 1u) << "a reset lets a new scan start at once";

    staleScan();
    EXPECT_EQ(h.loads, 0) << "the old scan is dropped before it loads";
    EXPECT_TRUE(isError(h.reader->snapshot(), ReadError::collecting));
    h.runRefreshes();
    EXPECT_TRUE(std::holds_alternative<ProcessUsageSnapshot>(h.reader->snapshot()));
}

TEST(SharedProcessUsageSnapshotReader, LastConsumerLeavingDropsTheCacheAndARunningScan) {
    ReaderHarness h;
    h.reader->beginCollection();
    h.reader->beginCollection();
    h.reader->snapshot();
    h.runRefreshes();

    h.reader->endCollection();
    EXPECT_TRUE(std::holds_alternative<ProcessUsageSnapshot>(h.reader->snapshot())) << "one consumer still open";

    h.clock.advance(1s);
    h.reader->snapshot();  // starts a scan
    h.reader->endCollection();
    h.reader->endCollection();  // already at zero: nothing happens
    h.runRefreshes();
    h.reader->beginCollection();
    EXPECT_TRUE(isError(h.reader->snapshot(), ReadError::collecting)) << "the cache was cleared";
}

TEST(SharedProcessUsageSnapshotReader, ScanQueuedAfterReaderIsGoneDoesNothing) {
    ReaderHarness h;
    h.reader->beginCollection();
    h.reader->snapshot();
    h.reader.reset();
    h.runRefreshes();
    EXPECT_EQ(h.loads, 0);
}

// A stand-in for the shared reader that answers whatever the test sets.
struct ScriptedReader final : ProcessUsageSnapshotReading {
    ProcessUsageReadResult answer = ReadError::collecting;
    int begins = 0;
    int ends = 0;
    int reads = 0;
    int resets = 0;
    std::optional<platform::Uuid> collectionID() const override { return std::nullopt; }
    void beginCollection() override { ++begins; }
    ProcessUsageReadResult snapshot() override {
        ++reads;
        return answer;
    }
    void endCollection() override { ++ends; }
    void reset() override { ++resets; }
};

TEST(ProcessUsagePopoverDemand, CountsAsOneConsumerPerOpenCollection) {
    platform::VirtualClock clock;
    auto reader = std::make_shared<ScriptedReader>();
    ProcessUsagePopoverDemand demand(reader, clock);

    demand.endCollection();
    EXPECT_EQ(reader->ends, 0);
    demand.beginCollection();
    const auto first = demand.collectionID();
    demand.beginCollection();
    EXPECT_EQ(reader->begins, 1);
    EXPECT_EQ(demand.collectionID(), first);

    demand.endCollection();
    EXPECT_EQ(reader->ends, 1);
    EXPECT_FALSE(demand.collectionID());
    demand.beginCollection();
    EXPECT_NE(demand.collectionID(), first);

    demand.reset();
    EXPECT_EQ(reader->resets, 1);
    EXPECT_TRUE(demand.collectionID()) << "a reset leaves the collection open";
}

TEST(ProcessUsagePopoverDemand, StampsSnapshotsAndRefusesOnesOlderThanTheCollection) {
    platform::VirtualClock clock;
    auto reader = std::make_shared<ScriptedReader>();
    ProcessUsagePopoverDemand demand(reader, clock);
    const double opened = seconds(clock);
    reader->answer = ProcessUsageSnapshot{opened, {}, std::nullopt};

    EXPECT_TRUE(isError(demand.snapshot(), ReadError::collecting));
    EXPECT_EQ(reader->reads, 1) << "the read is passed on even without a collection";

    demand.beginCollection();
    auto atOpening = demand.snapshot();
    ASSERT_TRUE(std::holds_alternative<ProcessUsageSnapshot>(atOpening)) << "equal times are accepted";
    EXPECT_EQ(std::get<ProcessUsageSnapshot>(atOpening).collectionID, demand.collectionID());

    reader->answer = ProcessUsageSnapshot{opened - 0.001, {}, std::nullopt};
    EXPECT_TRUE(isError(demand.snapshot(), ReadError::collecting));

    reader->answer = ReadError::unavailable;
    EXPECT_TRUE(isError(demand.snapshot(), ReadError::unavailable));
}

TEST(ProcessUsagePopoverDemand, TwoDemandsKeepTheSharedCacheWhileEitherIsOpen) {
    ReaderHarness h;
    ProcessUsagePopoverDemand cpu(h.reader, h.clock);
    ProcessUsagePopoverDemand memory(h.reader, h.clock);
    cpu.beginCollection();
    memory.beginCollection();
    cpu.snapshot();
    h.runRefreshes();

    cpu.endCollection();
    EXPECT_TRUE(std::holds_alternative<ProcessUsageSnapshot>(memory.snapshot()));
    EXPECT_TRUE(isError(cpu.snapshot(), ReadError::collecting));
}

}  // namespace
}  // namespace pelorix

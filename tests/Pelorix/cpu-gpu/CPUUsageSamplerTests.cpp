#include <gtest/gtest.h>

#include <stdexcept>

#include "Pelorix/cpu-gpu/CPUUsageIndicator.h"
#include "Pelorix/cpu-gpu/CPUUsageSampler.h"
#include "Pelorix/cpu-gpu/GPUUtilizationIndicator.h"
#include "Pelorix/modules/ModuleIndicator.h"
#include "Pelorix/modules/ModuleSampler.h"

namespace pelorix {
namespace {

static_assert(ModuleSampler<CPUUsageSampler>);
static_assert(ModuleHistoryIndicator<CPUUsageIndicator>);
static_assert(ModuleHistoryIndicator<GPUUtilizationIndicator>);
static_assert(ProcessUsageMeasurementState<CPUUsageState>);

struct FakeCPUReader final : CPUSnapshotReading {
    mutable std::vector<CPUSnapshot> snapshots;
    mutable bool fail = false;
    CPUSnapshot read() const override {
        if (fail) throw std::runtime_error("uptime");
        CPUSnapshot next = snapshots.front();
        if (snapshots.size() > 1) snapshots.erase(snapshots.begin());
        return next;
    }
};

struct FakeIOReport final : IOReportSnapshotReading {
    int consumers = 0;
    int reads = 0;
    bool fail = true;
    IOReportSnapshot snapshot() override {
        ++reads;
        if (fail) throw IOReportReaderError(IOReportReaderErrorKind::unsupportedArchitecture);
        return {};
    }
    void addConsumer() override { ++consumers; }
    void removeConsumer() override { --consumers; }
};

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

CPUSnapshot ticks(std::uint64_t busy, std::uint64_t idle) { return {{{busy, 0, idle, 0}}, {}, {1, 1, 1}, 50}; }

struct SamplerFixture : ::testing::Test {
    std::shared_ptr<FakeCPUReader> cpu = std::make_shared<FakeCPUReader>();
    FakeIOReport ioreport;
    std::shared_ptr<FakeProcesses> processes = std::make_shared<FakeProcesses>();
    CPUUsageSampler sampler;

    void SetUp() override {
        cpu->snapshots = {ticks(0, 0), ticks(10, 10), ticks(20, 20), ticks(30, 30)};
        sampler.snapshotReader = cpu;
        sampler.frequencySnapshotReader = &ioreport;
        sampler.processSnapshotReader = processes;
    }
};

TEST_F(SamplerFixture, ClosedPopoverGivesCollectingTopProcessesAndUnsupportedFrequenciesAreUnavailable) {
    sampler.prepare();
    EXPECT_EQ(ioreport.consumers, 1);
    EXPECT_EQ(sampler.sample(), CPUUsageState::collecting());
    const auto state = sampler.sample();
    ASSERT_TRUE(state.measurement());
    EXPECT_DOUBLE_EQ(state.measurement()->overallBusyFraction, 0.5);
    EXPECT_TRUE(state.measurement()->topProcesses.isCollecting());
    EXPECT_FALSE(state.measurement()->processCollectionID);
    EXPECT_EQ(state.measurement()->frequencyState, CPUFrequencyState::unavailable());
    sampler.finish();
    EXPECT_EQ(ioreport.consumers, 0);
    EXPECT_EQ(processes->resets, 1);
}

TEST_F(SamplerFixture, DeliveredProcessSnapshotsCarryTheirCollection) {
    platform::Uuid id;
    id.bytes[0] = 7;
    processes->collection = id;
    processes->answer = ProcessUsageSnapshot{1, {{{42, 1}, "busy", 1, 0, 0, 0}}, id};
    sampler.sample();
    processes->answer = ProcessUsageSnapshot{2, {{{42, 1}, "busy", 2, 0, 0, 0}}, id};
    const auto state = sampler.sample();
    ASSERT_TRUE(state.measurement());
    EXPECT_EQ(state.processCollectionID(), id);
    EXPECT_TRUE(state.measurement()->topProcesses.knownProcesses());

    processes->answer = ProcessUsageSnapshotReadError::unavailable;
    EXPECT_TRUE(sampler.sample().measurement()->topProcesses.isUnavailable()) << "the CPU reading itself stays";
}

TEST_F(SamplerFixture, AFailedProcessorReadAsksNothingElseAndStartsOver) {
    sampler.sample();
    cpu->fail = true;
    EXPECT_EQ(sampler.sample(), CPUUsageState::unavailable());
    EXPECT_EQ(ioreport.reads, 1);
    EXPECT_EQ(processes->reads, 1);
    cpu->fail = false;
    EXPECT_EQ(sampler.sample(), CPUUsageState::collecting());
    EXPECT_TRUE(sampler.sample().measurement());
}

}  // namespace
}  // namespace pelorix

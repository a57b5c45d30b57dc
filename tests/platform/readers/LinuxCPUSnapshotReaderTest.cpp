#include "platform/readers/LinuxCPUSnapshotReader.h"

#include <gtest/gtest.h>

namespace pelorix::platform {
namespace {

using namespace std::chrono_literals;

const std::string fixtures = PELORIX_FIXTURES;

LinuxCPUSnapshotReader readerOf(const std::string& proc, const std::string& sys, const Clock& clock) {
    return LinuxCPUSnapshotReader(fixtures + "/proc/" + proc, fixtures + "/sys/" + sys, clock);
}

TEST(LinuxCPUSnapshotReaderTest, ReadsTicksClustersLoadAndUptimeOfARealMachine) {
    VirtualClock clock(ContinuousInstant{3723500ms});
    auto snapshot = readerOf("amd64-8core-vm", "amd64-8core-vm", clock).read();

    ASSERT_EQ(snapshot.coreTicks.size(), 8u);
    // the cpu7 line: user 11591, system 5707 + irq 0 + softirq 74, idle 92500 + iowait 339
    EXPECT_EQ(snapshot.coreTicks[7], (CPUCoreTicks{11591, 5781, 92839, 0}));
    EXPECT_EQ(snapshot.coreTicks[0], (CPUCoreTicks{8095, 4564, 97879, 0}));
    EXPECT_EQ(snapshot.clusters, (std::vector<CPUCoreCluster>{{CPUCoreClusterKind::unspecified, 8}}))
        << "eight processors of equal capacity are one level";
    EXPECT_EQ(snapshot.loadAverages, (CPULoadAverages{2.55, 2.35, 1.16}));
    EXPECT_DOUBLE_EQ(snapshot.uptime, 3723.5);
}

TEST(LinuxCPUSnapshotReaderTest, UptimeIgnoresTheWallClock) {
    VirtualClock clock(ContinuousInstant{100s});
    clock.setWall(std::chrono::system_clock::time_point{});  // set back to 1970
    EXPECT_DOUBLE_EQ(readerOf("amd64-8core-vm", "amd64-8core-vm", clock).read().uptime, 100.0);
}

TEST(LinuxCPUSnapshotReaderTest, PerformanceLevelsComeFromHybridListsOrCapacities) {
    VirtualClock clock;
    struct Row {
        const char* sys;
        std::vector<CPUPerformanceLevel> levels;
    };
    const Row rows[] = {
        {"synthetic-hybrid-x86", {{"Performance", 8}, {"Efficiency", 8}}},
        {"synthetic-arm-biglittle", {{"Performance", 2}, {"Efficiency", 4}}},
        {"synthetic-arm-three-tier", {{"Super", 1}, {"Performance", 3}, {"Efficiency", 4}}},
        {"synthetic-arm-unreadable-capacity", {{"Performance", 1}, {"Efficiency", 2}}},
        {"amd64-8core-vm", {{"", 8}}},
        {"does-not-exist", {}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(readerOf("amd64-8core-vm", row.sys, clock).readPerformanceLevels(), row.levels) << row.sys;
    }
}

TEST(LinuxCPUSnapshotReaderTest, ClustersFollowTheLevels) {
    VirtualClock clock;
    auto levels = readerOf("amd64-8core-vm", "synthetic-arm-biglittle", clock).readPerformanceLevels();
    EXPECT_EQ(coreClusters(levels, 6),
              (std::vector<CPUCoreCluster>{{CPUCoreClusterKind::efficiency, 4}, {CPUCoreClusterKind::performance, 2}}));
    // One processor's capacity could not be read: the levels cover 3 of 4 processors.
    auto partial = readerOf("amd64-8core-vm", "synthetic-arm-unreadable-capacity", clock).readPerformanceLevels();
    EXPECT_EQ(coreClusters(partial, 4),
              (std::vector<CPUCoreCluster>{{CPUCoreClusterKind::unspecified, 4}}));
}

TEST(LinuxCPUSnapshotReaderTest, OddStatFiles) {
    VirtualClock clock;
    auto noNewline = readerOf("odd-no-final-newline", "none", clock).read();
    EXPECT_EQ(noNewline.coreTicks.size(), 2u);
    EXPECT_EQ(noNewline.coreTicks[1], (CPUCoreTicks{10, 15, 202, 0}));
    EXPECT_EQ(noNewline.loadAverages, (CPULoadAverages{0.52, 0.31, 0.20}));

    auto offline = readerOf("odd-offline-cpu", "none", clock).readCoreTicks();
    ASSERT_EQ(offline.size(), 3u) << "an offline processor keeps its place";
    EXPECT_EQ(offline[1], CPUCoreTicks{});
    EXPECT_EQ(offline[2].idle, 200u);
}

TEST(LinuxCPUSnapshotReaderTest, IdleNeverStepsBackWhenIowaitDoes) {
    VirtualClock clock;
    auto before = readerOf("odd-iowait-step/before", "none", clock).readCoreTicks();
    auto after = readerOf("odd-iowait-step/after", "none", clock).readCoreTicks();
    EXPECT_GE(after[0].idle, before[0].idle);
    EXPECT_GE(after[0].user, before[0].user);
    EXPECT_GE(after[0].system, before[0].system);
}

TEST(LinuxCPUSnapshotReaderTest, FailuresCarryTheirKind) {
    VirtualClock clock;
    struct Row {
        const char* proc;
        CPUSnapshotErrorKind kind;
        std::int32_t code;
    };
    const Row rows[] = {
        {"odd-missing-field", CPUSnapshotErrorKind::malformedProcessorInfo, 0},
        {"odd-no-processors", CPUSnapshotErrorKind::malformedProcessorInfo, 0},
        {"does-not-exist", CPUSnapshotErrorKind::systemCall, ENOENT},
        {"odd-offline-cpu", CPUSnapshotErrorKind::loadAveragesUnavailable, 0},  // has no loadavg
    };
    for (const auto& row : rows) {
        try {
            readerOf(row.proc, "none", clock).read();
            ADD_FAILURE() << row.proc << ": expected an error";
        } catch (const LinuxCPUSnapshotError& error) {
            EXPECT_EQ(error.kind(), row.kind) << row.proc;
            EXPECT_EQ(error.code(), row.code) << row.proc;
        }
    }
}

}  // namespace
}  // namespace pelorix::platform

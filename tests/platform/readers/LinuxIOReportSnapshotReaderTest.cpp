#include "platform/readers/LinuxIOReportSnapshotReader.h"

#include <gtest/gtest.h>

#include "Pelorix/readers/SharedIOReportReader.h"

namespace pelorix::platform {
namespace {

using namespace std::chrono_literals;

const std::string fixtures = PELORIX_FIXTURES;

IOReportSnapshot snapshotOf(const IOReportChannelSelection& selection, const std::string& sys, const Clock& clock) {
    return LinuxIOReportSnapshotReader(selection, fixtures + "/sys/" + sys, clock).snapshot();
}

TEST(LinuxIOReportSnapshotReaderTest, ProcessorClustersFromCpufreqAndCpuidle) {
    VirtualClock clock(ContinuousInstant{10s});
    auto snapshot = snapshotOf(cpuStatsSelection, "synthetic-cpufreq-biglittle", clock);
    EXPECT_EQ(snapshot.capturedAt, 10000);
    ASSERT_EQ(snapshot.channels.size(), 2u);

    const auto& efficiency = snapshot.channels[0];
    EXPECT_EQ(efficiency.group, "CPU Stats");
    EXPECT_EQ(efficiency.subgroup, "CPU Complex Performance States");
    EXPECT_EQ(efficiency.name, "ECPU");
    // idle: mean over cpu0..3 of (1000 + i * 1000000) microseconds
    EXPECT_EQ(efficiency.states, (std::vector<IOReportStateResidency>{
                                     {"IDLE", 1'501'000}, {"600 MHz", 10'000'000}, {"1200 MHz", 3'000'000}, {"1800 MHz", 2'000'000}}));
    EXPECT_EQ(efficiency.activeStateFrequenciesMHz, (std::vector<double>{600, 1200, 1800}));

    const auto& performance = snapshot.channels[1];
    EXPECT_EQ(performance.name, "PCPU");
    EXPECT_EQ(performance.states.front(), (IOReportStateResidency{"IDLE", 4'501'000}));
    EXPECT_EQ(performance.activeStateFrequenciesMHz, (std::vector<double>{800, 2400}));
    EXPECT_EQ(performance.energyJoules, std::nullopt);
}

TEST(LinuxIOReportSnapshotReaderTest, GraphicsResidencyFromTheDRMDriver) {
    VirtualClock clock(ContinuousInstant{8s});
    auto snapshot = snapshotOf(gpuStatsSelection, "synthetic-cpufreq-biglittle", clock);
    ASSERT_EQ(snapshot.channels.size(), 1u) << "connectors are not cards";
    const auto& card = snapshot.channels[0];
    EXPECT_EQ(card.name, "card0");
    EXPECT_EQ(card.group, "GPU Stats");
    EXPECT_EQ(card.states, (std::vector<IOReportStateResidency>{{"IDLE", 5'000'000}, {"ACTIVE", 3'000'000}}));
    EXPECT_EQ(card.activeStateFrequenciesMHz, (std::vector<double>{450}));
}

TEST(LinuxIOReportSnapshotReaderTest, EnergyPrefersCoreZonesOverPackages) {
    VirtualClock clock;
    auto zones = snapshotOf(energyModelSelection, "synthetic-cpufreq-biglittle", clock);
    ASSERT_EQ(zones.channels.size(), 2u);
    EXPECT_EQ(zones.channels[0].name, "CPU Energy");
    EXPECT_EQ(zones.channels[0].group, "Energy Model");
    EXPECT_DOUBLE_EQ(*zones.channels[0].energyJoules, 42.5);
    EXPECT_EQ(zones.channels[1].name, "GPU Energy");
    EXPECT_DOUBLE_EQ(*zones.channels[1].energyJoules, 1.5);

    auto package = snapshotOf(energyModelSelection, "synthetic-rapl-package-only", clock);
    ASSERT_EQ(package.channels.size(), 1u);
    EXPECT_DOUBLE_EQ(*package.channels[0].energyJoules, 7.0);
}

TEST(LinuxIOReportSnapshotReaderTest, NoSourceMeansUnsupported) {
    VirtualClock clock;
    struct Row {
        IOReportChannelSelection selection;
        IOReportReaderErrorKind kind;
    };
    const Row rows[] = {
        {cpuStatsSelection, IOReportReaderErrorKind::unsupportedArchitecture},
        {gpuStatsSelection, IOReportReaderErrorKind::unsupportedArchitecture},
        {energyModelSelection, IOReportReaderErrorKind::unsupportedArchitecture},
        {{"Other", "x"}, IOReportReaderErrorKind::invalidSelection},
    };
    for (const auto& row : rows) {
        try {
            snapshotOf(row.selection, "amd64-8core-vm", clock);  // this VM has none of them
            ADD_FAILURE() << row.selection.group;
        } catch (const IOReportReaderError& error) {
            EXPECT_EQ(error.kind(), row.kind) << row.selection.group;
        }
    }
}

TEST(SharedIOReportReadersTest, EachProcessWideReaderReadsItsOwnGroup) {
    // Whatever this machine offers: channels of the reader's own group, or the unsupported error.
    const std::pair<SharedIOReportReader*, std::string> readers[] = {{&SharedIOReportReader::cpuStats(), "CPU Stats"},
                                                                     {&SharedIOReportReader::gpuStats(), "GPU Stats"},
                                                                     {&SharedIOReportReader::energyModel(), "Energy Model"}};
    for (const auto& [shared, group] : readers) {
        try {
            for (const auto& channel : shared->snapshot().channels) EXPECT_EQ(channel.group, group);
        } catch (const IOReportReaderError& error) {
            EXPECT_EQ(error.kind(), IOReportReaderErrorKind::unsupportedArchitecture) << group;
        }
    }
}

}  // namespace
}  // namespace pelorix::platform

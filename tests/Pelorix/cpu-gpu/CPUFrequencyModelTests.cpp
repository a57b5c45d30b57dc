#include <gtest/gtest.h>

#include "Pelorix/cpu-gpu/CPUFrequency.h"

namespace pelorix {
namespace {

using Kind = CPUCoreClusterKind;
using Topology = CPUFrequencyChannelTopology::Kind;

IOReportChannelSnapshot channel(std::string name, std::vector<IOReportStateResidency> states,
                                std::optional<std::vector<double>> table = std::vector<double>{600, 1200}) {
    return {"CPU Stats", "CPU Complex Performance States", std::move(name), std::move(states), std::move(table),
            std::nullopt};
}

// IDLE, V0, V1 with the given residencies and the table 600, 1200.
IOReportChannelSnapshot cluster(std::string name, std::uint64_t idle, std::uint64_t v0, std::uint64_t v1) {
    return channel(std::move(name), {{"IDLE", idle}, {"V0", v0}, {"V1", v1}});
}

TEST(CPUFrequencyTopology, RolesByContainedNames) {
    auto topologyOf = [](std::vector<std::string> names) {
        IOReportSnapshot snapshot;
        for (auto& name : names) snapshot.channels.push_back(cluster(name, 0, 0, 0));
        return cpuFrequencyChannelTopology(snapshot);
    };
    EXPECT_EQ(topologyOf({"ECPU", "PCPU"}), Topology::efficiencyAndPerformance);
    EXPECT_EQ(topologyOf({"ECPU", "MCPU", "PCPU"}), Topology::efficiencyPerformanceAndSuper);
    EXPECT_EQ(topologyOf({"PCPU0", "PCPU1"}), std::nullopt);
    EXPECT_EQ(topologyOf({"ecpu0", "xPCPU1"}), Topology::efficiencyAndPerformance);

    IOReportSnapshot otherGroup{{cluster("ECPU", 0, 0, 0), cluster("PCPU", 0, 0, 0)}, std::nullopt};
    otherGroup.channels[0].group = "GPU Stats";
    EXPECT_EQ(cpuFrequencyChannelTopology(otherGroup), std::nullopt);

    EXPECT_EQ(cpuFrequencyClusterKind(Topology::efficiencyAndPerformance, "PCPU1"), Kind::performance);
    EXPECT_EQ(cpuFrequencyClusterKind(Topology::efficiencyPerformanceAndSuper, "PCPU1"), Kind::super);
    EXPECT_EQ(cpuFrequencyClusterKind(Topology::efficiencyPerformanceAndSuper, "MCPU"), Kind::performance);
    EXPECT_EQ(cpuFrequencyClusterKind(Topology::efficiencyAndPerformance, "GPU"), std::nullopt);
}

TEST(CPUFrequencyModel, ResidencyWeightedClocksAveragedPerKind) {
    CPUFrequencyModel model;
    IOReportSnapshot first{{cluster("ECPU", 0, 0, 0), cluster("PCPU0", 0, 0, 0), cluster("PCPU1", 0, 0, 0)},
                           std::nullopt};
    EXPECT_EQ(model.update(first), CPUFrequencyState::collecting());

    // PCPU0: 100/400 × 600 + 300/400 × 1200 = 1050; PCPU1: 100/300 × 600 + 200/300 × 1200 = 1000;
    // ECPU only idled, so it rests at its lowest clock, 600.
    IOReportSnapshot second{{cluster("ECPU", 50, 0, 0), cluster("PCPU0", 100, 100, 300), cluster("PCPU1", 0, 100, 200)},
                            std::nullopt};
    const auto state = model.update(second);
    ASSERT_EQ(state.kind, CPUFrequencyState::Kind::known);
    ASSERT_EQ(state.frequencies.size(), 2u);
    EXPECT_EQ(state.frequencies[0].clusterKind, Kind::efficiency);
    EXPECT_DOUBLE_EQ(state.frequencies[0].megahertz, 600);
    EXPECT_EQ(state.frequencies[1].clusterKind, Kind::performance);
    EXPECT_DOUBLE_EQ(state.frequencies[1].megahertz, 1025);
}

TEST(CPUFrequencyModel, KindsComeOutInEfficiencyPerformanceSuperOrder) {
    CPUFrequencyModel model;
    auto at = [](std::uint64_t r) {
        return IOReportSnapshot{{cluster("PCPU", 0, r, 0), cluster("MCPU", 0, r, 0), cluster("ECPU", 0, r, 0)},
                                std::nullopt};
    };
    model.update(at(0));
    const auto state = model.update(at(10));
    ASSERT_EQ(state.frequencies.size(), 3u);
    EXPECT_EQ(state.frequencies[0].clusterKind, Kind::efficiency);
    EXPECT_EQ(state.frequencies[1].clusterKind, Kind::performance);
    EXPECT_EQ(state.frequencies[2].clusterKind, Kind::super);
}

TEST(CPUFrequencyModel, MalformedOrStillSnapshotsAreUnavailableAndClearTheBaseline) {
    const IOReportSnapshot good{{cluster("ECPU", 0, 0, 0), cluster("PCPU", 0, 0, 0)}, std::nullopt};
    struct Case {
        const char* name;
        IOReportSnapshot second;
    };
    auto with = [&](auto change) {
        IOReportSnapshot s{{cluster("ECPU", 10, 10, 10), cluster("PCPU", 10, 10, 10)}, std::nullopt};
        change(s);
        return s;
    };
    const std::vector<Case> cases{
        {"same snapshot again", good},
        {"table one short", with([](auto& s) { s.channels[1].activeStateFrequenciesMHz = std::vector<double>{600}; })},
        {"zero clock", with([](auto& s) { s.channels[1].activeStateFrequenciesMHz = std::vector<double>{0, 1200}; })},
        {"no table", with([](auto& s) { s.channels[1].activeStateFrequenciesMHz.reset(); })},
        {"duplicate channel", with([](auto& s) { s.channels.push_back(s.channels[1]); })},
        {"empty active state name", with([](auto& s) { s.channels[1].states[1].name = ""; })},
        {"only performance channels", with([](auto& s) { s.channels[0].name = "PCPU9"; })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPUFrequencyModel model;
        model.update(good);
        EXPECT_EQ(model.update(c.second), CPUFrequencyState::unavailable());
        EXPECT_FALSE(model.hasBaseline());
    }

    CPUFrequencyModel model;
    model.update(with([](auto& s) { s.channels[0].states[1].residency = 50; }));
    EXPECT_EQ(model.update(with([](auto&) {})), CPUFrequencyState::unavailable()) << "residency went backwards";
    EXPECT_EQ(model.update(with([](auto&) {})), CPUFrequencyState::collecting());
}

TEST(CPUFrequencyModel, ALayoutChangeCollectsAgainAndTrimmedIdleNamesCountAsIdle) {
    CPUFrequencyModel model;
    model.update({{cluster("ECPU", 0, 0, 0), cluster("PCPU", 0, 0, 0)}, std::nullopt});
    IOReportSnapshot renamed{{cluster("ECPU", 10, 10, 10), channel("PCPU", {{" idle\n", 10}, {"V0", 10}, {"V2", 10}})},
                             std::nullopt};
    EXPECT_EQ(model.update(renamed), CPUFrequencyState::collecting());
    renamed.channels[1].states[2].residency = 20;
    renamed.channels[0].states[1].residency = 20;
    const auto state = model.update(renamed);
    ASSERT_EQ(state.kind, CPUFrequencyState::Kind::known);
    EXPECT_DOUBLE_EQ(state.frequencies[1].megahertz, 1200);
}

TEST(CPUClusterFrequency, ValidatedRejectsWhatCannotBeShown) {
    EXPECT_FALSE(CPUClusterFrequency::validated(CPUFrequencyState::collecting()));
    EXPECT_FALSE(CPUClusterFrequency::validated(CPUFrequencyState::known({})));
    EXPECT_FALSE(CPUClusterFrequency::validated(
        CPUFrequencyState::known({{Kind::efficiency, 1000}, {Kind::efficiency, 2000}})));
    EXPECT_FALSE(CPUClusterFrequency::validated(CPUFrequencyState::known({{Kind::efficiency, -1}})));
    EXPECT_TRUE(CPUClusterFrequency::validated(CPUFrequencyState::known({{Kind::efficiency, 2064}})));
}

}  // namespace
}  // namespace pelorix

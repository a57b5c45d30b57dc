/*
 * Checks the way from raw interface counters to rates, first in the model alone and then through
 * the sampler. The model keeps the last counters and their time as a baseline; each update filters
 * and orders the interfaces, divides counter growth by elapsed seconds and stores the new
 * baseline. A first update therefore gives no rates, which is why the tests call update or sample
 * at least twice before reading a measurement. The sampler adds the clock, the reader and the
 * process ranking, and turns reader failures into states.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "Pelorix/network/NetworkThroughputSampler.h"
#include "NetworkTestSupport.h"

namespace pelorix {
namespace {

using testing::knownState;
using testing::measured;
using testing::physicalInterface;
using Kind = NetworkThroughputState::Kind;

// For tests in which the process ranking plays no part.
const TopProcessesState none = TopProcessesState::unavailable();

TEST(NetworkSpeedModel, FirstSampleCollectsThenRatesFollowFromCounterGrowth) {
    NetworkSpeedModel model;
    // Nothing to compare with yet: these counters only become the baseline for second 11.
    EXPECT_EQ(model.update({physicalInterface(2, "eth0", 5'000, 1'000)}, none, 10).kind(), Kind::collecting);
    // The received counter went backwards: download counts nothing this second, upload still does.
    const auto state = model.update({physicalInterface(2, "eth0", 100, 2'000)}, none, 11);
    ASSERT_TRUE(state.measurement());
    EXPECT_EQ(state.measurement()->downloadBytesPerSecond, 0);
    // 2,000 - 1,000 bytes over one second.
    EXPECT_EQ(state.measurement()->uploadBytesPerSecond, 1'000);
    // The next second measures from the lower value.
    const auto next = model.update({physicalInterface(2, "eth0", 600, 2'000)}, none, 13);
    // (600 - 100) bytes over 13 - 11 = 2 seconds is 250. Against the old 5,000 there would be no
    // growth at all.
    EXPECT_EQ(next.measurement()->downloadBytesPerSecond, 250);
}

TEST(NetworkSpeedModel, ElapsedTimeThatIsNotPositiveResetsTheBaseline) {
    // No time passed, time ran backwards, and no number. NaN needs its own case because a test
    // such as elapsed <= 0 is false for it.
    for (double second : {10.0, 9.0, std::nan("")}) {
        NetworkSpeedModel model;
        model.update({physicalInterface(2, "eth0", 0, 0)}, none, 10);
        EXPECT_EQ(model.update({physicalInterface(2, "eth0", 10, 10)}, none, second).kind(), Kind::unavailable);
        // The baseline was dropped together with the bad interval, so this reading only sets a new
        // one, and rates return at second 13.
        EXPECT_EQ(model.update({physicalInterface(2, "eth0", 20, 20)}, none, 12).kind(), Kind::collecting);
        EXPECT_EQ(model.update({physicalInterface(2, "eth0", 30, 30)}, none, 13).kind(), Kind::known);
    }
}

TEST(NetworkSpeedModel, OnlyActiveStandalonePhysicalInterfacesCount) {
    // Each of the next four interfaces fails exactly one condition: active, hardware layer,
    // standalone, known functional type.
    auto inactive = physicalInterface(3, "eth1", 0, 0);
    inactive.isActive = false;
    auto bridge = physicalInterface(4, "br0", 0, 0);
    bridge.layer = NetworkInterfaceLayer::virtual_;
    auto layered = physicalInterface(5, "vlan0", 0, 0);
    layered.relationship = NetworkInterfaceRelationship::layered;
    auto unknown = physicalInterface(6, "ifb0", 0, 0, NetworkInterfaceFunctionalType::unknown);
    NetworkSpeedModel model;
    model.update({physicalInterface(2, "eth0", 0, 0), inactive, bridge, layered, unknown}, none, 1);
    // All four grow by a million bytes after being seen once, so a single one slipping through
    // would swamp the 100 bytes of eth0.
    for (auto* snapshot : {&inactive, &bridge, &layered, &unknown}) {
        snapshot->receivedBytes = 1'000'000;
        snapshot->sentBytes = 1'000'000;
    }
    const auto state = model.update({physicalInterface(2, "eth0", 100, 0), inactive, bridge, layered, unknown}, none, 2);
    EXPECT_EQ(state.measurement()->downloadBytesPerSecond, 100);
    EXPECT_EQ(state.measurement()->uploadBytesPerSecond, 0);
    EXPECT_EQ(state.measurement()->measuredInterfaces, (std::vector{measured(2, "eth0")}));
}

TEST(NetworkSpeedModel, NewInterfaceIsListedAtOnceAndCountedFromTheNextInterval) {
    NetworkSpeedModel model;
    model.update({physicalInterface(7, "eth0", 0, 0)}, none, 1);
    // The 5,000 bytes on wlan0 were counted before it was first seen. They set its baseline and
    // are not traffic of this second, so only the 10 bytes of eth0 count.
    const auto joined = model.update(
        {physicalInterface(7, "eth0", 10, 0), physicalInterface(4, "wlan0", 5'000, 0, NetworkInterfaceFunctionalType::wifiInfrastructure)},
        none, 2);
    EXPECT_EQ(joined.measurement()->downloadBytesPerSecond, 10);
    // Ascending by index: 4 before 7.
    EXPECT_EQ(joined.measurement()->measuredInterfaces,
              (std::vector{measured(4, "wlan0", NetworkInterfaceFunctionalType::wifiInfrastructure), measured(7, "eth0")}));
    const auto counted = model.update(
        {physicalInterface(7, "eth0", 10, 0), physicalInterface(4, "wlan0", 5'500, 0, NetworkInterfaceFunctionalType::wifiInfrastructure)},
        none, 3);
    // 5,500 - 5,000 on wlan0, and no growth on eth0.
    EXPECT_EQ(counted.measurement()->downloadBytesPerSecond, 500);
}

TEST(NetworkSpeedModel, SameIndexAndNameAreOrderedByHardwareIdentityAbsentFirst) {
    NetworkSpeedModel model;
    // The hardware identity is part of an interface's identity, so these are three interfaces, not
    // repeats. They are given out of order to show the sorting.
    const std::vector interfaces{physicalInterface(3, "eth0", 0, 0, NetworkInterfaceFunctionalType::wired, "bb"),
                                 physicalInterface(3, "eth0", 0, 0, NetworkInterfaceFunctionalType::wired, std::nullopt),
                                 physicalInterface(3, "eth0", 0, 0, NetworkInterfaceFunctionalType::wired, "aa")};
    model.update(interfaces, none, 1);
    const auto state = model.update(interfaces, none, 2);
    const auto list = state.measurement()->measuredInterfaces;
    ASSERT_EQ(list.size(), 3u);
    EXPECT_FALSE(list[0].id.hardwareIdentity);
    EXPECT_EQ(*list[1].id.hardwareIdentity, "aa");
    EXPECT_EQ(*list[2].id.hardwareIdentity, "bb");
}

TEST(NetworkSpeedModel, RepeatedIdentityInOneReadKeepsTheFirstEntry) {
    NetworkSpeedModel model;
    model.update({physicalInterface(2, "eth0", 1'000, 0), physicalInterface(2, "eth0", 9'000, 0)}, none, 1);
    const auto state =
        model.update({physicalInterface(2, "eth0", 1'500, 0), physicalInterface(2, "eth0", 50'000, 0)}, none, 2);
    // First entries are compared with first entries: 1,500 - 1,000 = 500. The second ones would
    // have given 41,000.
    EXPECT_EQ(state.measurement()->downloadBytesPerSecond, 500);
    EXPECT_EQ(state.measurement()->measuredInterfaces.size(), 1u);
}

TEST(NetworkSpeedModel, SumsSaturateInsteadOfWrapping) {
    constexpr auto maximum = std::numeric_limits<std::uint64_t>::max();
    NetworkSpeedModel model;
    model.update({physicalInterface(1, "eth0", 0, 0), physicalInterface(2, "eth1", 0, 0)}, none, 1);
    // Both counters grow by the full 64-bit range within one second, so their sum does not fit and
    // stays at the maximum.
    const auto state =
        model.update({physicalInterface(1, "eth0", maximum, 0), physicalInterface(2, "eth1", maximum, 0)}, none, 2);
    EXPECT_EQ(state.measurement()->downloadBytesPerSecond, static_cast<double>(maximum));
}

TEST(NetworkSpeedModel, NoQualifyingInterfaceIsKnownZeroWithoutInterfaces) {
    NetworkSpeedModel model;
    model.update({}, none, 1);
    // An empty read is still a reading: the first sets a baseline and the second gives zero rates.
    // Being disconnected is thus a measurement, not a failure.
    const auto state = model.update({}, none, 2);
    ASSERT_TRUE(state.measurement());
    EXPECT_TRUE(state.measurement()->isDisconnected());
}

TEST(NetworkThroughputState, ValidationTurnsInvalidRatesUnavailable) {
    // Each invalid rate is tried as upload and as download, since one bad side is enough.
    for (double rate : {-1.0, std::numeric_limits<double>::infinity(), std::nan("")}) {
        EXPECT_EQ(knownState(rate, 0, {}).validated().kind(), Kind::unavailable);
        EXPECT_EQ(knownState(0, rate, {}).validated().kind(), Kind::unavailable);
    }
    // Negative zero is not less than zero, so it passes and the state comes back unchanged.
    EXPECT_EQ(knownState(0, -0.0, {}).validated(), knownState(0, -0.0, {}));
    EXPECT_EQ(NetworkThroughputState::collecting().validated().kind(), Kind::collecting);
}

// A reader whose next results are set between samples. An interface failure is thrown while a
// bandwidth failure is returned as a value, so the sampler has to handle both forms.
class FakeNetworkReader final : public NetworkSnapshotReading {
public:
    std::vector<NetworkInterfaceSnapshot> readInterfaces() const override {
        if (failInterfaces) throw std::runtime_error("no links");
        return interfaces;
    }
    NetworkProcessBandwidthReadResult readProcessBandwidth() override { return bandwidth; }
    void beginProcessBandwidthDemand() override { ++begun; }
    void endProcessBandwidthDemand() override { ++ended; }

    std::vector<NetworkInterfaceSnapshot> interfaces;
    bool failInterfaces = false;
    NetworkProcessBandwidthReadResult bandwidth = NetworkProcessBandwidthReadError::unavailable;
    // Counts of begin and end calls, to see who asks for bandwidth readings.
    int begun = 0;
    int ended = 0;
};

TEST(NetworkThroughputSampler, CarriesTopProcessesAndTurnsReaderFailuresIntoStates) {
    auto reader = std::make_shared<FakeNetworkReader>();
    platform::VirtualClock clock;
    NetworkThroughputSampler sampler;
    sampler.snapshotReader = reader;
    sampler.clock = &clock;
    // Traffic of this process is left out of the ranking, even when it is the highest.
    sampler.topProcessesModel.excludedProcessIdentifier = 99;
    reader->interfaces = {physicalInterface(2, "eth0", 0, 0)};
    EXPECT_EQ(sampler.sample().kind(), Kind::collecting);

    // The clock moves only by hand. Without a step before each sample the elapsed time would be 0
    // and the result unavailable.
    clock.advance(std::chrono::seconds(1));
    reader->bandwidth = NetworkProcessBandwidthReadError::collecting;
    // A bandwidth error affects only the process list; the interface rates are still known.
    EXPECT_EQ(sampler.sample().measurement()->topProcesses, TopProcessesState::collecting());

    clock.advance(std::chrono::seconds(1));
    reader->bandwidth = NetworkProcessBandwidthSnapshot{{{12, "curl", 0, 4'000}, {99, "pelorix", 0, 9'000}}};
    const auto ranked = sampler.sample().measurement()->topProcesses;
    ASSERT_TRUE(ranked.knownProcesses());
    // Process 99 has the larger count, 9,000 against 4,000, but is excluded, so curl is alone.
    ASSERT_EQ(ranked.knownProcesses()->size(), 1u);
    EXPECT_EQ(ranked.knownProcesses()->front().name, "curl");

    // A failed interface read is unavailable though the bandwidth read worked, and starts over.
    clock.advance(std::chrono::seconds(1));
    reader->failInterfaces = true;
    // The exception must end inside sample and come back as a state.
    EXPECT_EQ(sampler.sample().kind(), Kind::unavailable);
    reader->failInterfaces = false;
    clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(sampler.sample().kind(), Kind::collecting);
}

TEST(NetworkThroughputSampler, EndingARunLeavesThePopoversBandwidthDemandAlone) {
    auto reader = std::make_shared<FakeNetworkReader>();
    NetworkThroughputSampler sampler;
    sampler.snapshotReader = reader;
    // One complete run in its required order. Ending demand here would take readings away from a
    // popover that is still open.
    sampler.prepare();
    sampler.sample();
    sampler.finish();
    EXPECT_EQ(reader->begun, 0);
    EXPECT_EQ(reader->ended, 0);
}

}  // namespace
}  // namespace pelorix

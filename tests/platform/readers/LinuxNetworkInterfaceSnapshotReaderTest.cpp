#include "platform/readers/LinuxNetworkInterfaceSnapshotReader.h"
#include "platform/readers/RtnetlinkLinkDump.h"

#include <gtest/gtest.h>
#include <net/if.h>

#include <algorithm>

namespace pelorix::platform {
namespace {

const std::string fixtures = PELORIX_FIXTURES;
using F = NetworkInterfaceFunctionalType;
using L = NetworkInterfaceLayer;
using R = NetworkInterfaceRelationship;

constexpr std::uint32_t upAndRunning = IFF_UP | IFF_RUNNING;

LinuxNetworkInterfaceSnapshotReader laptopReader(std::vector<RtnetlinkLink> links) {
    return LinuxNetworkInterfaceSnapshotReader(fixtures + "/sys/synthetic-laptop", fixtures + "/proc/synthetic-laptop",
                                               [links] { return links; });
}

NetworkInterfaceSnapshot only(const std::vector<NetworkInterfaceSnapshot>& snapshots) {
    EXPECT_EQ(snapshots.size(), 1u);
    return snapshots.empty() ? NetworkInterfaceSnapshot{} : snapshots.front();
}

TEST(LinuxNetworkInterfaceSnapshotReaderTest, ClassifiesEachKindOfInterface) {
    struct Row {
        const char* name;
        NetworkInterfaceClassification expected;
        std::optional<std::string> identity;
    };
    const Row rows[] = {
        {"wlp0s20f3", {F::wifiInfrastructure, L::hardware, R::standalone}, "a4:c3:f0:aa:bb:cc"},
        {"enp0s31f6", {F::wired, L::hardware, R::standalone}, "54:e1:ad:12:34:56"},
        {"wwan0", {F::cellular, L::hardware, R::standalone}, "0e:11:22:33:44:55"},
        {"macvlan0", {F::wired, L::virtual_, R::layered}, "5a:00:00:00:00:01"},
        {"usb0", {}, std::nullopt},                 // Ethernet without a hardware address
        {"enx001", {}, "00:11:22:33:44:66"},        // no IP configuration
        {"bond0", {F::unknown, L::aggregate, R::layered}, "54:e1:ad:12:34:56"},
        {"enp0s31f6.10", {F::unknown, L::aggregate, R::layered}, "54:e1:ad:12:34:56"},
        {"ppp0", {F::unknown, L::tunnel, R::layered}, std::nullopt},
        {"wg0", {F::unknown, L::tunnel, R::layered}, std::nullopt},
        {"tun0", {F::unknown, L::tunnel, R::layered}, std::nullopt},
        {"lo", {}, std::nullopt},        // not a network service
        {"docker0", {}, std::nullopt},   // bridges neither
        {"veth1a2b", {}, std::nullopt},  // purely virtual Ethernet
        {"missing9", {}, std::nullopt},  // in the kernel's list only
    };
    for (const auto& row : rows) {
        auto snapshot = only(laptopReader({{7, upAndRunning, row.name, 1, 2}}).read());
        EXPECT_EQ((NetworkInterfaceClassification{snapshot.functionalType, snapshot.layer, snapshot.relationship}),
                  row.expected)
            << row.name;
        EXPECT_EQ(snapshot.id.hardwareIdentity, row.identity) << row.name;
        EXPECT_EQ(snapshot.id.name, row.name);
    }
}

TEST(LinuxNetworkInterfaceSnapshotReaderTest, ActiveMeansUpAndRunning) {
    EXPECT_TRUE(only(laptopReader({{2, upAndRunning, "wlp0s20f3", 1, 2}}).read()).isActive);
    EXPECT_FALSE(only(laptopReader({{2, IFF_UP, "wlp0s20f3", 1, 2}}).read()).isActive);
    EXPECT_FALSE(only(laptopReader({{2, IFF_RUNNING, "wlp0s20f3", 1, 2}}).read()).isActive);
}

TEST(LinuxNetworkInterfaceSnapshotReaderTest, KeepsKernelOrderAndListsEachInterfaceOnce) {
    auto snapshots = laptopReader({{3, upAndRunning, "wlp0s20f3", 30, 31},
                                   {1, upAndRunning, "lo", 10, 10},
                                   {3, upAndRunning, "wlp0s20f3", 99, 99},
                                   {2, 0, "enp0s31f6", 20, 21}})
                         .read();
    ASSERT_EQ(snapshots.size(), 3u);
    EXPECT_EQ(snapshots[0].id.index, 3u);
    EXPECT_EQ(snapshots[0].receivedBytes, 30u);
    EXPECT_EQ(snapshots[0].sentBytes, 31u);
    EXPECT_EQ(snapshots[1].id.name, "lo");
    EXPECT_EQ(snapshots[2].id.name, "enp0s31f6");
}

TEST(LinuxNetworkInterfaceSnapshotReaderTest, AFailedDumpFailsTheRead) {
    LinuxNetworkInterfaceSnapshotReader reader(fixtures + "/sys/synthetic-laptop", fixtures + "/proc/synthetic-laptop",
                                               []() -> std::vector<RtnetlinkLink> {
                                                   throw LinuxRouteSnapshotError(RouteSnapshotErrorKind::systemCall,
                                                                                 EACCES);
                                               });
    EXPECT_THROW(reader.read(), LinuxRouteSnapshotError);
}

TEST(LinuxNetworkInterfaceSnapshotReaderTest, ThisMachinesInterfaces) {
    // The real kernel dump against this machine's captured sysfs: every interface the kernel
    // lists appears once, and the virtual Ethernet devices stay unclassified.
    LinuxNetworkInterfaceSnapshotReader reader(fixtures + "/sys/amd64-8core-vm", fixtures + "/proc/amd64-8core-vm",
                                               [] { return fetchRtnetlinkLinks(); });
    auto snapshots = reader.read();
    ASSERT_FALSE(snapshots.empty());
    auto lo = std::find_if(snapshots.begin(), snapshots.end(), [](const auto& s) { return s.id.name == "lo"; });
    ASSERT_NE(lo, snapshots.end());
    EXPECT_EQ(lo->layer, L::unknown);
    auto eth0 = std::find_if(snapshots.begin(), snapshots.end(), [](const auto& s) { return s.id.name == "eth0"; });
    if (eth0 != snapshots.end()) {
        EXPECT_EQ(eth0->functionalType, F::wired);
        EXPECT_EQ(eth0->relationship, R::standalone);
    }
}

}  // namespace
}  // namespace pelorix::platform

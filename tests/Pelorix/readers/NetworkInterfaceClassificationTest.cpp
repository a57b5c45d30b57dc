#include "Pelorix/readers/NetworkInterfaceClassification.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace pelorix {
namespace {

using F = NetworkInterfaceFunctionalType;
using L = NetworkInterfaceLayer;
using R = NetworkInterfaceRelationship;
using T = SystemInterfaceType;

struct Row {
    const char* label;
    SystemInterfaceFacts facts;
    NetworkInterfaceClassification expected;
};

TEST(NetworkInterfaceClassificationTest, FollowsTheTypeTableAndTheHardwareRules) {
    const std::optional<std::string> mac = "02:fc:00:00:00:01";
    const Row rows[] = {
        {"wifi with address and IP", {T::ieee80211, false, mac, true}, {F::wifiInfrastructure, L::hardware, R::standalone}},
        {"ethernet with address and IP", {T::ethernet, false, mac, true}, {F::wired, L::hardware, R::standalone}},
        {"cellular", {T::wwan, false, mac, true}, {F::cellular, L::hardware, R::standalone}},
        {"ethernet layered over another", {T::ethernet, true, std::nullopt, false}, {F::wired, L::virtual_, R::layered}},
        {"ethernet without address", {T::ethernet, false, std::nullopt, true}, {}},
        {"ethernet without IP", {T::ethernet, false, mac, false}, {}},
        {"bond", {T::bond, false, mac, true}, {F::unknown, L::aggregate, R::layered}},
        {"vlan, layered or not", {T::vlan, true, mac, true}, {F::unknown, L::aggregate, R::layered}},
        {"ppp and other tunnels", {T::tunnel, false, std::nullopt, true}, {F::unknown, L::tunnel, R::layered}},
        {"anything else", {T::other, false, mac, true}, {}},
    };
    for (const auto& row : rows) EXPECT_EQ(classifyInterface(row.facts), row.expected) << row.label;
}

TEST(NetworkInterfaceIDTest, HardwareIdentityTellsInterfacesApart) {
    NetworkInterfaceID a{4, "eth0", "02:fc:00:00:00:01"};
    NetworkInterfaceID b{4, "eth0", "02:fc:00:00:00:02"};
    NetworkInterfaceID c{4, "eth0", std::nullopt};
    EXPECT_NE(a, b);
    EXPECT_NE(a, c);
    std::unordered_set<NetworkInterfaceID> ids{a, b, c, a};
    EXPECT_EQ(ids.size(), 3u);
}

}  // namespace
}  // namespace pelorix

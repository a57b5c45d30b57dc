/*
 * Checks how the view model folds throughput, interface addresses and public status into one
 * feature state that subscribers receive. A published measurement drives the history and the list
 * of interface details. Addresses arrive separately through setInterfaceDetails, together with the
 * interface list they were read for, and count only if that list matches the latest published one.
 * So each test publishes a measurement first and hands over addresses afterwards.
 */
#include <gtest/gtest.h>

#include "Pelorix/network/NetworkSpeedViewModel.h"
#include "NetworkTestSupport.h"

namespace pelorix {
namespace {

using testing::knownState;
using testing::measured;

const LocalIPAddress home{LocalIPAddressFamily::ipv4, "192.168.1.20"};

TEST(NetworkSpeedViewModel, StartsCollectingWithEverythingOff) {
    NetworkSpeedViewModel model;
    EXPECT_EQ(model.featureState(), NetworkSpeedFeatureState{});
    EXPECT_EQ(model.featureState().throughputState, NetworkThroughputState::collecting());
    EXPECT_EQ(model.featureState().wifiDetailsState.kind, WiFiDetailsState::Kind::disabled);
    EXPECT_EQ(model.menuBarPresentation(), NetworkMenuBarPresentation::text);
}

TEST(NetworkSpeedViewModel, InvalidRatesAreStoredUnavailableAndClearEverythingMeasured) {
    NetworkSpeedViewModel model;
    model.publish(knownState(1, 1, {measured(2, "eth0")}));
    model.setInterfaceDetails({{measured(2, "eth0"), {home}}}, {measured(2, "eth0")});
    // One invalid rate spoils the whole state: upload is -5, so the valid download of 1 is not
    // kept either.
    model.publish(knownState(-5, 1, {measured(2, "eth0")}));
    EXPECT_EQ(model.featureState().throughputState, NetworkThroughputState::unavailable());
    EXPECT_TRUE(model.featureState().history.retainedSamples.empty());
    EXPECT_TRUE(model.featureState().interfaceDetails.empty());
}

TEST(NetworkSpeedViewModel, AddressesSurviveWhileTheSameInterfaceIsMeasured) {
    NetworkSpeedViewModel model;
    model.publish(knownState(1, 1, {measured(2, "eth0")}));
    model.setInterfaceDetails({{measured(2, "eth0"), {home}}}, {measured(2, "eth0")});
    model.publish(knownState(2, 2, {measured(2, "eth0")}));
    // The rates changed from 1 to 2, but index, name, hardware and type did not, so the address
    // carries over without a new read.
    EXPECT_EQ(model.featureState().interfaceDetails.front().localAddresses, std::vector{home});
    // Another functional type is another interface until the next read.
    model.publish(knownState(2, 2, {measured(2, "eth0", NetworkInterfaceFunctionalType::cellular)}));
    EXPECT_TRUE(model.featureState().interfaceDetails.front().localAddresses.empty());
}

TEST(NetworkSpeedViewModel, StaleReadsAreIgnoredAndTheFirstDuplicateWins) {
    NetworkSpeedViewModel model;
    const auto a = measured(2, "eth0");
    const auto b = measured(3, "wlan0", NetworkInterfaceFunctionalType::wifiInfrastructure);
    model.publish(knownState(1, 1, {b, a}));
    // The read covers the same two interfaces but lists them as a, b while b, a was published. The
    // lists are compared in order, so neither address is taken.
    model.setInterfaceDetails({{a, {home}}, {b, {home}}}, {a, b});
    EXPECT_TRUE(model.featureState().interfaceDetails.front().localAddresses.empty());
    model.publish(knownState(1, 1, {a}));
    // Only a is measured now. The read still names b as well, so even the address for a is
    // dropped.
    model.setInterfaceDetails({{a, {home}}, {b, {home}}}, {a, b});
    EXPECT_TRUE(model.featureState().interfaceDetails.front().localAddresses.empty());

    const LocalIPAddress second{LocalIPAddressFamily::ipv4, "10.0.0.2"};
    model.setInterfaceDetails({{a, {home}}, {a, {second}}}, {a});
    EXPECT_EQ(model.featureState().interfaceDetails.front().localAddresses, std::vector{home});
}

TEST(NetworkSpeedViewModel, ChangingTheWindowKeepsEverythingElseAndRepublishes) {
    NetworkSpeedViewModel model;
    model.publish(knownState(1, 1, {measured(2, "eth0")}));
    model.setPublicNetworkStatusState(PublicNetworkStatusState::known("203.0.113.9"));
    const auto before = model.featureState();
    int publications = 0;
    auto subscription = model.subscribeFeatureState([&](const NetworkSpeedFeatureState&) { ++publications; });
    model.setHistoryWindow(NetworkThroughputHistoryWindow::fifteenMinutes);
    model.setHistoryWindow(NetworkThroughputHistoryWindow::fifteenMinutes);
    // Three calls: the current state on subscribing, then one for each assignment, although the
    // second repeats the value.
    EXPECT_EQ(publications, 3);
    // Comparing whole states shows that the samples, details and public status survive the change.
    auto expected = before;
    expected.history.window = NetworkThroughputHistoryWindow::fifteenMinutes;
    EXPECT_EQ(model.featureState(), expected);
}

}  // namespace
}  // namespace pelorix

/*
 * Drives NetworkIndicatorCoordinator through fakes for its readers and services, with a manual
 * main queue and real worker threads. A published sample reaches the view model at once, while an
 * address read goes over the queue to a worker and back, so its result shows only after
 * finishReads(). One fixture gives the coordinator an address change watch and the other does not,
 * which decides whether a repeated sample reads again. The remaining tests cover what visibility,
 * the popover and the preferences start, stop and release.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <utility>

#include "Pelorix/network/NetworkIndicatorCoordinator.h"
#include "Pelorix/network/NetworkThroughputSampler.h"
#include "NetworkTestSupport.h"
#include "platform/ManualMainQueue.h"
#include "platform/WorkerThreads.h"
#include "platform/readers/LinuxLocalAddressChangeWatch.h"

namespace pelorix {
namespace {

using testing::knownState;
using testing::measured;

// Gives every interface `address`; set `failures` to make the next reads throw. Changed only
// while no read runs.
class CountingDetailsReader final : public NetworkInterfaceDetailsReading {
public:
    // Counts the read before it may throw, so failed reads show up in `reads` too. Each failure
    // uses up one of `failures`, after which reads succeed again.
    std::vector<MeasuredInterfaceDetails> readDetails(const std::vector<MeasuredInterface>& interfaces) const override {
        ++reads;
        if (failures > 0) {
            --failures;
            throw std::runtime_error("address list unreadable");
        }
        std::vector<MeasuredInterfaceDetails> result;
        for (const auto& interface : interfaces) result.push_back({interface, {{LocalIPAddressFamily::ipv4, address}}});
        return result;
    }
    // Atomic because a worker increments it while the test's thread may look at it. `failures` and
    // `address` are plain members and rely on being changed between reads only.
    mutable std::atomic<int> reads{0};
    mutable int failures = 0;
    std::string address = "10.0.0.7";
};

// Reports a change once per `change()`, the way the kernel's notifications are drained.
class FakeAddressChanges final : public platform::LocalAddressChangeWatching {
public:
    // Taking the answer clears it, so several changes before one question are reported once.
    // `questions` counts every look, also those that find nothing.
    bool takeChanges() override {
        ++questions;
        return std::exchange(pending, false);
    }
    void change() { pending = true; }
    bool pending = false;
    int questions = 0;
};

class FakeLookup final : public PublicNetworkStatusLookingUp {
public:
    // Keeps the callback so that a test can play the lookup's answers by calling `update` itself.
    void start(Update callback) override {
        ++starts;
        update = std::move(callback);
    }
    void stop() override {
        ++stops;
        // Clears the stored callback; a test that wants an answer to arrive after the stop has to
        // copy it beforehand.
        update = nullptr;
    }
    Update update;
    int starts = 0;
    int stops = 0;
};

class FakeWiFiProvider final : public WiFiDetailsProviding {
public:
    // Reports before start() returns, so the coordinator gets its first state from inside its own
    // call. Set `reported` before the start that should deliver it.
    void start(Update callback) override {
        ++starts;
        update = std::move(callback);
        update(reported);
    }
    void stop() override { update = nullptr; }
    void requestAccess() override { ++accessRequests; }
    Update update;
    WiFiDetailsState reported = WiFiDetailsState::of(WiFiDetailsState::Kind::noHardware);
    int starts = 0;
    int accessRequests = 0;
};

// Counts consumers the way the shared bandwidth reader does: never below zero.
class CountingBandwidthReader final : public NetworkSnapshotReading {
public:
    std::vector<NetworkInterfaceSnapshot> readInterfaces() const override { return {}; }
    NetworkProcessBandwidthReadResult readProcessBandwidth() override {
        // Without a consumer the answer is an error, which lets a test tell from the result
        // whether a demand is still held.
        if (consumers == 0) return NetworkProcessBandwidthReadError::unavailable;
        return NetworkProcessBandwidthSnapshot{};
    }
    void beginProcessBandwidthDemand() override { ++consumers; }
    void endProcessBandwidthDemand() override {
        if (consumers > 0) --consumers;
    }
    int consumers = 0;
};

// The flag decides whether the coordinator gets `changes` or a null watch; everything else is the
// same for both kinds of test.
template <bool watchesAddressChanges>
struct CoordinatorFixtureOf : ::testing::Test {
    platform::ManualMainQueue queue;
    platform::WorkerThreads workers;
    std::shared_ptr<AppPreferences> preferences = testing::makeNetworkTestPreferences();
    std::shared_ptr<CountingDetailsReader> reader = std::make_shared<CountingDetailsReader>();
    std::shared_ptr<FakeLookup> lookup = std::make_shared<FakeLookup>();
    std::shared_ptr<FakeWiFiProvider> wifi = std::make_shared<FakeWiFiProvider>();
    std::shared_ptr<CountingBandwidthReader> bandwidth = std::make_shared<CountingBandwidthReader>();
    std::shared_ptr<FakeAddressChanges> changes = std::make_shared<FakeAddressChanges>();
    int settingsOpened = 0;
    // Declared last, so the fakes, the queue and the workers exist before the coordinator is built
    // from them and outlive it when the fixture is destroyed.
    NetworkIndicatorCoordinator coordinator{*preferences,
                                            {reader, lookup, wifi, bandwidth, [this] { ++settingsOpened; }, &queue,
                                             &workers, watchesAddressChanges ? changes : nullptr}};

    // Reads start on the queue, run on a worker and come back through the queue.
    void finishReads() {
        // One pass starts a read and lets the worker finish, and the next delivers its result,
        // which may in turn start a queued read. The queue is checked only once the workers are
        // idle; checked earlier, it could look empty while a worker was about to post.
        do {
            queue.runUntilIdle();
            workers.waitUntilIdle();
        } while (queue.pendingCount() > 0);
    }
    const NetworkSpeedFeatureState& feature() { return coordinator.viewModel().featureState(); }
    // An interface that is not listed and one without addresses both give an empty list. Where the
    // difference matters, check the size of interfaceDetails first.
    std::vector<LocalIPAddress> shownAddresses(std::size_t interface = 0) {
        const auto& details = feature().interfaceDetails;
        return interface < details.size() ? details[interface].localAddresses : std::vector<LocalIPAddress>{};
    }
};

// Without a change watch the addresses are read after every sample.
using CoordinatorFixture = CoordinatorFixtureOf<false>;

// With one, a sample costs one look at the watch, and the addresses are read only when it
// reported a change, the measured interfaces changed or nothing was read yet.
struct WatchedCoordinatorFixture : CoordinatorFixtureOf<true> {
    // Two separate signals are counted: the coordinator's own change callback and each publication
    // of the feature state. Tests compare `publications` only with an earlier count, never with a
    // fixed number.
    WatchedCoordinatorFixture() {
        coordinator.setDidChange([this] { ++notifications; });
        published = coordinator.viewModel().subscribeFeatureState([this](const auto&) { ++publications; });
    }
    int notifications = 0;
    int publications = 0;
    platform::Subscription published;
};

// Equals the address CountingDetailsReader starts with; change both together.
const LocalIPAddress readAddress{LocalIPAddressFamily::ipv4, "10.0.0.7"};
const LocalIPAddress changedAddress{LocalIPAddressFamily::ipv4, "10.0.0.8"};

TEST_F(WatchedCoordinatorFixture, NothingChangedMeansNoReadNoPostAndNoNotification) {
    const auto eth = measured(2, "eth0");
    coordinator.publish(knownState(1, 1, {eth}));
    finishReads();
    ASSERT_EQ(reader->reads, 1);  // nothing was read yet
    EXPECT_EQ(shownAddresses(), std::vector{readAddress});
    EXPECT_EQ(notifications, 1);

    for (int sample = 0; sample < 3; ++sample) {
        const int publicationsBefore = publications;
        coordinator.publish(knownState(2, 2, {eth}));
        // Checked before the queue runs, so a read that was merely scheduled would be caught here
        // as well.
        EXPECT_EQ(queue.pendingCount(), 0u) << "nothing goes to a worker or comes back";
        EXPECT_EQ(publications, publicationsBefore + 1) << "the sample itself only";
    }
    finishReads();
    EXPECT_EQ(reader->reads, 1);
    EXPECT_EQ(notifications, 1);
    // One look for each of the four samples, including the first, which reads whatever the watch
    // says.
    EXPECT_EQ(changes->questions, 4);
    EXPECT_EQ(shownAddresses(), std::vector{readAddress});
}

TEST_F(WatchedCoordinatorFixture, EachChangeIsReadOnceAndShown) {
    const auto eth = measured(2, "eth0");
    const auto wlan = measured(3, "wlan0", NetworkInterfaceFunctionalType::wifiInfrastructure);
    struct Case {
        const char* what;
        std::function<void(WatchedCoordinatorFixture&)> change;
        std::vector<MeasuredInterface> measuredAfter;
    };
    // The rows build on each other: each one's interfaces are compared with those the row before
    // left behind. The renamed interface keeps its index 2 and still counts as changed, while the
    // last row keeps the list as it is and depends on the watch alone.
    const std::vector<Case> cases{
        {"an address changes", [](auto& f) { f.changes->change(); }, {eth}},
        {"an interface is added", [](auto&) {}, {eth, wlan}},
        {"an interface is renamed", [](auto&) {}, {measured(2, "eth1"), wlan}},
        {"an interface is removed", [](auto&) {}, {wlan}},
        {"the link list changes without new interfaces", [](auto& f) { f.changes->change(); }, {wlan}},
    };
    coordinator.publish(knownState(1, 1, {eth}));
    finishReads();
    int reads = reader->reads;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Switches between two addresses so that each row's read finds something new. With the
        // same address the read would notify nobody and the count below would not move.
        reader->address = reader->address == "10.0.0.7" ? "10.0.0.8" : "10.0.0.7";
        const int notificationsBefore = notifications;
        c.change(*this);
        coordinator.publish(knownState(1, 1, c.measuredAfter));
        finishReads();
        EXPECT_EQ(reader->reads, ++reads);
        EXPECT_EQ(notifications, notificationsBefore + 1);
        for (std::size_t i = 0; i < c.measuredAfter.size(); ++i) {
            const std::vector<LocalIPAddress> expected{{LocalIPAddressFamily::ipv4, reader->address}};
            EXPECT_EQ(shownAddresses(i), expected);
        }
        // The same sample again, with no change pending, must not start another read.
        coordinator.publish(knownState(1, 1, c.measuredAfter));
        finishReads();
        EXPECT_EQ(reader->reads, reads) << "and then rests";
    }
}

TEST_F(WatchedCoordinatorFixture, AReadThatFindsTheSameAddressesTellsNobody) {
    const auto eth = measured(2, "eth0");
    coordinator.publish(knownState(1, 1, {eth}));
    finishReads();
    const int notificationsBefore = notifications;
    changes->change();
    coordinator.publish(knownState(1, 1, {eth}));
    // Taken after the sample but before its read returns, so the sample's own publication is left
    // out and only one caused by the read would show.
    const int publicationsAfterSample = publications;
    finishReads();
    EXPECT_EQ(reader->reads, 2);
    EXPECT_EQ(notifications, notificationsBefore);
    EXPECT_EQ(publications, publicationsAfterSample);
    EXPECT_EQ(shownAddresses(), std::vector{readAddress});
}

TEST_F(WatchedCoordinatorFixture, AChangeDuringARunningReadIsReadAfterIt) {
    const auto eth = measured(2, "eth0");
    coordinator.publish(knownState(1, 1, {eth}));
    changes->change();
    coordinator.publish(knownState(1, 1, {eth}));  // the first read has not come back yet
    EXPECT_EQ(changes->questions, 1) << "the change stays in the watch";
    finishReads();
    // The pending change starts nothing by itself when the read returns; it waits for the next
    // sample to ask the watch.
    EXPECT_EQ(reader->reads, 1);
    reader->address = "10.0.0.8";
    coordinator.publish(knownState(1, 1, {eth}));
    finishReads();
    EXPECT_EQ(reader->reads, 2);
    EXPECT_EQ(shownAddresses(), std::vector{changedAddress});
}

TEST_F(WatchedCoordinatorFixture, AFailedReadShowsNoAddressesAndIsRetriedAfterTheNextSample) {
    const auto eth = measured(2, "eth0");
    reader->failures = 1;
    coordinator.publish(knownState(1, 1, {eth}));
    finishReads();
    // The failed read still lists the interface, only without addresses. The size is checked first
    // because shownAddresses() would be empty for a missing row too.
    ASSERT_EQ(feature().interfaceDetails.size(), 1u);
    EXPECT_TRUE(shownAddresses().empty());
    coordinator.publish(knownState(1, 1, {eth}));
    finishReads();
    // The watch reported nothing between the two samples, so the second read comes from the
    // failure alone.
    EXPECT_EQ(reader->reads, 2);
    EXPECT_EQ(shownAddresses(), std::vector{readAddress});
}

TEST_F(WatchedCoordinatorFixture, AddressesAreReadAgainAfterTheSamplesStopped) {
    const auto eth = measured(2, "eth0");
    coordinator.publish(knownState(1, 1, {eth}));
    finishReads();
    // Samples that measure nothing drop the shown addresses, and so does hiding the module while
    // a read runs: either way the next sample reads them again.
    coordinator.publish(NetworkThroughputState::unavailable());
    coordinator.publish(knownState(1, 1, {eth}));
    finishReads();
    EXPECT_EQ(reader->reads, 2);
    EXPECT_EQ(shownAddresses(), std::vector{readAddress});

    // The third read has already taken this change from the watch when the module is hidden. The
    // fourth therefore happens because the third one's result was dropped, not because a change is
    // still pending.
    changes->change();
    coordinator.publish(knownState(1, 1, {eth}));
    coordinator.setVisible(false);
    finishReads();
    coordinator.setVisible(true);
    coordinator.publish(knownState(1, 1, {eth}));
    finishReads();
    EXPECT_EQ(reader->reads, 4);
}

TEST_F(CoordinatorFixture, OneLocalAddressReadAtATime) {
    const auto eth = measured(2, "eth0");
    coordinator.publish(knownState(1, 1, {eth}));
    // The same interfaces while their read is still under way: the sample neither starts a second
    // read nor queues one, so a single read follows.
    coordinator.publish(knownState(1, 1, {eth}));
    finishReads();
    EXPECT_EQ(reader->reads, 1);
    ASSERT_EQ(feature().interfaceDetails.size(), 1u);
    EXPECT_EQ(feature().interfaceDetails[0].localAddresses.size(), 1u);
    coordinator.publish(knownState(1, 1, {eth}));
    finishReads();
    EXPECT_EQ(reader->reads, 2);
}

TEST_F(CoordinatorFixture, OtherInterfacesQueueAndDiscardTheRunningRead) {
    const auto eth = measured(2, "eth0");
    const auto wlan = measured(3, "wlan0", NetworkInterfaceFunctionalType::wifiInfrastructure);
    coordinator.publish(knownState(1, 1, {eth}));
    coordinator.publish(knownState(1, 1, {wlan}));
    finishReads();
    // The first read's result was dropped and the queued list read next.
    EXPECT_EQ(reader->reads, 2);
    EXPECT_EQ(feature().interfaceDetails[0].interface, wlan);
    EXPECT_EQ(feature().interfaceDetails[0].localAddresses.size(), 1u);

    // Here nothing is left to read after the running one: its result is dropped, no further read
    // follows, and the running flag must still be cleared or later samples could not read.
    coordinator.publish(knownState(1, 1, {eth}));
    coordinator.publish(NetworkThroughputState::unavailable());
    finishReads();
    EXPECT_EQ(reader->reads, 3);
    EXPECT_TRUE(feature().interfaceDetails.empty());
    EXPECT_FALSE(coordinator.isInterfaceDetailsReadRunning());
}

TEST_F(CoordinatorFixture, BandwidthDemandStaysBalancedAcrossOpenCloseHideSleepAndWake) {
    coordinator.setVisible(true);
    coordinator.setPopoverPresented(true);
    // Presenting an open popover again must not take a second demand, since closing it releases
    // just one.
    coordinator.setPopoverPresented(true);
    EXPECT_EQ(bandwidth->consumers, 1);
    // Hiding releases once; the popover closing afterwards releases nothing more.
    coordinator.setVisible(false);
    coordinator.setPopoverPresented(false);
    EXPECT_EQ(bandwidth->consumers, 0);

    // Sleep with the popover open ends a sampling run; after wake the popover still gets its
    // top processes, and closing it releases the one demand it holds.
    coordinator.setVisible(true);
    coordinator.setPopoverPresented(true);
    NetworkThroughputSampler sampler;
    sampler.snapshotReader = bandwidth;
    sampler.prepare();
    sampler.sample();
    sampler.finish();
    // The fake answers with a snapshot only while it has a consumer, so this shows that the
    // sampler's finish() left the popover's demand alone.
    EXPECT_TRUE(std::holds_alternative<NetworkProcessBandwidthSnapshot>(bandwidth->readProcessBandwidth()));
    coordinator.setPopoverPresented(false);
    EXPECT_EQ(bandwidth->consumers, 0);
}

// Processes are measured only while the popover is open: it opens on "Collecting…", also through
// a sample taken before it opened, and says "unavailable" only of a sample taken while it is open.
TEST_F(CoordinatorFixture, ThePopoverOpensOnCollectingTopProcesses) {
    const auto eth = measured(2, "eth0");
    const auto unavailable = knownState(1, 1, {eth}, TopProcessesState::unavailable());
    // Reads the state afresh on each call. It dereferences the sample, so a known state has to be
    // published before the first use.
    auto shownTopProcesses = [&] { return feature().throughputState.sample()->topProcesses; };
    coordinator.setVisible(true);
    coordinator.publish(unavailable);
    coordinator.setPopoverPresented(true);
    EXPECT_EQ(shownTopProcesses(), TopProcessesState::collecting()) << "as it opens";
    coordinator.publish(unavailable);
    EXPECT_EQ(shownTopProcesses(), TopProcessesState::collecting()) << "a sample in flight as it opened";
    // A sample that is itself still collecting ends the waiting period: from here on "unavailable"
    // is taken at its word.
    coordinator.publish(knownState(1, 1, {eth}, TopProcessesState::collecting()));
    EXPECT_EQ(shownTopProcesses(), TopProcessesState::collecting());
    coordinator.publish(unavailable);
    EXPECT_EQ(shownTopProcesses(), TopProcessesState::unavailable()) << "a reader that failed while it is open";

    coordinator.setPopoverPresented(false);
    coordinator.publish(unavailable);
    // After reopening, a known result is shown straight away, without a collecting sample before
    // it. Even an empty process list counts as known.
    coordinator.setPopoverPresented(true);
    const TopProcessesState known = TopProcessesState::known({});
    coordinator.publish(knownState(1, 1, {eth}, known));
    EXPECT_EQ(shownTopProcesses(), known);
}

TEST_F(CoordinatorFixture, PublicStatusFollowsThePreferenceWhileShown) {
    preferences->publicNetworkStatusEnabled.set(true);
    coordinator.setVisible(true);
    // Being shown twice starts the lookup once.
    coordinator.setVisible(true);
    EXPECT_EQ(lookup->starts, 1);
    EXPECT_EQ(feature().publicNetworkStatusState, PublicNetworkStatusState::checking());
    lookup->update(std::string("198.51.100.4"));
    EXPECT_EQ(feature().publicNetworkStatusState, PublicNetworkStatusState::known("198.51.100.4"));
    lookup->update(std::nullopt);
    EXPECT_EQ(feature().publicNetworkStatusState, PublicNetworkStatusState::unavailable());
    // Copied because stop() clears the fake's callback. Calling the copy afterwards plays an
    // answer already on its way when the preference went off, and it must not replace the disabled
    // state.
    auto late = lookup->update;
    preferences->publicNetworkStatusEnabled.set(false);
    EXPECT_EQ(lookup->stops, 1);
    late(std::string("198.51.100.4"));
    EXPECT_EQ(feature().publicNetworkStatusState, PublicNetworkStatusState::disabled());
}

TEST_F(CoordinatorFixture, WiFiAsksForAccessOnlyWhenSwitchedOnWhileShown) {
    preferences->wifiDetailsEnabled.set(true);
    // The preference was on before the module was shown, so the provider starts without asking the
    // user for access.
    coordinator.setVisible(true);
    EXPECT_EQ(wifi->starts, 1);
    EXPECT_EQ(wifi->accessRequests, 0);
    EXPECT_EQ(feature().wifiDetailsState.kind, WiFiDetailsState::Kind::noHardware);
    coordinator.setVisible(false);
    EXPECT_EQ(feature().wifiDetailsState.kind, WiFiDetailsState::Kind::disabled);

    preferences->wifiDetailsEnabled.set(false);
    coordinator.setVisible(true);
    // Switching the preference on while the module is visible is the one step here that asks for
    // access. Showing it with the preference off started nothing, hence two starts in all.
    preferences->wifiDetailsEnabled.set(true);
    EXPECT_EQ(wifi->starts, 2);
    EXPECT_EQ(wifi->accessRequests, 1);
}

TEST_F(CoordinatorFixture, RecoveryRunsOnlyTheActionTheStateOffers) {
    // Set before the module is shown, because the fake reports it as soon as it is started. With
    // access denied, asking again is ignored and only opening the settings has an effect.
    wifi->reported = WiFiDetailsState::of(WiFiDetailsState::Kind::permissionDenied);
    preferences->wifiDetailsEnabled.set(true);
    coordinator.setVisible(true);
    coordinator.performWiFiRecoveryAction(WiFiDetailsRecoveryAction::requestAccess);
    EXPECT_EQ(wifi->accessRequests, 0);
    coordinator.performWiFiRecoveryAction(WiFiDetailsRecoveryAction::openLocationSettings);
    EXPECT_EQ(settingsOpened, 1);
}

TEST_F(CoordinatorFixture, PopoverSizeFollowsTheShownSections) {
    EXPECT_EQ(coordinator.popoverContentSize(300), (platform::Size{320, 414}));
    EXPECT_EQ(coordinator.maximumContentHeight(), 414);

    // The states are set directly on the view model, so no lookup or Wi-Fi provider has to run for
    // their sections to appear.
    coordinator.viewModel().setPublicNetworkStatusState(PublicNetworkStatusState::checking());
    coordinator.viewModel().setWiFiDetailsState(WiFiDetailsState::of(WiFiDetailsState::Kind::checking));
    const auto eth = measured(2, "eth0");
    coordinator.publish(knownState(1, 1, {eth}));
    std::vector<LocalIPAddress> addresses;
    for (int i = 0; i < 5; ++i) addresses.push_back({LocalIPAddressFamily::ipv4, "10.0.0." + std::to_string(i)});
    // Replaces the details after the sample was published. finishReads() is deliberately absent:
    // the read would bring back the fake's single address in place of these five.
    coordinator.viewModel().setInterfaceDetails({{eth, addresses}}, {eth});
    // 14 + 5 × 17 = 99 points of list.
    EXPECT_EQ(coordinator.popoverContentSize(1'000), (platform::Size{320, 447 + 115 + 99}));
}

TEST_F(CoordinatorFixture, ChoosingAWindowInThePopoverStoresItAndTheHistoryFollows) {
    coordinator.setVisible(true);
    coordinator.selectHistoryWindow(NetworkThroughputHistoryWindow::fifteenMinutes);
    // One choice has to reach both places: the stored preference and the window of the history on
    // show.
    EXPECT_EQ(preferences->store().networkThroughputHistoryWindow(), NetworkThroughputHistoryWindow::fifteenMinutes);
    EXPECT_EQ(feature().history.window, NetworkThroughputHistoryWindow::fifteenMinutes);
}

}  // namespace
}  // namespace pelorix

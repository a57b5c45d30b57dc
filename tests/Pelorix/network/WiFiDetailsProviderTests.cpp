/*
 * Runs WiFiDetailsProvider against in-memory fakes and checks the states it reports. A test fills
 * in the fakes' public fields, then calls start or requestAccess, or invokes a callback the
 * provider stored in a fake; the states come back through recorder() and pile up in `reported`.
 * Location changes report straight away, while Wi-Fi client events wait in the manual queue until
 * runUntilIdle. Calling start again makes the provider read the fakes afresh, which lets one test
 * step through several situations.
 */
#include <gtest/gtest.h>

#include "Pelorix/network/WiFiDetailsProvider.h"
#include "platform/ManualMainQueue.h"

namespace pelorix {
namespace {

using Kind = WiFiDetailsState::Kind;
using Status = LocationAuthorizationStatus;

class FakeWiFiClient final : public WiFiClient {
public:
    std::optional<WiFiInterfaceReading> defaultInterface() override { return reading; }
    bool startMonitoring(WiFiEventKind kind) override {
        if (failing == kind) return false;
        // A kind started twice is listed twice, so a restart that left the old monitors running
        // would give eight entries instead of four.
        monitored.push_back(kind);
        return true;
    }
    void stopMonitoring(WiFiEventKind kind) override { std::erase(monitored, kind); }
    void setEventHandler(std::uint64_t owner, EventHandler callback) override {
        handlerOwner = owner;
        handler = std::move(callback);
    }
    void clearEventHandler(std::uint64_t owner) override {
        // A stale owner changes nothing, so a provider can clear its own handler without removing
        // one installed later under another number.
        if (owner != handlerOwner) return;
        handlerOwner = 0;
        handler = nullptr;
    }

    std::optional<WiFiInterfaceReading> reading;
    std::optional<WiFiEventKind> failing;
    std::vector<WiFiEventKind> monitored;
    std::uint64_t handlerOwner = 0;
    EventHandler handler;
};

class FakeLocation final : public LocationAuthorizing {
public:
    bool servicesEnabled() const override { return enabled; }
    Status status() const override { return current; }
    void requestWhenInUse() override { ++requests; }
    void setChangeHandler(std::function<void()> handler) override { changed = std::move(handler); }

    bool enabled = true;
    Status current = Status::notDetermined;
    int requests = 0;
    std::function<void()> changed;
};

struct ProviderFixture : ::testing::Test {
    platform::ManualMainQueue queue;
    std::shared_ptr<FakeWiFiClient> client = std::make_shared<FakeWiFiClient>();
    std::shared_ptr<FakeLocation> location = std::make_shared<FakeLocation>();
    WiFiDetailsProvider provider{client, location, queue};
    std::vector<WiFiDetailsState> reported;

    WiFiDetailsProvider::Update recorder() {
        return [this](const WiFiDetailsState& state) { reported.push_back(state); };
    }
    Kind last() const { return reported.back().kind; }
};

WiFiInterfaceReading associated(std::optional<std::string> name, int dbm = -60, std::uint32_t frequency = 5'180) {
    return {true, true, std::move(name), dbm, frequency};
}

TEST_F(ProviderFixture, NoHardwareOnStartAndOnEveryRequest) {
    provider.start(recorder());
    EXPECT_EQ(last(), Kind::noHardware);
    provider.requestAccess();
    EXPECT_EQ(reported.size(), 2u);
    EXPECT_EQ(last(), Kind::noHardware);
    // Missing hardware outranks an undecided permission: requestAccess repeats the state and does
    // not prompt.
    EXPECT_EQ(location->requests, 0);
}

TEST_F(ProviderFixture, PermissionLadder) {
    client->reading = associated("Home");
    // Switched-off services win over an authorized status, hence restricted rather than known.
    location->enabled = false;
    location->current = Status::authorizedWhenInUse;
    provider.start(recorder());
    EXPECT_EQ(last(), Kind::permissionRestricted);

    location->enabled = true;
    location->current = Status::notDetermined;
    provider.start(recorder());
    EXPECT_EQ(last(), Kind::permissionNotRequested);
    const auto before = reported.size();
    provider.requestAccess();
    EXPECT_EQ(location->requests, 1);
    EXPECT_EQ(reported.size(), before);  // nothing until the answer
    location->current = Status::authorizedWhenInUse;
    // The fake's callback is called directly and the queue is not run, so the report has to arrive
    // within this call. 5180 MHz falls in the 5 GHz band.
    location->changed();
    ASSERT_TRUE(reported.back().details);
    EXPECT_EQ(*reported.back().details, (WiFiDetails{"Home", -60, WiFiBand::fiveGHz}));

    location->current = Status::denied;
    provider.requestAccess();
    EXPECT_EQ(last(), Kind::permissionDenied);
}

TEST_F(ProviderFixture, InterfaceStates) {
    location->current = Status::authorizedAlways;
    struct Case {
        WiFiInterfaceReading reading;
        Kind kind;
    };
    // A network name alone does not make a connection: the third reading has one, but its first
    // flag is off. The known case stays last because the check after the loop reads details from
    // the final report.
    const std::vector<Case> cases{
        {associated(" \n"), Kind::unavailable},               // associated, name withheld
        {{true, false, std::nullopt, 0, std::nullopt}, Kind::notConnected},
        {{false, true, "Home", -50, 2'412}, Kind::notConnected},
        {associated("  Home "), Kind::known},
    };
    for (const auto& c : cases) {
        client->reading = c.reading;
        provider.start(recorder());
        EXPECT_EQ(last(), c.kind);
    }
    EXPECT_EQ(reported.back().details->networkName, "Home");
    // Zero dBm counts as no reading and 60480 MHz matches no band, yet details are still reported,
    // with the strength absent and the band unknown.
    client->reading = associated("Home", 0, 60'480);
    provider.start(recorder());
    EXPECT_FALSE(reported.back().details->signalStrengthDBM);
    EXPECT_EQ(reported.back().details->band, WiFiBand::unknown);
}

TEST_F(ProviderFixture, AFailedMonitorMakesPermittedRefreshesUnavailable) {
    location->current = Status::authorizedWhenInUse;
    client->reading = associated("Home");
    // One refused kind is enough to undo the whole start: no monitor stays running, the handler is
    // cleared, and a readable network is reported as unavailable.
    client->failing = WiFiEventKind::linkChanged;
    provider.start(recorder());
    EXPECT_FALSE(provider.observesAllRequiredEvents());
    EXPECT_TRUE(client->monitored.empty());
    EXPECT_FALSE(client->handler);
    EXPECT_EQ(last(), Kind::unavailable);
}

TEST_F(ProviderFixture, EventsHopToTheMainThreadAndRestartLeavesNothingBehind) {
    location->current = Status::authorizedWhenInUse;
    client->reading = associated("Home");
    provider.start(recorder());
    EXPECT_EQ(client->monitored.size(), 4u);
    provider.start(recorder());
    EXPECT_EQ(client->monitored.size(), 4u);

    client->reading = associated("Cafe");
    client->handler(WiFiClientEvent::networkNameChanged);
    EXPECT_EQ(reported.back().details->networkName, "Home");  // not before the main thread runs
    queue.runUntilIdle();
    EXPECT_EQ(reported.back().details->networkName, "Cafe");
    // The reading still says Cafe, so unavailable comes from the event itself and not from a fresh
    // look at the interface.
    client->handler(WiFiClientEvent::connectionInvalidated);
    queue.runUntilIdle();
    EXPECT_EQ(last(), Kind::unavailable);

    // Stopping leaves another receiver of the client's events alone.
    client->setEventHandler(999, [](WiFiClientEvent) {});
    provider.stop();
    EXPECT_TRUE(client->monitored.empty());
    EXPECT_EQ(client->handlerOwner, 999u);
    const auto count = reported.size();
    // Calling an empty std::function throws, so after stop the callback must still be callable and
    // report nothing.
    location->changed();
    EXPECT_EQ(reported.size(), count);
}

}  // namespace
}  // namespace pelorix

/*
 * Checks the step from network readings to what the connection, public status and Wi-Fi sections
 * show. The address reader pairs measured interfaces with their local addresses, and such details
 * then feed both the row titles and the height of the list. Public status and Wi-Fi presentations
 * carry either readings or a status line, so the tests ask for the form that fits the state. The
 * remaining tests cover the parsing of an echo reply and the limits that sort signal strengths and
 * frequencies.
 */
#include <gtest/gtest.h>

#include "Pelorix/network/NetworkConnectionsLayout.h"
#include "Pelorix/network/NetworkInterfaceDetails.h"
#include "Pelorix/network/PublicNetworkStatus.h"
#include "Pelorix/network/WiFiDetails.h"
#include "NetworkTestSupport.h"

namespace pelorix {
namespace {

using testing::knownState;
using testing::measured;
using Type = NetworkInterfaceFunctionalType;

LocalIPAddress v4(std::string value) {
    return {LocalIPAddressFamily::ipv4, std::move(value)};
}
LocalIPAddress v6(std::string value) {
    return {LocalIPAddressFamily::ipv6, std::move(value)};
}

TEST(NetworkInterfaceDetailsPresentation, StatusLinesForStatesWithoutInterfaces) {
    // The three cases look alike in having no interface details, yet each needs its own icon and
    // sentence. A known state with an empty interface list means no connection, not a failed
    // reading.
    const std::vector<std::pair<NetworkThroughputState, NetworkSectionStatus>> cases{
        {NetworkThroughputState::collecting(), {"hourglass", "Collecting connection details\u2026"}},
        {NetworkThroughputState::unavailable(), {"questionmark.circle", "Connection details are currently unavailable."}},
        {knownState(0, 0, {}), {"cable.connector.slash", "No active physical connection."}}};
    for (const auto& [state, status] : cases) {
        const auto presentation = NetworkInterfaceDetailsPresentation::make(state, {});
        EXPECT_EQ(presentation.status, status);
        EXPECT_TRUE(presentation.rows.empty());
        // With no interface measured there is nothing to count as lacking an address, so the
        // summary stays empty too.
        EXPECT_FALSE(presentation.noLocalAddressSummary);
    }
}

TEST(NetworkInterfaceDetailsPresentation, TitlesNameTheInterfaceOnlyWhenNeeded) {
    const auto wifi = measured(3, "wlan0", Type::wifiInfrastructure);
    const auto eth0 = measured(2, "eth0");
    const auto eth1 = measured(4, "eth1");
    const auto odd = measured(5, "usb0", Type::unknown);
    // Returns only the titles, in row order, so each expectation below also checks the order of
    // the rows.
    auto titles = [](const std::vector<MeasuredInterface>& interfaces, const std::vector<MeasuredInterfaceDetails>& details) {
        std::vector<std::string> result;
        for (const auto& row : NetworkInterfaceDetailsPresentation::make(knownState(1, 1, interfaces), details).rows) {
            result.push_back(row.title);
        }
        return result;
    };
    // Two different types are told apart by type alone, so no interface name is added.
    EXPECT_EQ(titles({eth0, wifi}, {{eth0, {v4("10.0.0.2")}}, {wifi, {v4("10.0.0.3")}}}),
              (std::vector<std::string>{"Ethernet", "Wi-Fi"}));
    // Two rows of the same type would read the same, so both get the interface name.
    EXPECT_EQ(titles({eth0, eth1}, {{eth0, {v4("10.0.0.2")}}, {eth1, {v4("10.0.0.4")}}}),
              (std::vector<std::string>{"Ethernet (eth0)", "Ethernet (eth1)"}));
    // An unknown type says too little by itself, so the name is added even for a single row.
    EXPECT_EQ(titles({odd}, {{odd, {v4("10.0.0.5")}}}), (std::vector<std::string>{"Network (usb0)"}));

    // An interface without an address gets no row and is counted in the summary instead. Only one
    // Ethernet row remains, so its title needs no name although two Ethernet interfaces were
    // measured.
    const auto one = NetworkInterfaceDetailsPresentation::make(knownState(1, 1, {eth0, eth1}),
                                                               {{eth0, {v4("10.0.0.2")}}, {eth1, {}}});
    ASSERT_EQ(one.rows.size(), 1u);
    EXPECT_EQ(one.rows[0].title, "Ethernet");
    EXPECT_EQ(one.noLocalAddressSummary, "1 connection has no local IP address.");
    // Interfaces missing from the details count as having no address, just like those with an
    // empty list. This also covers the plural wording.
    const auto unread = NetworkInterfaceDetailsPresentation::make(knownState(1, 1, {eth0, eth1}), {});
    EXPECT_EQ(unread.noLocalAddressSummary, "2 connections have no local IP address.");
}

TEST(LocalIPAddressPresentation, LongAddressesAreShortenedInTheMiddleOnly) {
    // Exactly 32 characters is the longest value shown whole.
    const std::string exact = "fe80:0000:0000:0000:0000:0000:01";  // 32 characters
    ASSERT_EQ(exact.size(), 32u);
    EXPECT_EQ(LocalIPAddressPresentation::make(v6(exact)).visibleValue, exact);
    const std::string longer = "2001:0db8:85a3:0000:0000:8a2e:0370";  // 34 characters
    const auto presentation = LocalIPAddressPresentation::make(v6(longer));
    // The first 15 characters, the ellipsis and the last 16 add up to 32 again. Here only the
    // three characters at indexes 15 to 17 are replaced.
    EXPECT_EQ(presentation.visibleValue, longer.substr(0, 15) + "\u2026" + longer.substr(longer.size() - 16));
    // Shortening affects the visible value only. The tooltip and the copy label keep the complete
    // address, so nothing is lost to the user.
    EXPECT_EQ(presentation.fullValue, longer);
    EXPECT_EQ(presentation.tooltip, longer);
    EXPECT_EQ(presentation.accessibilityLabel, "IPv6 address");
    EXPECT_EQ(presentation.copyAccessibilityLabel, "Copy IPv6 address " + longer);
}

TEST(NetworkConnectionsListHeight, GrowsWithAddressesWithinTheRoomLeft) {
    const auto a = measured(2, "eth0");
    const auto b = measured(3, "eth1");
    struct Case {
        std::vector<MeasuredInterfaceDetails> details;
        bool publicStatus;
        bool wifi;
        double maximum;
        double expected;
    };
    // An empty list still takes 42, and so does a lone interface without an address. Two addresses
    // give 14 + 34 = 48, and a further interface without an address adds 21 for its summary,
    // making 69. The last two cases reuse the interfaces that get 111 at a maximum of 800: with
    // public status and Wi-Fi also shown they drop to 42 at 604, and no lower at 500.
    const std::vector<Case> cases{
        {{}, false, false, 800, 42},
        {{{a, {v4("1"), v6("2")}}}, false, false, 800, 48},
        {{{a, {v4("1")}}, {b, {v4("1"), v4("2"), v6("3")}}}, false, false, 800, 111},
        {{{a, {v4("1"), v4("2")}}, {b, {}}}, false, false, 800, 14 + 34 + 21},
        {{{a, {}}}, false, false, 800, 42},
        {{{a, {v4("1")}}, {b, {v4("1"), v4("2"), v6("3")}}}, true, true, 604, 42},
        {{{a, {v4("1")}}, {b, {v4("1"), v4("2"), v6("3")}}}, true, true, 500, 42},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(networkConnectionsListHeight(c.details, c.publicStatus, c.wifi, c.maximum), c.expected);
    }
}

TEST(PublicNetworkStatusPresentation, KnownAndOffTexts) {
    const auto known = PublicNetworkStatusPresentation::make(PublicNetworkStatusState::known("2001:db8::1"));
    // Readings are dereferenced on the next line, so a missing value has to end the test here.
    ASSERT_TRUE(known.content.readingsValue());
    EXPECT_EQ(known.content.readingsValue()->connectivityText, "Connected");
    EXPECT_FALSE(known.guidance);
    EXPECT_EQ(known.accessibilityLabel, "Internet connectivity: connected, public IP address: 2001:db8::1.");
    const auto off = PublicNetworkStatusPresentation::make(PublicNetworkStatusState::disabled());
    EXPECT_EQ(off.content.statusValue()->text, "Off");
    // Guidance appears for the state the user can change in Settings and is absent once an address
    // is known.
    EXPECT_EQ(off.guidance, "Enable Public Network Status in Settings.");
}

TEST(PublicIPAddressFromEchoBody, AcceptsOnlyTrimmedAddresses) {
    // The body must be a JSON object whose "ip" is a string holding one plain address; other keys
    // are ignored. In the raw literals \n is a JSON escape, so the line break appears only after
    // parsing and is then trimmed. Prefix lengths, zone suffixes and stray characters on either
    // side are refused. The NUL is added as its own std::string because construction from a char
    // pointer would stop at it.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {R"({"ip":"203.0.113.7"})", "203.0.113.7"},
        {R"({"ip":"  203.0.113.7\n","country":"x"})", "203.0.113.7"},
        {R"({"ip":"2001:db8::1"})", "2001:db8::1"},
        {R"({"ip":"example.com"})", std::nullopt},
        {R"({"ip":""})", std::nullopt},
        {R"({"ip":"203.0.113.7x"})", std::nullopt},
        {R"({"ip":"x203.0.113.7"})", std::nullopt},
        {R"({"ip":"192.0.2.0/24"})", std::nullopt},
        {R"({"ip":"fe80::1%eth0"})", std::nullopt},
        {R"({"ip":7})", std::nullopt},
        {R"(["203.0.113.7"])", std::nullopt},
        {"not json", std::nullopt},
        {std::string(R"({"ip":"203.0.113.7)") + std::string(1, '\0') + "\"}", std::nullopt},
    };
    for (const auto& [body, expected] : cases) EXPECT_EQ(publicIPAddressFromEchoBody(body), expected) << body;
}

TEST(WiFiDetails, SignalThresholdsAndBandsByFrequency) {
    // Each limit belongs to the stronger level: -55, -67 and -75 are the last values of strong,
    // good and fair, and one dBm less falls to the next level.
    const std::vector<std::pair<int, WiFiSignalLevel>> levels{{-40, WiFiSignalLevel::strong}, {-55, WiFiSignalLevel::strong},
                                                              {-56, WiFiSignalLevel::good},   {-67, WiFiSignalLevel::good},
                                                              {-68, WiFiSignalLevel::fair},   {-75, WiFiSignalLevel::fair},
                                                              {-76, WiFiSignalLevel::weak}};
    for (const auto& [dbm, level] : levels) EXPECT_EQ(wifiSignalLevel(dbm), level) << dbm;
    // Frequencies are in MHz, with values from the low and high end of each band. 5825 and 5955
    // sit on either side of the change from 5 GHz to 6 GHz, while 58320 and 0 fit none of the
    // three bands.
    const std::vector<std::pair<std::uint32_t, WiFiBand>> bands{
        {2412, WiFiBand::twoPointFourGHz}, {2484, WiFiBand::twoPointFourGHz}, {5180, WiFiBand::fiveGHz},
        {5825, WiFiBand::fiveGHz},         {5955, WiFiBand::sixGHz},          {7115, WiFiBand::sixGHz},
        {58320, WiFiBand::unknown},        {0, WiFiBand::unknown}};
    for (const auto& [frequency, band] : bands) EXPECT_EQ(wifiBandForFrequency(frequency), band) << frequency;
}

TEST(WiFiDetailsPresentation, ReadingsAndSpokenLabel) {
    // -60 dBm lies between the limits -55 and -67, hence the level good below.
    const auto presentation = WiFiDetailsPresentation::make(WiFiDetailsState::known({"Home", -60, WiFiBand::fiveGHz}));
    const auto* readings = presentation.content.readingsValue();
    ASSERT_TRUE(readings);
    EXPECT_EQ(readings->signalStrengthText, "-60 dBm");
    EXPECT_EQ(readings->signalLevel, WiFiSignalLevel::good);
    EXPECT_EQ(readings->bandText, "5 GHz");
    // The spoken label spells out the units that the visible text abbreviates.
    EXPECT_EQ(presentation.accessibilityLabel,
              "Wi-Fi network: Home, signal strength: good at -60 decibels relative to one milliwatt, band: 5 gigahertz.");
    // The network name can be known while strength and band are not. The section then still shows
    // readings, with words in place of the missing values and no signal level at all.
    const auto silent = WiFiDetailsPresentation::make(WiFiDetailsState::known({"Home", std::nullopt, WiFiBand::unknown}));
    EXPECT_EQ(silent.content.readingsValue()->signalStrengthText, "Unavailable");
    EXPECT_FALSE(silent.content.readingsValue()->signalLevel);
    EXPECT_EQ(silent.content.readingsValue()->bandText, "Unknown");
    EXPECT_NE(silent.accessibilityLabel.find("signal strength: unavailable"), std::string::npos);

    const auto hardware = WiFiDetailsPresentation::make(WiFiDetailsState::of(WiFiDetailsState::Kind::noHardware));
    EXPECT_EQ(hardware.content.statusValue()->text, "No Wi-Fi Hardware");
    // No action is offered because neither a permission nor a setting would supply the hardware.
    EXPECT_FALSE(hardware.recoveryAction);
    const auto denied = WiFiDetailsPresentation::make(WiFiDetailsState::of(WiFiDetailsState::Kind::permissionDenied));
    EXPECT_EQ(denied.recoveryAction, WiFiDetailsRecoveryAction::openLocationSettings);
    EXPECT_EQ(denied.recoveryActionTitle, "Open Location Privacy Settings");
    // A permission that was never requested can still be asked for directly, while a denied one
    // sends the user to the privacy settings.
    const auto ask = WiFiDetailsPresentation::make(WiFiDetailsState::of(WiFiDetailsState::Kind::permissionNotRequested));
    EXPECT_EQ(ask.recoveryActionTitle, "Allow Location Access\u2026");
}

}  // namespace
}  // namespace pelorix

#include "Pelorix/network/SystemNetworkInterfaceDetailsReader.h"

namespace pelorix {
namespace {

// Stands in for the platform's address source with addresses for eth0 only and counts how often it
// is read.
class FixedAddresses final : public platform::LocalAddressReading {
public:
    platform::LocalAddressesByInterface read() const override {
        ++reads;
        return {{"eth0", {{"192.168.1.20", "192.168.1.21"}, {"fe80::1"}}}};
    }
    // Mutable because read() is const but still has to count its calls.
    mutable int reads = 0;
};

TEST(SystemNetworkInterfaceDetailsReader, OneEntryPerInterfaceIPv4First) {
    // The test keeps its own shared pointer so that it can look at the counter after handing the
    // source to the reader.
    auto addresses = std::make_shared<FixedAddresses>();
    const SystemNetworkInterfaceDetailsReader reader(addresses);
    EXPECT_TRUE(reader.readDetails({}).empty());
    // With no interfaces to describe, the reader returns before touching the address source.
    EXPECT_EQ(addresses->reads, 0);
    const auto eth = testing::measured(2, "eth0");
    const auto wlan = testing::measured(3, "wlan0", Type::wifiInfrastructure);
    // wlan0 comes first on purpose: results follow the order of the request, and an interface the
    // source does not know still gets an entry, with an empty address list.
    const auto details = reader.readDetails({wlan, eth});
    ASSERT_EQ(details.size(), 2u);
    EXPECT_TRUE(details[0].localAddresses.empty());
    EXPECT_EQ(details[1].localAddresses,
              (std::vector{v4("192.168.1.20"), v4("192.168.1.21"), v6("fe80::1")}));
    // One read serves both interfaces. The counter also spans the empty request above, which added
    // nothing.
    EXPECT_EQ(addresses->reads, 1);
}

}  // namespace
}  // namespace pelorix

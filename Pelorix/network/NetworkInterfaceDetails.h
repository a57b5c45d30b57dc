#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Pelorix/network/NetworkSection.h"
#include "Pelorix/network/NetworkThroughput.h"

namespace pelorix {

enum class LocalIPAddressFamily { ipv4, ipv6 };

struct LocalIPAddress {
    LocalIPAddressFamily family = LocalIPAddressFamily::ipv4;
    std::string value;
    friend bool operator==(const LocalIPAddress&, const LocalIPAddress&) = default;
};

// A measured interface and its local addresses: IPv4 first, then IPv6, each in the system's order.
struct MeasuredInterfaceDetails {
    MeasuredInterface interface;
    std::vector<LocalIPAddress> localAddresses;
    friend bool operator==(const MeasuredInterfaceDetails&, const MeasuredInterfaceDetails&) = default;
};

// Reads the local addresses of the given interfaces: one entry per interface, in the given
// order. Synchronous, stateless, callable from any thread; may throw.
class NetworkInterfaceDetailsReading {
public:
    virtual ~NetworkInterfaceDetailsReading() = default;
    virtual std::vector<MeasuredInterfaceDetails> readDetails(const std::vector<MeasuredInterface>& interfaces) const = 0;
};

struct LocalIPAddressPresentation {
    std::string familyLabel;
    std::string fullValue;
    std::string visibleValue;  // at most 32 characters, shortened in the middle
    std::string tooltip;
    std::string accessibilityLabel;
    std::string accessibilityValue;
    std::string copyAccessibilityLabel;

    static LocalIPAddressPresentation make(const LocalIPAddress& address);
    friend bool operator==(const LocalIPAddressPresentation&, const LocalIPAddressPresentation&) = default;
};

struct MeasuredInterfaceRowPresentation {
    NetworkInterfaceID id;
    std::string title;
    std::vector<LocalIPAddressPresentation> addresses;
    friend bool operator==(const MeasuredInterfaceRowPresentation&, const MeasuredInterfaceRowPresentation&) = default;
};

// The popover's Connections rows: either a status line, or rows with an optional summary of the
// interfaces that have no address.
struct NetworkInterfaceDetailsPresentation {
    std::vector<MeasuredInterfaceRowPresentation> rows;
    std::optional<std::string> noLocalAddressSummary;
    std::optional<NetworkSectionStatus> status;

    static NetworkInterfaceDetailsPresentation make(const NetworkThroughputState& throughputState,
                                                    const std::vector<MeasuredInterfaceDetails>& interfaceDetails);
    friend bool operator==(const NetworkInterfaceDetailsPresentation&, const NetworkInterfaceDetailsPresentation&) = default;
};

}  // namespace pelorix

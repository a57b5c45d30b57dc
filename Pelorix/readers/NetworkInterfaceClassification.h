#pragma once

#include <optional>
#include <string>

#include "Pelorix/readers/NetworkInterfaceSnapshot.h"

namespace pelorix {

// What the system says an interface is, before classification. Tunnels of every kind (PPP,
// 6to4 and other IP-in-IP, IPsec, L2TP, VPN devices) share one case: they classify alike.
enum class SystemInterfaceType { ethernet, ieee80211, wwan, bond, vlan, tunnel, other };

struct SystemInterfaceFacts {
    SystemInterfaceType type = SystemInterfaceType::other;
    bool isLayeredOverAnother = false;
    std::optional<std::string> hardwareAddress;  // lower case
    bool supportsIP = false;                     // IPv4 or IPv6 can be configured on it
};

// Hardware types stay hardware only when they stand alone with an address and carry IP;
// layered over another interface they become virtual; aggregates and tunnels keep their kind.
NetworkInterfaceClassification classifyInterface(const SystemInterfaceFacts& facts);

// Whether an active interface's counters make up the network's rates: hardware of a known kind
// that stands on its own. Traffic through a bridge, a tunnel, a VPN or a virtual link (a veth
// pair to a container) is left out: it crosses a counted link as well, or never leaves the
// machine.
bool isMeasuredLink(const NetworkInterfaceClassification& classification);

}  // namespace pelorix

#pragma once

#include <string>
#include <unordered_map>

#include "Pelorix/readers/NetworkInterfaceClassification.h"

namespace pelorix::platform {

// What /sys/class/net says of each interface the system would list as a network service:
// hardware (Ethernet with a device behind it, Wi-Fi, cellular), Ethernet-type interfaces
// layered over another (macvlan, ipvlan), bonds, VLANs and tunnels (PPP, IP tunnels,
// WireGuard, tun/tap). Loopback, bridges and purely virtual Ethernet devices (veth, ifb,
// dummy) are not listed, so the reader classifies them unknown.
//
// IP support is whether /proc/sys/net/ipv4/conf/<name> or its IPv6 counterpart exists.
std::unordered_map<std::string, SystemInterfaceFacts> readSysfsInterfaceFacts(const std::string& sysRoot,
                                                                              const std::string& procRoot);

// The facts of one interface folder, or none when the system would not list it.
std::optional<SystemInterfaceFacts> readSysfsInterfaceFacts(const std::string& sysRoot, const std::string& procRoot,
                                                            const std::string& name);

}  // namespace pelorix::platform

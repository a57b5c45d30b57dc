#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tools/nettop/ProcessTraffic.h"

namespace pelorix::nettop {

struct InterfaceAddress {
    std::string interfaceName;
    IPAddress address;
};

// Every IPv4 and IPv6 address of every interface (getifaddrs); empty when they cannot be listed.
std::vector<InterfaceAddress> listInterfaceAddresses();

// Whether the network's rates count an interface's traffic, told by its /sys/class/net facts as
// the interface reader classifies them: loopback, bridges, veth pairs, tunnels and other virtual
// links are not counted.
bool isMeasuredInterface(const std::string& interfaceName, const std::string& sysRoot = "/sys",
                         const std::string& procRoot = "/proc");

// Marks the sockets whose local address belongs to a link the network's rates leave out, so that
// the processes listed beside the rates are those whose bytes the rates hold: a transfer to a
// container over a veth pair would otherwise top a list whose rates show nothing of it. The
// interfaces' addresses and kinds are kept, and listed again only when a socket shows an address
// not seen at the last listing (an address on no interface, a listening socket's wildcard among
// them, is marked as counted).
class LinkAddressMarker {
public:
    using AddressLister = std::function<std::vector<InterfaceAddress>()>;
    using LinkJudge = std::function<bool(const std::string& interfaceName)>;

    LinkAddressMarker();  // the system's addresses and interfaces
    LinkAddressMarker(AddressLister listAddresses, LinkJudge isMeasured);

    void mark(std::vector<SocketTraffic>& sockets);

private:
    void listAgain();

    AddressLister listAddresses_;
    LinkJudge isMeasured_;
    std::map<IPAddress, bool> onUnmeasuredLink_;
    std::set<IPAddress> onNoInterface_;
};

}  // namespace pelorix::nettop

/*
 * Decides for each socket whether its local address sits on a link that the rates leave out. The
 * system's interface addresses are listed, each interface is judged by name, and the verdicts are
 * kept per address in LinkAddressMarker. Its mark method answers from two stores, addresses found
 * on an interface and addresses found on none, and rebuilds both when a socket's address is in
 * neither. The lister and the judge are passed in as functions, so the marking works without the
 * real system.
 */
#include "tools/nettop/LinkAddresses.h"

#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>
#include <optional>
#include <utility>

#include "Pelorix/readers/NetworkInterfaceClassification.h"
#include "platform/readers/SysfsInterfaceFacts.h"

namespace pelorix::nettop {

namespace {

// Gives nothing for an entry without an address or of another family, such as the link-layer
// entries getifaddrs also returns.
std::optional<IPAddress> addressOf(const sockaddr* socketAddress) {
    if (!socketAddress) return std::nullopt;
    IPAddress address;
    address.family = static_cast<std::uint8_t>(socketAddress->sa_family);
    if (socketAddress->sa_family == AF_INET) {
        const auto* inet = reinterpret_cast<const sockaddr_in*>(socketAddress);
        std::memcpy(address.bytes.data(), &inet->sin_addr, sizeof inet->sin_addr);
        return address;
    }
    if (socketAddress->sa_family == AF_INET6) {
        const auto* inet6 = reinterpret_cast<const sockaddr_in6*>(socketAddress);
        std::memcpy(address.bytes.data(), &inet6->sin6_addr, sizeof inet6->sin6_addr);
        return address;
    }
    return std::nullopt;
}

}  // namespace

std::vector<InterfaceAddress> listInterfaceAddresses() {
    std::vector<InterfaceAddress> addresses;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return addresses;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (auto address = addressOf(entry->ifa_addr); address && entry->ifa_name) {
            addresses.push_back({entry->ifa_name, *address});
        }
    }
    ::freeifaddrs(list);
    return addresses;
}

bool isMeasuredInterface(const std::string& interfaceName, const std::string& sysRoot, const std::string& procRoot) {
    // An interface whose facts cannot be read counts as not measured.
    const auto facts = platform::readSysfsInterfaceFacts(sysRoot, procRoot, interfaceName);
    return facts && isMeasuredLink(classifyInterface(*facts));
}

LinkAddressMarker::LinkAddressMarker()
    : LinkAddressMarker(&listInterfaceAddresses, [](const std::string& name) { return isMeasuredInterface(name); }) {}

LinkAddressMarker::LinkAddressMarker(AddressLister listAddresses, LinkJudge isMeasured)
    : listAddresses_(std::move(listAddresses)), isMeasured_(std::move(isMeasured)) {}

void LinkAddressMarker::listAgain() {
    onUnmeasuredLink_.clear();
    // Cleared too, so that an address once on no interface is looked up afresh in the new listing.
    onNoInterface_.clear();
    std::map<std::string, bool> measuredByName;
    for (const auto& [name, address] : listAddresses_()) {
        auto judged = measuredByName.find(name);
        // An interface with several addresses appears several times but is judged once per
        // listing.
        if (judged == measuredByName.end()) judged = measuredByName.emplace(name, isMeasured_(name)).first;
        onUnmeasuredLink_[address] = !judged->second;
    }
}

void LinkAddressMarker::mark(std::vector<SocketTraffic>& sockets) {
    auto isKnown = [this](const IPAddress& address) {
        return onUnmeasuredLink_.contains(address) || onNoInterface_.contains(address);
    };
    // One unknown address is enough: the new listing serves all sockets, so a call lists at most
    // once.
    for (const auto& socket : sockets) {
        if (!isKnown(socket.localAddress)) {
            listAgain();
            break;
        }
    }
    for (auto& socket : sockets) {
        const auto found = onUnmeasuredLink_.find(socket.localAddress);
        if (found == onUnmeasuredLink_.end()) {
            // Remembered so that the next call knows this address and does not list again for it.
            onNoInterface_.insert(socket.localAddress);
            socket.onUnmeasuredLink = false;
        } else {
            socket.onUnmeasuredLink = found->second;
        }
    }
}

}  // namespace pelorix::nettop

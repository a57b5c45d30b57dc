/*
 * Pairs each measured interface with the addresses listed under its name, keeping the input's
 * order and count. An interface the address list does not name still gets an entry, with no
 * addresses.
 */
#include "Pelorix/network/SystemNetworkInterfaceDetailsReader.h"

namespace pelorix {

std::vector<MeasuredInterfaceDetails> SystemNetworkInterfaceDetailsReader::readDetails(
    const std::vector<MeasuredInterface>& interfaces) const {
    // With nothing to look up, the system's address list is not read.
    if (interfaces.empty()) return {};
    const auto byName = addresses_->read();
    std::vector<MeasuredInterfaceDetails> result;
    result.reserve(interfaces.size());
    for (const auto& interface : interfaces) {
        MeasuredInterfaceDetails details{interface, {}};
        const auto found = byName.find(interface.id.name);
        if (found != byName.end()) {
            for (const auto& text : found->second.ipv4) details.localAddresses.push_back({LocalIPAddressFamily::ipv4, text});
            for (const auto& text : found->second.ipv6) details.localAddresses.push_back({LocalIPAddressFamily::ipv6, text});
        }
        result.push_back(std::move(details));
    }
    return result;
}

}  // namespace pelorix

/*
 * Turns a throughput state and a list of read addresses into the popover's connection rows, or
 * into a single status line when there is nothing to list. The sample decides which interfaces can
 * appear and in what order; the details only supply addresses, matched by interface id. Each
 * address of a listed interface becomes its own set of display texts, with the visible one
 * shortened by whole characters. Nothing is kept between calls, so the result depends on the two
 * arguments alone.
 */
#include "Pelorix/network/NetworkInterfaceDetails.h"

#include <map>
#include <unordered_map>


namespace pelorix {

namespace {

std::string familyLabelOf(LocalIPAddressFamily family) {
    return family == LocalIPAddressFamily::ipv4 ? "IPv4" : "IPv6";
}

std::string baseTitle(NetworkInterfaceFunctionalType type) {
    switch (type) {
        case NetworkInterfaceFunctionalType::wired: return "Ethernet";
        case NetworkInterfaceFunctionalType::wifiInfrastructure: return "Wi-Fi";
        case NetworkInterfaceFunctionalType::cellular: return "Cellular";
        case NetworkInterfaceFunctionalType::unknown: return "Network";
    }
    return "Network";
}

// Boundaries of the user-perceived characters of a UTF-8 text. Addresses are ASCII in practice;
// the conservative rule here keeps a code point and the combining marks after it together.
std::vector<std::size_t> characterStarts(const std::string& text) {
    // Holds byte offsets, not characters. Every pass moves on by at least one byte, so malformed
    // text still ends the loop. For "e", 0xCC 0x81, "x" the inner loop takes in both bytes of the
    // mark, and the starts are 0 and 3.
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size();) {
        starts.push_back(i);
        std::size_t next = i + 1;
        while (next < text.size()) {
            const auto byte = static_cast<unsigned char>(text[next]);
            if ((byte & 0xC0) == 0x80) {
                ++next;
                continue;
            }
            // U+0300..U+036F combining marks (0xCC 0x80 .. 0xCD 0xAF) and U+200D joiners stay attached.
            const bool combining = (byte == 0xCC) || (byte == 0xCD && next + 1 < text.size() &&
                                                      static_cast<unsigned char>(text[next + 1]) <= 0xAF);
            if (!combining) break;
            ++next;
        }
        i = next;
    }
    return starts;
}

std::string shortenedInTheMiddle(const std::string& text) {
    const auto starts = characterStarts(text);
    // The limit counts characters, not bytes. A longer text keeps 15 characters, the ellipsis and
    // the last 16, again 32 in all. A full 39-character IPv6 address keeps characters 0 to 14 and
    // 23 to 38 and loses the 8 between.
    if (starts.size() <= 32) return text;
    const std::size_t headEnd = starts[15];
    const std::size_t tailStart = starts[starts.size() - 16];
    return text.substr(0, headEnd) + "\u2026" + text.substr(tailStart);
}

}  // namespace

LocalIPAddressPresentation LocalIPAddressPresentation::make(const LocalIPAddress& address) {
    // The initialiser is positional and every field is a string, so a changed order would still
    // compile and put texts in the wrong places. Only the third value is shortened; the tooltip
    // and accessibility texts carry the whole address.
    const std::string label = familyLabelOf(address.family);
    return {label,
            address.value,
            shortenedInTheMiddle(address.value),
            address.value,
            label + " address",
            address.value,
            "Copy " + label + " address " + address.value};
}

NetworkInterfaceDetailsPresentation NetworkInterfaceDetailsPresentation::make(
    const NetworkThroughputState& throughputState, const std::vector<MeasuredInterfaceDetails>& interfaceDetails) {
    NetworkInterfaceDetailsPresentation presentation;
    if (throughputState.kind() == NetworkThroughputState::Kind::collecting) {
        presentation.status = NetworkSectionStatus{"hourglass", "Collecting connection details\u2026"};
        return presentation;
    }
    // Collecting was handled above, so a null sample here means that there is no reading to wait
    // for, which gets a different line from a sample with no interfaces.
    const auto* sample = throughputState.sample();
    if (!sample) {
        presentation.status = NetworkSectionStatus{"questionmark.circle", "Connection details are currently unavailable."};
        return presentation;
    }
    if (sample->measuredInterfaces.empty()) {
        presentation.status = NetworkSectionStatus{"cable.connector.slash", "No active physical connection."};
        return presentation;
    }

    std::unordered_map<NetworkInterfaceID, const MeasuredInterfaceDetails*> byIdentity;
    // The map points into the caller's vector, which stays unchanged during this call. If an id
    // occurs twice, emplace keeps the first entry.
    for (const auto& details : interfaceDetails) byIdentity.emplace(details.interface.id, &details);
    std::vector<const MeasuredInterfaceDetails*> listed;
    for (const auto& interface : sample->measuredInterfaces) {
        const auto found = byIdentity.find(interface.id);
        if (found != byIdentity.end() && !found->second->localAddresses.empty()) listed.push_back(found->second);
    }
    std::map<NetworkInterfaceFunctionalType, int> perType;
    // Counted in full before any title is built, because the first row of a type must already know
    // whether another follows. Interfaces without addresses are not counted, so they never force a
    // name onto the one that is shown.
    for (const auto* details : listed) ++perType[details->interface.functionalType];
    for (const auto* details : listed) {
        const auto type = details->interface.functionalType;
        std::string title = baseTitle(type);
        // Two listed wired interfaces named en0 and en5 become "Ethernet (en0)" and "Ethernet
        // (en5)"; one alone is just "Ethernet".
        if (type == NetworkInterfaceFunctionalType::unknown || perType[type] > 1) {
            title += " (" + details->interface.id.name + ")";
        }
        MeasuredInterfaceRowPresentation row{details->interface.id, std::move(title), {}};
        for (const auto& address : details->localAddresses) row.addresses.push_back(LocalIPAddressPresentation::make(address));
        presentation.rows.push_back(std::move(row));
    }
    // Covers interfaces with an empty address list as well as those with no entry in the details.
    // Listed ones are a subset of the measured ones, so the unsigned subtraction cannot wrap.
    const auto missing = sample->measuredInterfaces.size() - listed.size();
    if (missing == 1) {
        presentation.noLocalAddressSummary = "1 connection has no local IP address.";
    } else if (missing > 1) {
        presentation.noLocalAddressSummary = std::to_string(missing) + " connections have no local IP address.";
    }
    return presentation;
}

}  // namespace pelorix

/*
 * Extracts an IP address from a JSON reply and, separately, turns a public network status into the
 * texts to show and speak. The reply must be an object with a textual "ip" member that parses as
 * IPv4 or IPv6, or the result is empty. The presentation covers each kind of state with its
 * content, an optional hint and a spoken label.
 */
#include "Pelorix/network/PublicNetworkStatus.h"

#include <arpa/inet.h>

#include <nlohmann/json.hpp>

namespace pelorix {

namespace {

bool isBlank(char c) {
    // Compares against a fixed set, so the result depends on neither the locale nor the sign of
    // char.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string trimmed(const std::string& text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isBlank(text[begin])) ++begin;
    while (end > begin && isBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

bool isAddress(const std::string& text) {
    // Sixteen bytes hold an IPv6 address, the larger of the two; the parsed bytes are not used,
    // only whether parsing succeeded.
    unsigned char buffer[16];
    return inet_pton(AF_INET, text.c_str(), buffer) == 1 || inet_pton(AF_INET6, text.c_str(), buffer) == 1;
}

}  // namespace

std::optional<std::string> publicIPAddressFromEchoBody(std::string_view body) {
    // The last argument makes malformed JSON come back as a discarded value instead of an
    // exception.
    const auto json = nlohmann::json::parse(body, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return std::nullopt;
    const auto ip = json.find("ip");
    if (ip == json.end() || !ip->is_string()) return std::nullopt;
    // Trimmed first because inet_pton rejects surrounding blanks, such as a trailing newline
    // inside the string.
    const std::string address = trimmed(ip->get<std::string>());
    // An embedded NUL would end the text early for inet_pton: not an address.
    if (address.find('\0') != std::string::npos || !isAddress(address)) return std::nullopt;
    return address;
}

PublicNetworkStatusPresentation PublicNetworkStatusPresentation::make(const PublicNetworkStatusState& state) {
    using Content = NetworkSectionContent<Readings>;
    switch (state.kind) {
        case PublicNetworkStatusState::Kind::disabled:
            return {Content::status({"gearshape", "Off"}), "Enable Public Network Status in Settings.",
                    "Public network status is off."};
        case PublicNetworkStatusState::Kind::checking:
            return {Content::status({"globe", "Checking\u2026"}), std::nullopt, "Checking public network status."};
        case PublicNetworkStatusState::Kind::unavailable:
            return {Content::status({"questionmark.circle", "Unavailable"}),
                    "Public network status is currently unavailable.", "Public network status is unavailable."};
        case PublicNetworkStatusState::Kind::known: break;
    }
    // Falls back to empty text, so a known state without a status is not dereferenced.
    const std::string address = state.status ? state.status->publicIPAddress : std::string();
    return {Content::readings({"Connected", address}), std::nullopt,
            "Internet connectivity: connected, public IP address: " + address + "."};
}

}  // namespace pelorix

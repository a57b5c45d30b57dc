#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace pelorix::platform {

// What the Wi-Fi client reads of one nl80211 message: a netlink header, the generic-netlink
// header and the attributes, as one message of a datagram (its netlink length may be shorter
// than the bytes given, never longer). Every length is checked before it is read, because the
// bytes come from a socket and may be short or corrupt. A message whose netlink length is below
// both headers or runs past the bytes, or that holds an attribute whose length is below its own
// header or runs past the message, is malformed and yields nothing. An attribute of a known type
// too short for its value counts as absent; of two attributes of one type the later holds.

// One interface of an interface dump.
struct Nl80211InterfaceReply {
    std::uint32_t index = 0;
    std::uint32_t type = 0;  // an nl80211 interface type (station, access point, ...)
    std::string name;        // up to its terminating NUL
    std::optional<std::string> networkName;  // the SSID's bytes as sent
    std::optional<std::uint32_t> frequencyMHz;

    friend bool operator==(const Nl80211InterfaceReply&, const Nl80211InterfaceReply&) = default;
};

// None when malformed or without an index, a type or a name.
std::optional<Nl80211InterfaceReply> parseNl80211Interface(std::span<const std::uint8_t> message);

// One station of a station dump (the access point a station interface is associated with).
struct Nl80211StationReply {
    // From the station information's nested signal; none when absent or the nest is damaged.
    std::optional<std::int8_t> signalDBM;

    friend bool operator==(const Nl80211StationReply&, const Nl80211StationReply&) = default;
};

// None when malformed.
std::optional<Nl80211StationReply> parseNl80211Station(std::span<const std::uint8_t> message);

// The command of a message (what an event notifies); none when malformed.
std::optional<std::uint8_t> nl80211Command(std::span<const std::uint8_t> message);

}  // namespace pelorix::platform

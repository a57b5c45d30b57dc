#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "Pelorix/readers/NetworkInterfaceSnapshot.h"

namespace pelorix::platform {

// One interface of an RTM_GETLINK dump: what the counters reader needs of it.
struct RtnetlinkLink {
    std::uint32_t index = 0;
    std::uint32_t flags = 0;  // IFF_* bits
    std::string name;
    std::uint64_t receivedBytes = 0;
    std::uint64_t sentBytes = 0;
    // The link-layer address as the kernel holds it now (IFLA_ADDRESS); empty when none.
    std::vector<std::uint8_t> address{};

    friend bool operator==(const RtnetlinkLink&, const RtnetlinkLink&) = default;
};

struct RtnetlinkDumpPart {
    std::vector<RtnetlinkLink> links;
    bool done = false;  // the dump's closing message was in this datagram
};

// Parses one datagram of an RTM_GETLINK dump, reading every field with bounds checks (the
// buffer comes from a socket and may be short or corrupt):
// - a message length shorter than a netlink header, or running past the end, throws
//   LinuxRouteSnapshotError(malformedMessage), and so does an attribute whose length is below
//   its own header or runs past its message;
// - an error message throws systemCall with the kernel's errno (malformedMessage for a code no
//   errno can be);
// - a link message too short for its interface header, or without a name or byte counters,
//   is stepped over, as are messages of other types and of another sequence number;
// - counters come from IFLA_STATS64, else from the 32-bit IFLA_STATS;
// - an IFLA_ADDRESS longer than 32 bytes is ignored;
// - fewer than 4 trailing bytes are ignored.
RtnetlinkDumpPart parseRtnetlinkLinkDump(std::span<const std::uint8_t> datagram, std::uint32_t sequence);

// One interface of an RTM_GETSTATS dump asked for the 64-bit link statistics alone: its byte
// counters, without the name, flags and addresses a link dump repeats every time.
struct RtnetlinkLinkCounters {
    std::uint32_t index = 0;
    std::uint64_t receivedBytes = 0;
    std::uint64_t sentBytes = 0;

    friend bool operator==(const RtnetlinkLinkCounters&, const RtnetlinkLinkCounters&) = default;
};

struct RtnetlinkStatsDumpPart {
    std::vector<RtnetlinkLinkCounters> links;
    bool done = false;
};

// Parses one datagram of that statistics dump with the checks of parseRtnetlinkLinkDump; a
// statistics message too short for its header, of no interface, or without the 64-bit link
// statistics (IFLA_STATS_LINK_64) is stepped over.
RtnetlinkStatsDumpPart parseRtnetlinkStatsDump(std::span<const std::uint8_t> datagram, std::uint32_t sequence);

}  // namespace pelorix::platform

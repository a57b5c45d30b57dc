#include "platform/readers/RtnetlinkLinkParser.h"

#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>

#include <cstring>
#include <limits>
#include <optional>
#include <string_view>

#include "Pelorix/readers/UTF8Text.h"
#include "platform/readers/NetlinkAttributes.h"

namespace pelorix::platform {

namespace {

constexpr std::size_t alignedTo4(std::size_t length) {
    return (length + 3) & ~std::size_t{3};
}

[[noreturn]] void malformed() {
    throw LinuxRouteSnapshotError(RouteSnapshotErrorKind::malformedMessage);
}

struct LinkAttributes {
    std::optional<std::string> name;
    std::optional<std::uint64_t> received;
    std::optional<std::uint64_t> sent;
    bool has64BitCounters = false;
    std::vector<std::uint8_t> address;
};

constexpr std::size_t longestLinkAddress = 32;  // MAX_ADDR_LEN

void readAttribute(std::uint16_t type, std::span<const std::uint8_t> payload, LinkAttributes& out) {
    switch (type) {
        case IFLA_IFNAME: {
            std::string_view raw(reinterpret_cast<const char*>(payload.data()), payload.size());
            out.name = repairedUTF8(raw.substr(0, raw.find('\0')));
            break;
        }
        case IFLA_ADDRESS:
            if (payload.size() <= longestLinkAddress) out.address.assign(payload.begin(), payload.end());
            break;
        case IFLA_STATS64:
            if (payload.size() >= offsetof(rtnl_link_stats64, tx_bytes) + sizeof(std::uint64_t)) {
                out.received = loadUnaligned<std::uint64_t>(payload, offsetof(rtnl_link_stats64, rx_bytes));
                out.sent = loadUnaligned<std::uint64_t>(payload, offsetof(rtnl_link_stats64, tx_bytes));
                out.has64BitCounters = true;
            }
            break;
        case IFLA_STATS:
            if (!out.has64BitCounters &&
                payload.size() >= offsetof(rtnl_link_stats, tx_bytes) + sizeof(std::uint32_t)) {
                out.received = loadUnaligned<std::uint32_t>(payload, offsetof(rtnl_link_stats, rx_bytes));
                out.sent = loadUnaligned<std::uint32_t>(payload, offsetof(rtnl_link_stats, tx_bytes));
            }
            break;
        default: break;
    }
}

LinkAttributes readAttributes(std::span<const std::uint8_t> area) {
    LinkAttributes attributes;
    const bool whole =
        forEachNetlinkAttribute(area, [&attributes](std::uint16_t type, std::span<const std::uint8_t> payload) {
            readAttribute(type, payload, attributes);
        });
    if (!whole) malformed();
    return attributes;
}

std::optional<RtnetlinkLink> readLink(std::span<const std::uint8_t> message) {
    constexpr std::size_t attributesStart = NLMSG_ALIGN(sizeof(nlmsghdr)) + NLMSG_ALIGN(sizeof(ifinfomsg));
    if (message.size() < sizeof(nlmsghdr) + sizeof(ifinfomsg)) return std::nullopt;
    auto info = loadUnaligned<ifinfomsg>(message, NLMSG_ALIGN(sizeof(nlmsghdr)));
    auto attributes =
        message.size() > attributesStart ? readAttributes(message.subspan(attributesStart)) : LinkAttributes{};
    if (!attributes.name || attributes.name->empty() || !attributes.received || info.ifi_index <= 0) {
        return std::nullopt;
    }
    return RtnetlinkLink{static_cast<std::uint32_t>(info.ifi_index),
                         info.ifi_flags,
                         std::move(*attributes.name),
                         *attributes.received,
                         *attributes.sent,
                         std::move(attributes.address)};
}

std::optional<RtnetlinkLinkCounters> readCounters(std::span<const std::uint8_t> message) {
    constexpr std::size_t attributesStart = NLMSG_ALIGN(sizeof(nlmsghdr)) + NLMSG_ALIGN(sizeof(if_stats_msg));
    if (message.size() < sizeof(nlmsghdr) + sizeof(if_stats_msg)) return std::nullopt;
    const auto info = loadUnaligned<if_stats_msg>(message, NLMSG_ALIGN(sizeof(nlmsghdr)));
    std::optional<RtnetlinkLinkCounters> counters;
    if (message.size() > attributesStart) {
        const bool whole = forEachNetlinkAttribute(
            message.subspan(attributesStart), [&](std::uint16_t type, std::span<const std::uint8_t> payload) {
                if (type != IFLA_STATS_LINK_64 ||
                    payload.size() < offsetof(rtnl_link_stats64, tx_bytes) + sizeof(std::uint64_t)) {
                    return;  // the padding before the 64-bit figures, or figures too short
                }
                counters = RtnetlinkLinkCounters{
                    info.ifindex, loadUnaligned<std::uint64_t>(payload, offsetof(rtnl_link_stats64, rx_bytes)),
                    loadUnaligned<std::uint64_t>(payload, offsetof(rtnl_link_stats64, tx_bytes))};
            });
        if (!whole) malformed();
    }
    if (info.ifindex == 0) return std::nullopt;
    return counters;
}

// Hands each message of one dump datagram with `sequence` to `each(type, message)` after the
// checks every dump shares; true when the dump's closing message was in it.
template <typename Each>
bool forEachDumpMessage(std::span<const std::uint8_t> datagram, std::uint32_t sequence, Each&& each) {
    std::size_t offset = 0;
    while (datagram.size() - offset >= sizeof(std::uint32_t)) {
        const auto length = loadUnaligned<std::uint32_t>(datagram, offset);
        if (length < sizeof(nlmsghdr) || length > datagram.size() - offset) malformed();
        const auto message = datagram.subspan(offset, length);
        const auto header = loadUnaligned<nlmsghdr>(message, 0);
        offset += std::min(alignedTo4(length), datagram.size() - offset);
        if (header.nlmsg_seq != sequence) continue;

        if (header.nlmsg_type == NLMSG_DONE) return true;
        if (header.nlmsg_type == NLMSG_ERROR) {
            if (length < NLMSG_ALIGN(sizeof(nlmsghdr)) + sizeof(std::int32_t)) malformed();
            auto error = loadUnaligned<std::int32_t>(message, NLMSG_ALIGN(sizeof(nlmsghdr)));
            // The kernel sends a negated errno; the one value whose negation no int can hold is
            // no errno at all but a damaged message.
            if (error == std::numeric_limits<std::int32_t>::min()) malformed();
            if (error != 0)
                throw LinuxRouteSnapshotError(RouteSnapshotErrorKind::systemCall, error < 0 ? -error : error);
            continue;  // an acknowledgement
        }
        each(header.nlmsg_type, message);
    }
    return false;
}

}  // namespace

RtnetlinkDumpPart parseRtnetlinkLinkDump(std::span<const std::uint8_t> datagram, std::uint32_t sequence) {
    RtnetlinkDumpPart part;
    part.done = forEachDumpMessage(datagram, sequence, [&](std::uint16_t type, std::span<const std::uint8_t> message) {
        if (type != RTM_NEWLINK) return;
        if (auto link = readLink(message)) part.links.push_back(std::move(*link));
    });
    return part;
}

RtnetlinkStatsDumpPart parseRtnetlinkStatsDump(std::span<const std::uint8_t> datagram, std::uint32_t sequence) {
    RtnetlinkStatsDumpPart part;
    part.links.reserve(datagram.size() / 256);  // each interface's message is somewhat over 200 bytes
    part.done = forEachDumpMessage(datagram, sequence, [&](std::uint16_t type, std::span<const std::uint8_t> message) {
        if (type != RTM_NEWSTATS) return;
        if (auto counters = readCounters(message)) part.links.push_back(*counters);
    });
    return part;
}

}  // namespace pelorix::platform

#include "tools/nettop/SockDiagReplyParser.h"

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <linux/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <limits>
#include <optional>

#include "platform/readers/NetlinkAttributes.h"

namespace pelorix::nettop {

namespace {

using platform::forEachNetlinkAttribute;
using platform::loadUnaligned;

constexpr std::size_t alignedTo4(std::size_t length) { return (length + 3) & ~std::size_t{3}; }

// The first twelve bytes of an IPv4 address mapped into IPv6 (::ffff:a.b.c.d).
constexpr std::array<std::uint8_t, 12> ipv4Mapped{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};

bool isLoopback(std::uint8_t family, const __be32 (&address)[4]) {
    std::array<std::uint8_t, 16> bytes{};
    std::memcpy(bytes.data(), address, bytes.size());
    if (family == AF_INET) return bytes[0] == 127;
    static constexpr std::array<std::uint8_t, 16> ipv6Loopback{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    if (bytes == ipv6Loopback) return true;
    return std::equal(ipv4Mapped.begin(), ipv4Mapped.end(), bytes.begin()) && bytes[12] == 127;
}

IPAddress addressOf(std::uint8_t family, const __be32 (&address)[4]) {
    IPAddress result;
    result.family = family;
    std::memcpy(result.bytes.data(), address, result.bytes.size());
    if (family == AF_INET6 && std::equal(ipv4Mapped.begin(), ipv4Mapped.end(), result.bytes.begin())) {
        result.family = AF_INET;
        std::memmove(result.bytes.data(), result.bytes.data() + 12, 4);
    }
    if (result.family == AF_INET) std::fill(result.bytes.begin() + 4, result.bytes.end(), 0);
    return result;
}

// The socket of one reply when its first TCP info attribute is long enough for both counters;
// false when an attribute is damaged.
bool appendSocket(const inet_diag_msg& message, std::span<const std::uint8_t> attributes,
                  std::vector<SocketTraffic>& out) {
    std::optional<std::span<const std::uint8_t>> infoBytes;
    const bool whole = forEachNetlinkAttribute(attributes, [&infoBytes](std::uint16_t type, auto payload) {
        if (type == INET_DIAG_INFO && !infoBytes) infoBytes = payload;
    });
    if (!whole) return false;
    constexpr auto needed = offsetof(tcp_info, tcpi_bytes_received) + sizeof(__u64);
    if (!infoBytes || infoBytes->size() < needed) return true;
    tcp_info info{};
    std::memcpy(&info, infoBytes->data(), std::min(infoBytes->size(), sizeof info));
    SocketTraffic socket;
    socket.cookie = static_cast<std::uint64_t>(message.id.idiag_cookie[0]) |
                    (static_cast<std::uint64_t>(message.id.idiag_cookie[1]) << 32);
    socket.inode = message.idiag_inode;
    socket.bytesReceived = info.tcpi_bytes_received;
    socket.bytesSent = info.tcpi_bytes_acked;
    socket.loopback = isLoopback(message.idiag_family, message.id.idiag_src) ||
                      isLoopback(message.idiag_family, message.id.idiag_dst);
    socket.localAddress = addressOf(message.idiag_family, message.id.idiag_src);
    out.push_back(socket);
    return true;
}

}  // namespace

SockDiagDatagram parseSockDiagDatagram(std::span<const std::uint8_t> datagram, SockDiagSockets wanted) {
    SockDiagDatagram part;
    constexpr std::size_t messageHeader = NLMSG_ALIGN(sizeof(nlmsghdr));
    std::size_t offset = 0;
    while (datagram.size() - offset >= sizeof(nlmsghdr)) {
        const auto header = loadUnaligned<nlmsghdr>(datagram, offset);
        if (header.nlmsg_len < sizeof(nlmsghdr) || header.nlmsg_len > datagram.size() - offset) {
            part.malformed = true;
            return part;
        }
        const auto message = datagram.subspan(offset, header.nlmsg_len);
        offset += std::min(alignedTo4(header.nlmsg_len), datagram.size() - offset);

        if (header.nlmsg_type == NLMSG_DONE) {
            part.ended = true;
            return part;
        }
        if (header.nlmsg_type == NLMSG_ERROR) {
            part.ended = true;
            if (message.size() < messageHeader + sizeof(std::int32_t)) {
                part.malformed = true;
                return part;
            }
            const auto error = loadUnaligned<std::int32_t>(message, messageHeader);
            // The kernel sends a negated errno; the one value whose negation no int can hold is
            // no errno at all but a damaged message.
            if (error == std::numeric_limits<std::int32_t>::min()) {
                part.malformed = true;
                return part;
            }
            part.errorCode = error < 0 ? -error : error;
            return part;
        }
        if (header.nlmsg_type != SOCK_DIAG_BY_FAMILY) continue;
        if (message.size() < messageHeader + sizeof(inet_diag_msg)) continue;
        const auto socket = loadUnaligned<inet_diag_msg>(message, messageHeader);
        if (wanted == SockDiagSockets::heldOnly && socket.idiag_inode == 0) continue;
        const auto attributesStart = std::min(messageHeader + NLMSG_ALIGN(sizeof(inet_diag_msg)), message.size());
        if (!appendSocket(socket, message.subspan(attributesStart), part.sockets)) {
            part.malformed = true;
            return part;
        }
    }
    return part;
}

}  // namespace pelorix::nettop

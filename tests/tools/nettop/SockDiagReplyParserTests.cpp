/*
 * Checks parseSockDiagDatagram on netlink datagrams assembled in memory, so no kernel or socket
 * takes part. The put helpers append whole messages to one growing buffer, and the order of the
 * calls is the order in which the parser meets the messages. The tests then look at the sockets
 * kept, whether the dump ended, the kernel's error code and whether the bytes were damaged.
 * Together they separate messages that are merely skipped from damage, which stops the parsing but
 * keeps the sockets read before it.
 */
#include "tools/nettop/SockDiagReplyParser.h"

#include <gtest/gtest.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "tests/support/NetlinkMessageBytes.h"

namespace pelorix::nettop {
namespace {

using Bytes = testing::NetlinkBytes;
using testing::appendAttribute;
using testing::appendValue;
using testing::closeMessage;

// The defaults describe a socket that both filter modes keep, so a test names only the fields that
// make its case different.
struct Socket {
    std::uint8_t family = AF_INET;
    std::uint32_t inode = 100;
    // Wider than 32 bits and with unequal halves, 2 low and 1 high, so a lost or swapped half
    // changes the value.
    std::uint64_t cookie = 0x1'0000'0002;
    std::uint8_t firstSourceByte = 10;
    bool sourceMappedFromIPv4 = false;  // ::ffff:<firstSourceByte>.0.0.1
    std::uint64_t received = 1000, sent = 2000;
    std::size_t infoBytes = sizeof(tcp_info);  // 0: no TCP info attribute
    std::uint16_t type = SOCK_DIAG_BY_FAMILY;
};

// Writes the header, the inet_diag_msg and, if asked for, one INET_DIAG_INFO attribute. The header
// goes in with length 0; closeMessage gets the start offset and completes the message once its
// size is settled.
void putSocket(Bytes& bytes, const Socket& socket) {
    const auto start = bytes.size();
    appendValue(bytes, nlmsghdr{0, socket.type, NLM_F_MULTI, 1, 0});
    inet_diag_msg message{};
    message.idiag_family = socket.family;
    message.idiag_inode = socket.inode;
    message.id.idiag_cookie[0] = static_cast<std::uint32_t>(socket.cookie);
    message.id.idiag_cookie[1] = static_cast<std::uint32_t>(socket.cookie >> 32);
    std::memcpy(message.id.idiag_src, &socket.firstSourceByte, 1);
    // Replaces all 16 source bytes, the single byte written just above included.
    if (socket.sourceMappedFromIPv4) {
        const std::array<std::uint8_t, 16> mapped{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, socket.firstSourceByte, 0, 0, 1};
        std::memcpy(message.id.idiag_src, mapped.data(), mapped.size());
    }
    // Four equal bytes, so byte order does not matter. This remote address is not loopback, so a
    // result that depends on loopback has to come from the source address.
    message.id.idiag_dst[0] = 0x08080808;
    appendValue(bytes, message);
    if (socket.infoBytes > 0) {
        tcp_info info{};
        info.tcpi_bytes_received = socket.received;
        info.tcpi_bytes_acked = socket.sent;
        std::vector<std::uint8_t> infoBytes(socket.infoBytes);
        // A smaller infoBytes cuts off the end of the struct; a larger one leaves zeros after it,
        // and the minimum keeps the copy from reading past info.
        std::memcpy(infoBytes.data(), &info, std::min(socket.infoBytes, sizeof info));
        appendAttribute(bytes, INET_DIAG_INFO, infoBytes.data(), infoBytes.size());
    }
    closeMessage(bytes, start);
}

void putDone(Bytes& bytes) {
    const auto start = bytes.size();
    appendValue(bytes, nlmsghdr{0, NLMSG_DONE, NLM_F_MULTI, 1, 0});
    appendValue(bytes, std::int32_t{0});
    closeMessage(bytes, start);
}

// The code is a negative errno, as the kernel sends it. Nothing follows it, so the parser has to
// manage with the code alone.
void putError(Bytes& bytes, std::int32_t code) {
    const auto start = bytes.size();
    appendValue(bytes, nlmsghdr{0, NLMSG_ERROR, 0, 1, 0});
    appendValue(bytes, code);
    closeMessage(bytes, start);
}

TEST(SockDiagReplyParser, ReadsSocketsUntilTheDumpEnds) {
    Bytes bytes;
    putSocket(bytes, {.firstSourceByte = 127});
    putSocket(bytes, {.family = AF_INET6, .inode = 7, .cookie = 9, .received = 5'000'000'000ULL, .sent = 3});
    putSocket(bytes, {.inode = 0, .cookie = 11});                     // time-wait: held by nobody
    putSocket(bytes, {.cookie = 12, .infoBytes = 0});                 // no TCP info
    // tcpi_bytes_acked lies before the cut and tcpi_bytes_received starts right at it: the sent
    // count is there, the received one is not, and the socket is left out.
    putSocket(bytes, {.cookie = 13, .infoBytes = offsetof(tcp_info, tcpi_bytes_received)});  // too short for it
    putSocket(bytes, {.cookie = 14, .type = NLMSG_NOOP});             // another message type
    // Its length field is consistent, only the 4-byte payload is smaller than an inet_diag_msg, so
    // it is skipped and malformed stays false.
    const auto start = bytes.size();  // a reply too short for its socket header
    appendValue(bytes, nlmsghdr{0, SOCK_DIAG_BY_FAMILY, 0, 1, 0});
    appendValue(bytes, std::uint32_t{0});
    closeMessage(bytes, start);
    putDone(bytes);
    putSocket(bytes, {.cookie = 15});  // after the end

    const auto held = parseSockDiagDatagram(bytes, SockDiagSockets::heldOnly);
    EXPECT_TRUE(held.ended);
    EXPECT_FALSE(held.malformed);
    EXPECT_FALSE(held.errorCode);
    const IPAddress loopback{AF_INET, {127}};
    const IPAddress ipv6{AF_INET6, {10}};
    EXPECT_EQ(held.sockets, (std::vector<SocketTraffic>{{0x1'0000'0002, 100, 1000, 2000, true, loopback},
                                                        {9, 7, 5'000'000'000ULL, 3, false, ipv6}}));

    // Only the socket with inode 0 joins the two from before; those without usable TCP info stay
    // out in this mode too.
    const auto all = parseSockDiagDatagram(bytes, SockDiagSockets::all);
    ASSERT_EQ(all.sockets.size(), 3u);
    EXPECT_EQ(all.sockets[2].cookie, 11u) << "a destroy notice carries no inode";
}

// A dual-stack socket's IPv4 peer shows as an IPv4 address mapped into IPv6: its local address
// is the IPv4 address an interface holds.
TEST(SockDiagReplyParser, ALocalAddressMappedFromIPv4IsTheIPv4Address) {
    Bytes bytes;
    putSocket(bytes, {.family = AF_INET6, .firstSourceByte = 172, .sourceMappedFromIPv4 = true});
    const auto parsed = parseSockDiagDatagram(bytes, SockDiagSockets::heldOnly);
    ASSERT_EQ(parsed.sockets.size(), 1u);
    // The family changes as well: the 12 prefix bytes are dropped and the last four, 172, 0, 0, 1,
    // become an AF_INET address.
    EXPECT_EQ(parsed.sockets[0].localAddress, (IPAddress{AF_INET, {172, 0, 0, 1}}));
}

TEST(SockDiagReplyParser, ReportsTheKernelsErrorAndIgnoresShortTails) {
    Bytes error;
    putSocket(error, {});
    putError(error, -ENOBUFS);
    const auto part = parseSockDiagDatagram(error, SockDiagSockets::heldOnly);
    EXPECT_TRUE(part.ended);
    // The sign is turned round: -ENOBUFS in the message is reported as ENOBUFS, and the socket
    // read before it is kept.
    EXPECT_EQ(part.errorCode, ENOBUFS);
    EXPECT_EQ(part.sockets.size(), 1u);

    Bytes tail;
    putSocket(tail, {});
    // A header takes 16 bytes. Read as a length, the first four of these would be enormous, so the
    // parser must check the remaining size before it looks at them.
    tail.insert(tail.end(), 12, 0xFF);  // fewer bytes than a message header
    const auto trailing = parseSockDiagDatagram(tail, SockDiagSockets::heldOnly);
    EXPECT_FALSE(trailing.malformed);
    EXPECT_FALSE(trailing.ended);
    EXPECT_EQ(trailing.sockets.size(), 1u);
}

TEST(SockDiagReplyParser, MarksDamagedDatagramsAndKeepsWhatCameBefore) {
    // The length is the first field of both nlmsghdr and rtattr, so writing at the start of either
    // replaces it: 32 bits for a message, 16 for an attribute.
    const auto setLength = [](Bytes& bytes, std::size_t at, std::uint32_t length) {
        std::memcpy(bytes.data() + at, &length, sizeof(length));
    };
    const auto setAttributeLength = [](Bytes& bytes, std::size_t at, std::uint16_t length) {
        std::memcpy(bytes.data() + at, &length, sizeof(length));
    };
    constexpr std::size_t attribute = NLMSG_HDRLEN + sizeof(inet_diag_msg);  // in a socket message
    struct Case {
        const char* what;
        std::function<void(Bytes&, std::size_t second)> damage;
    };
    const std::vector<Case> cases{
        {"message length below a header", [&](Bytes& b, std::size_t at) { setLength(b, at, 8); }},
        {"message length past the datagram", [&](Bytes& b, std::size_t at) { setLength(b, at, 4096); }},
        {"attribute length below its header",
         [&](Bytes& b, std::size_t at) { setAttributeLength(b, at + attribute, 2); }},
        {"attribute length past its message",
         [&](Bytes& b, std::size_t at) { setAttributeLength(b, at + attribute, 4000); }},
        {"error message without a code",
         [&](Bytes& b, std::size_t at) {
             b.resize(at);
             const auto start = b.size();
             appendValue(b, nlmsghdr{0, NLMSG_ERROR, 0, 1, 0});
             closeMessage(b, start);
         }},
        {"error code no errno can be",
         [&](Bytes& b, std::size_t at) {
             b.resize(at);
             // The lowest 32-bit value has no positive counterpart, so negating it would overflow;
             // it counts as damage and yields no error code.
             putError(b, std::numeric_limits<std::int32_t>::min());
         }},
    };
    for (const auto& [what, damage] : cases) {
        Bytes bytes;
        putSocket(bytes, {});
        const auto second = bytes.size();
        putSocket(bytes, {.cookie = 5});
        putSocket(bytes, {.cookie = 6});
        damage(bytes, second);
        const auto part = parseSockDiagDatagram(bytes, SockDiagSockets::all);
        EXPECT_TRUE(part.malformed) << what;
        EXPECT_FALSE(part.errorCode) << what;
        // Just the first of the three sockets: the parser does not search for the intact third one
        // beyond the damage.
        ASSERT_EQ(part.sockets.size(), 1u) << what;
        EXPECT_EQ(part.sockets[0].cookie, 0x1'0000'0002u) << what;
    }
}

}  // namespace
}  // namespace pelorix::nettop

#include "tools/nettop/TCPSocketStatistics.h"

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <optional>

namespace pelorix::nettop {

namespace {

constexpr unsigned tcpListenState = 10;  // TCP_LISTEN: listening sockets carry no traffic

class NetlinkSocket {
public:
    NetlinkSocket() : fd_(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG)) {}
    ~NetlinkSocket() {
        if (fd_ >= 0) ::close(fd_);
    }
    NetlinkSocket(const NetlinkSocket&) = delete;
    NetlinkSocket& operator=(const NetlinkSocket&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

bool isLoopback(std::uint8_t family, const __be32* address) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(address);
    if (family == AF_INET) return bytes[0] == 127;
    static constexpr std::array<std::uint8_t, 16> ipv6Loopback{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    if (std::memcmp(bytes, ipv6Loopback.data(), 16) == 0) return true;
    static constexpr std::array<std::uint8_t, 12> ipv4Mapped{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    return std::memcmp(bytes, ipv4Mapped.data(), 12) == 0 && bytes[12] == 127;
}

// The byte counters of one reply, when it carries TCP info long enough to hold them. A listed
// socket without an inode is no longer held by any process (time-wait); a destroyed one never is.
void appendSocket(const inet_diag_msg& message, int attributesLength, std::vector<SocketTraffic>& out,
                  bool requiresInode = true) {
    if (requiresInode && message.idiag_inode == 0) return;
    auto* attribute = reinterpret_cast<const rtattr*>(&message + 1);
    for (; RTA_OK(attribute, attributesLength); attribute = RTA_NEXT(attribute, attributesLength)) {
        if (attribute->rta_type != INET_DIAG_INFO) continue;
        constexpr auto needed = offsetof(tcp_info, tcpi_bytes_received) + sizeof(__u64);
        if (RTA_PAYLOAD(attribute) < needed) return;
        tcp_info info{};
        std::memcpy(&info, RTA_DATA(attribute), std::min<std::size_t>(RTA_PAYLOAD(attribute), sizeof info));
        SocketTraffic socket;
        socket.cookie = static_cast<std::uint64_t>(message.id.idiag_cookie[0]) |
                        (static_cast<std::uint64_t>(message.id.idiag_cookie[1]) << 32);
        socket.inode = message.idiag_inode;
        socket.bytesReceived = info.tcpi_bytes_received;
        socket.bytesSent = info.tcpi_bytes_acked;
        socket.loopback = isLoopback(message.idiag_family, message.id.idiag_src) ||
                          isLoopback(message.idiag_family, message.id.idiag_dst);
        out.push_back(socket);
        return;
    }
}

std::optional<SocketStatisticsError> dumpFamily(std::uint8_t family, std::vector<SocketTraffic>& out) {
    NetlinkSocket netlink;
    if (netlink.fd() < 0) return SocketStatisticsError{errno, "socket"};

    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } query{};
    query.header.nlmsg_len = sizeof query;
    query.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    query.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    query.request.sdiag_family = family;
    query.request.sdiag_protocol = IPPROTO_TCP;
    query.request.idiag_ext = 1U << (INET_DIAG_INFO - 1);
    query.request.idiag_states = ~(1U << tcpListenState);
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(netlink.fd(), &query, sizeof query, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0) {
        return SocketStatisticsError{errno, "sendto"};
    }

    alignas(nlmsghdr) std::array<char, 32768> buffer{};
    while (true) {
        const ssize_t received = ::recv(netlink.fd(), buffer.data(), buffer.size(), 0);
        if (received < 0) {
            if (errno == EINTR) continue;
            return SocketStatisticsError{errno, "recv"};
        }
        int remaining = static_cast<int>(received);
        for (auto* header = reinterpret_cast<nlmsghdr*>(buffer.data()); NLMSG_OK(header, remaining);
             header = NLMSG_NEXT(header, remaining)) {
            if (header->nlmsg_type == NLMSG_DONE) return std::nullopt;
            if (header->nlmsg_type == NLMSG_ERROR) {
                const auto* error = static_cast<const nlmsgerr*>(NLMSG_DATA(header));
                return SocketStatisticsError{-error->error, "sock_diag"};
            }
            if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY) continue;
            const auto* message = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
            const int attributesLength = static_cast<int>(header->nlmsg_len - NLMSG_LENGTH(sizeof *message));
            appendSocket(*message, attributesLength, out);
        }
        if (received == 0) return std::nullopt;
    }
}

// Each sock_diag message of a buffer; false at the end of a dump or on an error.
template <typename Each>
bool forEachMessage(char* buffer, int length, Each each) {
    for (auto* header = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(header, length);
         header = NLMSG_NEXT(header, length)) {
        if (header->nlmsg_type == NLMSG_DONE || header->nlmsg_type == NLMSG_ERROR) return false;
        if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY) continue;
        if (header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) continue;
        const auto* message = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
        each(*message, static_cast<int>(header->nlmsg_len - NLMSG_LENGTH(sizeof *message)));
    }
    return true;
}

}  // namespace

std::optional<TCPSocketDestroyNotices> TCPSocketDestroyNotices::open() {
    const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_SOCK_DIAG);
    if (fd < 0) return std::nullopt;
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    local.nl_groups = (1U << (SKNLGRP_INET_TCP_DESTROY - 1)) | (1U << (SKNLGRP_INET6_TCP_DESTROY - 1));
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    // A burst of closing connections must not overflow the queue between two drains.
    const int bytes = 1 << 20;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
    return TCPSocketDestroyNotices(fd);
}

TCPSocketDestroyNotices::~TCPSocketDestroyNotices() {
    if (fd_ >= 0) ::close(fd_);
}

void TCPSocketDestroyNotices::drain(std::vector<SocketTraffic>& out) {
    alignas(nlmsghdr) std::array<char, 32768> buffer{};
    for (;;) {
        const ssize_t received = ::recv(fd_, buffer.data(), buffer.size(), 0);
        if (received < 0 && errno == EINTR) continue;
        if (received <= 0) return;  // nothing more now (or the queue overflowed: those are lost)
        forEachMessage(buffer.data(), static_cast<int>(received), [&out](const inet_diag_msg& message, int length) {
            appendSocket(message, length, out, false);
        });
    }
}

std::variant<std::vector<SocketTraffic>, SocketStatisticsError> readTCPSocketStatistics() {
    std::vector<SocketTraffic> sockets;
    for (std::uint8_t family : {std::uint8_t{AF_INET}, std::uint8_t{AF_INET6}}) {
        if (auto error = dumpFamily(family, sockets)) return *error;
    }
    return sockets;
}

}  // namespace pelorix::nettop

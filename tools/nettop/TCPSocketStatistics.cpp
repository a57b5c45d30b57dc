#include "tools/nettop/TCPSocketStatistics.h"

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <span>

#include "tools/nettop/SockDiagReplyParser.h"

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
        const auto part = parseSockDiagDatagram(
            std::span(reinterpret_cast<const std::uint8_t*>(buffer.data()), static_cast<std::size_t>(received)),
            SockDiagSockets::heldOnly);
        out.insert(out.end(), part.sockets.begin(), part.sockets.end());
        if (part.malformed) return SocketStatisticsError{EBADMSG, "sock_diag"};
        if (part.errorCode) return SocketStatisticsError{*part.errorCode, "sock_diag"};
        if (part.ended) return std::nullopt;
        if (received == 0) return std::nullopt;
    }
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
        // A damaged datagram loses only its own notices; the next one is read as usual.
        const auto part = parseSockDiagDatagram(
            std::span(reinterpret_cast<const std::uint8_t*>(buffer.data()), static_cast<std::size_t>(received)),
            SockDiagSockets::all);
        out.insert(out.end(), part.sockets.begin(), part.sockets.end());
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

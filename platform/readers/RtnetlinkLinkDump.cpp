#include "platform/readers/RtnetlinkLinkDump.h"

#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <vector>

namespace pelorix::platform {

namespace {

[[noreturn]] void failedCall() {
    throw LinuxRouteSnapshotError(RouteSnapshotErrorKind::systemCall, errno);
}

int openRouteSocket(std::chrono::milliseconds receiveTimeout) {
    int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0) failedCall();
    timeval timeout{};
    timeout.tv_sec = static_cast<time_t>(receiveTimeout.count() / 1000);
    timeout.tv_usec = static_cast<suseconds_t>((receiveTimeout.count() % 1000) * 1000);
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout)) < 0) {
        const int error = errno;
        ::close(fd);
        throw LinuxRouteSnapshotError(RouteSnapshotErrorKind::systemCall, error);
    }
    return fd;
}

// Dump datagrams are at most a few pages; a larger buffer only guards against truncation.
constexpr std::size_t datagramCapacity = 64 * 1024;

// Receives one datagram from the kernel into `buffer`, skipping any other sender; returns its
// length.
std::size_t receiveFromKernel(int fd, std::vector<std::uint8_t>& buffer) {
    for (;;) {
        sockaddr_nl sender{};
        iovec io{buffer.data(), buffer.size()};
        msghdr message{};
        message.msg_name = &sender;
        message.msg_namelen = sizeof(sender);
        message.msg_iov = &io;
        message.msg_iovlen = 1;
        ssize_t received = ::recvmsg(fd, &message, 0);
        if (received < 0) {
            if (errno == EINTR) continue;
            failedCall();
        }
        if (message.msg_flags & MSG_TRUNC) throw LinuxRouteSnapshotError(RouteSnapshotErrorKind::malformedMessage);
        if (sender.nl_family != AF_NETLINK || sender.nl_pid != 0) continue;
        return static_cast<std::size_t>(received);
    }
}

template <typename Body>
void sendDumpRequest(int fd, std::uint16_t type, std::uint32_t sequence, const Body& body) {
    struct {
        nlmsghdr header;
        Body body;
    } request{};
    request.header.nlmsg_len = sizeof(request);
    request.header.nlmsg_type = type;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = sequence;
    request.body = body;

    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    while (::sendto(fd, &request, sizeof(request), 0, reinterpret_cast<sockaddr*>(&kernel), sizeof(kernel)) < 0) {
        if (errno != EINTR) failedCall();
    }
}

}  // namespace

void sendRtnetlinkLinkDumpRequest(int fd, std::uint32_t sequence) {
    ifinfomsg info{};
    info.ifi_family = AF_UNSPEC;
    sendDumpRequest(fd, RTM_GETLINK, sequence, info);
}

void sendRtnetlinkStatsDumpRequest(int fd, std::uint32_t sequence) {
    if_stats_msg stats{};
    stats.family = AF_UNSPEC;
    stats.filter_mask = IFLA_STATS_FILTER_BIT(IFLA_STATS_LINK_64);
    sendDumpRequest(fd, RTM_GETSTATS, sequence, stats);
}

std::vector<RtnetlinkLink> fetchRtnetlinkLinks(std::chrono::milliseconds receiveTimeout) {
    return RtnetlinkLinkDumper(receiveTimeout).fetch();
}

RtnetlinkLinkDumper::RtnetlinkLinkDumper(std::chrono::milliseconds receiveTimeout) : receiveTimeout_(receiveTimeout) {}

RtnetlinkLinkDumper::~RtnetlinkLinkDumper() {
    close();
}

void RtnetlinkLinkDumper::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

std::vector<RtnetlinkLink> RtnetlinkLinkDumper::fetch() {
    std::vector<RtnetlinkLink> links;
    dump(sendRtnetlinkLinkDumpRequest, [&](std::span<const std::uint8_t> datagram, std::uint32_t sequence) {
        auto part = parseRtnetlinkLinkDump(datagram, sequence);
        for (auto& link : part.links) links.push_back(std::move(link));
        return part.done;
    });
    return links;
}

std::vector<RtnetlinkLinkCounters> RtnetlinkLinkDumper::fetchCounters() {
    std::vector<RtnetlinkLinkCounters> counters;
    dump(sendRtnetlinkStatsDumpRequest, [&](std::span<const std::uint8_t> datagram, std::uint32_t sequence) {
        auto part = parseRtnetlinkStatsDump(datagram, sequence);
        counters.insert(counters.end(), part.links.begin(), part.links.end());
        return part.done;
    });
    return counters;
}

void RtnetlinkLinkDumper::dump(void (*request)(int fd, std::uint32_t sequence),
                               const std::function<bool(std::span<const std::uint8_t>, std::uint32_t)>& part) {
    std::lock_guard guard(lock_);
    try {
        if (fd_ < 0) fd_ = openRouteSocket(receiveTimeout_);
        if (buffer_.empty()) buffer_.resize(datagramCapacity);
        const std::uint32_t sequence = ++sequence_;
        request(fd_, sequence);
        for (;;) {
            auto length = receiveFromKernel(fd_, buffer_);
            if (length == 0) throw LinuxRouteSnapshotError(RouteSnapshotErrorKind::malformedMessage);
            if (part(std::span(buffer_.data(), length), sequence)) return;
        }
    } catch (...) {
        close();  // whatever is left of a broken dump must not meet the next one
        throw;
    }
}

}  // namespace pelorix::platform

#include "platform/readers/RtnetlinkLinkDump.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace pelorix::platform {

namespace {

[[noreturn]] void failedCall() { throw LinuxRouteSnapshotError(RouteSnapshotErrorKind::systemCall, errno); }

class NetlinkSocket {
public:
    NetlinkSocket() : fd_(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE)) {
        if (fd_ < 0) failedCall();
    }
    ~NetlinkSocket() { ::close(fd_); }
    NetlinkSocket(const NetlinkSocket&) = delete;
    NetlinkSocket& operator=(const NetlinkSocket&) = delete;

    int fd() const { return fd_; }

private:
    int fd_;
};

constexpr std::uint32_t dumpSequence = 1;
// Dump datagrams are at most a few pages; a larger buffer only guards against truncation.
constexpr std::size_t datagramCapacity = 64 * 1024;

void sendDumpRequest(int fd) {
    struct {
        nlmsghdr header;
        ifinfomsg info;
    } request{};
    request.header.nlmsg_len = sizeof(request);
    request.header.nlmsg_type = RTM_GETLINK;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = dumpSequence;
    request.info.ifi_family = AF_UNSPEC;

    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    while (::sendto(fd, &request, sizeof(request), 0, reinterpret_cast<sockaddr*>(&kernel), sizeof(kernel)) < 0) {
        if (errno != EINTR) failedCall();
    }
}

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

}  // namespace

std::vector<RtnetlinkLink> fetchRtnetlinkLinks(std::chrono::milliseconds receiveTimeout) {
    NetlinkSocket socket;
    timeval timeout{};
    timeout.tv_sec = static_cast<time_t>(receiveTimeout.count() / 1000);
    timeout.tv_usec = static_cast<suseconds_t>((receiveTimeout.count() % 1000) * 1000);
    if (::setsockopt(socket.fd(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout)) < 0) failedCall();
    sendDumpRequest(socket.fd());

    std::vector<RtnetlinkLink> links;
    std::vector<std::uint8_t> buffer(datagramCapacity);
    for (;;) {
        auto length = receiveFromKernel(socket.fd(), buffer);
        if (length == 0) throw LinuxRouteSnapshotError(RouteSnapshotErrorKind::malformedMessage);
        auto part = parseRtnetlinkLinkDump(std::span(buffer.data(), length), dumpSequence);
        for (auto& link : part.links) links.push_back(std::move(link));
        if (part.done) return links;
    }
}

}  // namespace pelorix::platform

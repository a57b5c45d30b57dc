#include "platform/readers/LinuxLocalAddressChangeWatch.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>

namespace pelorix::platform {

namespace {

// Enough to drain a burst of notifications in one call without letting a storm of them hold the
// caller; whatever is left is read at the next question, which then reports a change again.
constexpr int maximumReceivesPerQuestion = 64;

}  // namespace

LinuxLocalAddressChangeWatch::LinuxLocalAddressChangeWatch(Watched watched) {
    const int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (fd < 0) return;
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    local.nl_groups = RTMGRP_LINK;
    if (watched == Watched::linksAndAddresses) local.nl_groups |= RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR;
    if (bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        ::close(fd);
        return;
    }
    fd_ = fd;
}

LinuxLocalAddressChangeWatch::~LinuxLocalAddressChangeWatch() {
    close();
}

void LinuxLocalAddressChangeWatch::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool LinuxLocalAddressChangeWatch::takeChanges() {
    if (fd_ < 0) return true;
    bool changed = false;
    for (int receive = 0; receive < maximumReceivesPerQuestion; ++receive) {
        // Only that a notification came matters, not what it says: a short buffer drops the rest
        // of each message.
        std::array<std::uint8_t, 256> buffer;
        sockaddr_nl sender{};
        socklen_t senderLength = sizeof sender;
        const ssize_t received = recvfrom(fd_, buffer.data(), buffer.size(), MSG_DONTWAIT,
                                          reinterpret_cast<sockaddr*>(&sender), &senderLength);
        if (received >= 0) {
            // Only the kernel speaks for the kernel's tables.
            if (received > 0 && senderLength >= sizeof sender && sender.nl_pid == 0) changed = true;
            continue;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return changed;
        if (errno == ENOBUFS) {
            // The kernel dropped notifications it could not queue: what they said is unknown.
            changed = true;
            continue;
        }
        close();
        return true;
    }
    return true;
}

}  // namespace pelorix::platform

// The watch against the real kernel: each test runs in a child process with a network namespace
// of its own, where it can bring interfaces up and add addresses without touching this machine's.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <linux/ipv6.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/readers/LinuxLocalAddressChangeWatch.h"

namespace pelorix::platform {
namespace {

// Exit codes of the child; the child only makes system calls, so it is safe after fork. A refused
// namespace ends it with namespaceRefused plus the errno of the last refusal.
constexpr int namespaceRefused = 100;

// A network namespace of its own: directly where the process may (CAP_SYS_ADMIN), else inside a
// user namespace of its own, which gives it the rights over that network namespace. 0, or the
// errno of the last refusal.
int enterOwnNetworkNamespace() {
    if (unshare(CLONE_NEWNET) == 0) return 0;
    if (unshare(CLONE_NEWUSER | CLONE_NEWNET) == 0) return 0;
    return errno;
}

bool bringLoopbackUp() {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    request.ifr_flags = IFF_UP | IFF_LOOPBACK | IFF_RUNNING;
    const bool done = fd >= 0 && ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    if (fd >= 0) close(fd);
    return done;
}

// Adds 10.77.x.y on the alias lo:<alias>.
bool addIPv4Address(int alias) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq request{};
    std::snprintf(request.ifr_name, IFNAMSIZ, "lo:%d", alias);
    auto* address = reinterpret_cast<sockaddr_in*>(&request.ifr_addr);
    address->sin_family = AF_INET;
    address->sin_addr.s_addr = htonl((10u << 24) | (77u << 16) | static_cast<unsigned>(alias));
    const bool done = fd >= 0 && ioctl(fd, SIOCSIFADDR, &request) == 0;
    if (fd >= 0) close(fd);
    return done;
}

bool addIPv6Address() {
    const int fd = socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    in6_ifreq request{};
    inet_pton(AF_INET6, "2001:db8::77", &request.ifr6_addr);
    request.ifr6_prefixlen = 128;
    request.ifr6_ifindex = static_cast<int>(if_nametoindex("lo"));
    const bool done = fd >= 0 && ioctl(fd, SIOCSIFADDR, &request) == 0;
    if (fd >= 0) close(fd);
    return done;
}

// Runs `steps` (returns 0, or the number of the step that failed) in a child with its own network
// namespace; skips where this machine allows none.
template <typename Steps>
void runInOwnNetworkNamespace(Steps steps) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int refusal = enterOwnNetworkNamespace();
        _exit(refusal == 0 ? steps() : namespaceRefused + std::min(refusal, 155));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "child ended by signal " << WTERMSIG(status);
    if (WEXITSTATUS(status) >= namespaceRefused) {
        GTEST_SKIP() << "needs namespace network: unshare refused one, as it did a user namespace's ("
                     << std::strerror(WEXITSTATUS(status) - namespaceRefused) << ")";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0) << "step " << WEXITSTATUS(status) << " failed";
}

TEST(LinuxLocalAddressChangeWatch, ReportsLinkAndAddressChangesOnceEach) {
    runInOwnNetworkNamespace([] {
        LinuxLocalAddressChangeWatch watch;
        if (!watch.isWatching()) return 1;
        if (watch.takeChanges()) return 2;  // a new namespace where nothing happened yet
        using Change = bool (*)();
        const std::array<Change, 3> changes{
            bringLoopbackUp,                   // a link changes (and gains its addresses)
            [] { return addIPv4Address(1); },  // an IPv4 address is added
            addIPv6Address,                    // an IPv6 address is added
        };
        int step = 3;
        for (const auto change : changes) {
            if (!change()) return step;
            if (!watch.takeChanges()) return step + 1;
            if (watch.takeChanges()) return step + 2;  // reported once, then quiet again
            step += 3;
        }
        return 0;
    });
}

TEST(LinuxLocalAddressChangeWatch, DroppedNotificationsCountAsAChangeAndTheWatchGoesOn) {
    runInOwnNetworkNamespace([] {
        LinuxLocalAddressChangeWatch watch;
        // A second subscriber shows that the kernel really dropped notifications.
        const int witness = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
        sockaddr_nl local{};
        local.nl_family = AF_NETLINK;
        local.nl_groups = RTMGRP_IPV4_IFADDR;
        if (witness < 0 || bind(witness, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) return 1;
        if (!bringLoopbackUp() || !watch.takeChanges()) return 2;
        for (int alias = 1; alias <= 2'000; ++alias) {
            if (!addIPv4Address(alias)) return 3;
        }
        bool witnessOverflowed = false;
        std::array<char, 256> buffer;
        for (;;) {
            if (recv(witness, buffer.data(), buffer.size(), MSG_DONTWAIT) >= 0) continue;
            if (errno == EAGAIN) break;
            if (errno != ENOBUFS) return 9;
            witnessOverflowed = true;
        }
        if (!witnessOverflowed) return 4;
        if (!watch.takeChanges()) return 5;
        int questions = 0;
        while (watch.takeChanges()) {
            if (++questions > 1'000) return 6;  // never drained: the watch gave up
        }
        if (!watch.isWatching()) return 7;
        if (!addIPv4Address(2'001) || !watch.takeChanges()) return 8;
        return 0;
    });
}

}  // namespace
}  // namespace pelorix::platform

// Sockets on links the network's rates leave out (a veth pair to a container, a bridge, a tunnel)
// stay out of the process list beside those rates.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/nettop/LinkAddresses.h"
#include "tools/nettop/SocketTrafficCollector.h"

namespace pelorix::nettop {
namespace {

IPAddress ipv4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) { return {AF_INET, {a, b, c, d}}; }

SocketTraffic socketAt(std::uint64_t cookie, IPAddress local) {
    SocketTraffic socket{cookie, cookie + 100, 1000, 10, false};
    socket.localAddress = local;
    return socket;
}

TEST(LinkAddressMarker, MarksSocketsOnUnmeasuredLinksAndListsAddressesAgainOnlyForNewOnes) {
    int listings = 0;
    std::vector<InterfaceAddress> addresses{{"eth0", ipv4(192, 168, 1, 20)},
                                            {"veth3a1c", ipv4(10, 88, 0, 1)},
                                            {"docker0", ipv4(172, 17, 0, 1)}};
    LinkAddressMarker marker(
        [&] {
            ++listings;
            return addresses;
        },
        [](const std::string& name) { return name == "eth0"; });

    std::vector<SocketTraffic> sockets{socketAt(1, ipv4(192, 168, 1, 20)), socketAt(2, ipv4(10, 88, 0, 1)),
                                       socketAt(3, ipv4(172, 17, 0, 1)), socketAt(4, ipv4(203, 0, 113, 9))};
    marker.mark(sockets);
    EXPECT_EQ(listings, 1);
    EXPECT_FALSE(sockets[0].onUnmeasuredLink) << "the physical link the rates count";
    EXPECT_TRUE(sockets[1].onUnmeasuredLink) << "a veth pair";
    EXPECT_TRUE(sockets[2].onUnmeasuredLink) << "a bridge";
    EXPECT_FALSE(sockets[3].onUnmeasuredLink) << "an address on no interface is counted";

    marker.mark(sockets);
    EXPECT_EQ(listings, 1) << "nothing new: the kept addresses answer";

    addresses.push_back({"wg0", ipv4(10, 9, 0, 2)});
    std::vector<SocketTraffic> throughTunnel{socketAt(5, ipv4(10, 9, 0, 2))};
    marker.mark(throughTunnel);
    EXPECT_EQ(listings, 2);
    EXPECT_TRUE(throughTunnel[0].onUnmeasuredLink);
}

TEST(ProcessTrafficSampler, LeavesOutSocketsOnUnmeasuredLinksOnlyForExternalTraffic) {
    const std::unordered_map<std::uint64_t, ProcessOwner> owners{{101, {7, "web"}}, {102, {8, "container-sync"}}};
    std::vector<SocketTraffic> sockets{socketAt(1, ipv4(192, 168, 1, 20)), socketAt(2, ipv4(10, 88, 0, 1))};
    sockets[1].onUnmeasuredLink = true;
    EXPECT_EQ(ProcessTrafficSampler(true).sample(sockets, owners),
              (std::vector<ProcessTrafficRow>{{7, "web", 1000, 10}}));
    EXPECT_EQ(ProcessTrafficSampler(false).sample(sockets, owners),
              (std::vector<ProcessTrafficRow>{{7, "web", 1000, 10}, {8, "container-sync", 1000, 10}}));
}

// Exit codes of the child below; it makes only system calls and runs `ip`.
constexpr int namespaceRefused = 77;
constexpr int vethRefused = 78;

bool writeFile(const char* path, const std::string& text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return ::close(fd) == 0 && written;
}

// A network namespace of this process's own; without root, inside a user namespace in which this
// user is root, so that `ip` keeps the right to make links there.
bool enterOwnNetworkNamespace() {
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (uid == 0) return ::unshare(CLONE_NEWNET) == 0;
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) return false;
    return writeFile("/proc/self/setgroups", "deny") && writeFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
           writeFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
}

bool makeVethPair() {
    return std::system("ip link add pxveth0 type veth peer name pxveth1 >/dev/null 2>&1 && "
                       "ip addr add 10.231.0.1/24 dev pxveth0 && ip addr add 10.231.0.2/24 dev pxveth1 && "
                       "ip link set lo up && ip link set pxveth0 up && ip link set pxveth1 up") == 0;
}

sockaddr_in addressOf(const char* text, std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    ::inet_pton(AF_INET, text, &address.sin_addr);
    return address;
}

// 1 MB from 10.231.0.2 to 10.231.0.1 over a connection that stays open; false when it failed.
bool transferOverTheVethAddresses() {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    auto serverAddress = addressOf("10.231.0.2", 0);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&serverAddress), sizeof serverAddress) != 0) return false;
    if (::listen(listener, 1) != 0) return false;
    socklen_t length = sizeof serverAddress;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&serverAddress), &length);
    const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    auto clientAddress = addressOf("10.231.0.1", 0);
    if (::bind(client, reinterpret_cast<sockaddr*>(&clientAddress), sizeof clientAddress) != 0) return false;
    if (::connect(client, reinterpret_cast<sockaddr*>(&serverAddress), sizeof serverAddress) != 0) return false;
    const int server = ::accept(listener, nullptr, nullptr);
    if (server < 0) return false;
    const std::string payload(1 << 20, 'x');
    std::size_t sent = 0;
    std::string received(payload.size(), '\0');
    while (sent < payload.size()) {
        const ssize_t n = ::send(server, payload.data() + sent, payload.size() - sent, 0);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
        // Read as it goes, so the sender never waits on a full window.
        (void)::recv(client, received.data(), received.size(), MSG_DONTWAIT);
    }
    for (;;) {
        const ssize_t n = ::recv(client, received.data(), received.size(), MSG_DONTWAIT);
        if (n <= 0) break;
    }
    return true;  // the sockets stay open until the child ends
}

std::uint64_t ownBytes(SocketTrafficCollector& collector) {
    if (collector.scan()) return 0;
    const auto rows = collector.takeRows();
    const auto own = std::find_if(rows.begin(), rows.end(),
                                  [](const ProcessTrafficRow& row) { return row.processIdentifier == ::getpid(); });
    return own == rows.end() ? 0 : own->bytesIn + own->bytesOut;
}

// A real veth pair in a network namespace of its own: a transfer between its two ends is traffic
// the rates do not count, and the external list leaves it out, while the full list holds it.
TEST(SocketTrafficCollector, LeavesOutATransferOverAVethPair) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!enterOwnNetworkNamespace()) ::_exit(namespaceRefused);
        if (!makeVethPair()) ::_exit(vethRefused);
        if (!transferOverTheVethAddresses()) ::_exit(1);
        SocketTrafficCollector everything(/*externalOnly*/ false, "/proc", false);
        SocketTrafficCollector external(/*externalOnly*/ true, "/proc", false);
        if (ownBytes(everything) < (1u << 20)) ::_exit(2);
        if (ownBytes(external) != 0) ::_exit(3);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "child ended by signal " << WTERMSIG(status);
    if (WEXITSTATUS(status) == namespaceRefused) GTEST_SKIP() << "no network namespace allowed here";
    if (WEXITSTATUS(status) == vethRefused) GTEST_SKIP() << "no veth pair can be made here (ip or the veth driver)";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: the full list missed the transfer; 3: the external list held it";
}

}  // namespace
}  // namespace pelorix::nettop

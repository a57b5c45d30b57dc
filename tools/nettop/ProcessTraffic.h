#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace pelorix::nettop {

// An IPv4 or IPv6 address; an IPv4 address mapped into IPv6 is kept as the IPv4 address.
struct IPAddress {
    std::uint8_t family = 0;              // AF_INET or AF_INET6
    std::array<std::uint8_t, 16> bytes{};  // IPv4 in the first four

    friend auto operator<=>(const IPAddress&, const IPAddress&) = default;
};

// One TCP socket as the kernel's socket statistics report it.
struct SocketTraffic {
    std::uint64_t cookie = 0;  // the kernel's identifier of the socket, never reused while it lives
    std::uint64_t inode = 0;   // links the socket to the file descriptors that hold it
    std::uint64_t bytesReceived = 0;
    std::uint64_t bytesSent = 0;  // acknowledged by the peer
    bool loopback = false;
    IPAddress localAddress = {};
    // Its local address belongs to a link whose traffic the network's rates leave out (a veth
    // pair, a bridge, a tunnel); set by the collector, not by the kernel's reply.
    bool onUnmeasuredLink = false;

    friend bool operator==(const SocketTraffic&, const SocketTraffic&) = default;
};

struct ProcessOwner {
    std::int32_t processIdentifier = 0;
    std::string name;
};

// One row of a sample.
struct ProcessTrafficRow {
    std::int32_t processIdentifier = 0;
    std::string name;
    std::uint64_t bytesIn = 0;
    std::uint64_t bytesOut = 0;

    friend bool operator==(const ProcessTrafficRow&, const ProcessTrafficRow&) = default;
};

// Turns successive socket readings into per-process bytes of each reported sample. The socket
// table is scanned more often than samples are reported, so that a connection living a few
// hundred milliseconds is seen at least once; the bytes a socket grew by between scans go to its
// process at once, so a socket that closes keeps what was last seen of it, and a notice of its
// destruction adds its final counts. The first sample holds every socket's total so far (the
// reader drops it); each later one the bytes since the previous sample, with a socket that
// appeared in between counted from its start.
class ProcessTrafficSampler {
public:
    // `externalOnly` leaves out loopback traffic and traffic on links the network's rates leave
    // out, so the processes listed are those whose bytes the rates count.
    explicit ProcessTrafficSampler(bool externalOnly) : externalOnly_(externalOnly) {}

    // One reading of the socket table.
    void scan(const std::vector<SocketTraffic>& sockets,
              const std::unordered_map<std::uint64_t, ProcessOwner>& ownersByInode);
    // The final counters of a socket the kernel destroyed since the last scan (its inode is gone
    // by then: it is known by its cookie). Unknown sockets are ignored.
    void socketDestroyed(const SocketTraffic& socket);
    // Rows ascending by process id: every process that held a counted socket since the last
    // report, 0 bytes included. Starts the next sample.
    std::vector<ProcessTrafficRow> takeRows();
    // One scan and its report at once.
    std::vector<ProcessTrafficRow> sample(const std::vector<SocketTraffic>& sockets,
                                          const std::unordered_map<std::uint64_t, ProcessOwner>& ownersByInode);

    // Inodes of counted sockets whose owner the given map does not know: when there are any, the
    // caller looks the owners up again.
    std::vector<std::uint64_t> unknownOwnerInodes(
        const std::vector<SocketTraffic>& sockets,
        const std::unordered_map<std::uint64_t, ProcessOwner>& ownersByInode) const;

private:
    struct Counters {
        std::uint64_t received = 0;
        std::uint64_t sent = 0;
    };
    struct Tracked {
        Counters counters;
        ProcessOwner owner;
    };
    void add(const ProcessOwner& owner, Counters now, Counters before);
    bool isLeftOut(const SocketTraffic& socket) const {
        return externalOnly_ && (socket.loopback || socket.onUnmeasuredLink);
    }

    bool externalOnly_;
    std::unordered_map<std::uint64_t, Tracked> previous_;  // by cookie
    // Sockets missing from the last scan, for one scan more: a notice of their destruction may
    // arrive after the scan that no longer saw them.
    std::unordered_map<std::uint64_t, Tracked> vanished_;
    std::map<std::int32_t, ProcessTrafficRow> pending_;
};

}  // namespace pelorix::nettop

#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace pelorix::nettop {

// One TCP socket as the kernel's socket statistics report it.
struct SocketTraffic {
    std::uint64_t cookie = 0;  // the kernel's identifier of the socket, never reused while it lives
    std::uint64_t inode = 0;   // links the socket to the file descriptors that hold it
    std::uint64_t bytesReceived = 0;
    std::uint64_t bytesSent = 0;  // acknowledged by the peer
    bool loopback = false;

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

// Turns successive socket readings into per-process bytes of each sample. The first sample
// holds every socket's total so far (the reader drops it); each later one the bytes since the
// previous sample, with a socket that appeared in between counted from its start. Bytes of a
// socket that closed between two samples are lost: the kernel no longer reports it.
class ProcessTrafficSampler {
public:
    explicit ProcessTrafficSampler(bool externalOnly) : externalOnly_(externalOnly) {}

    // Rows ascending by process id: every process that holds a counted socket, 0 bytes included.
    std::vector<ProcessTrafficRow> sample(const std::vector<SocketTraffic>& sockets,
                                          const std::unordered_map<std::uint64_t, ProcessOwner>& ownersByInode);

private:
    struct Counters {
        std::uint64_t received = 0;
        std::uint64_t sent = 0;
    };

    bool externalOnly_;
    std::unordered_map<std::uint64_t, Counters> previous_;
};

}  // namespace pelorix::nettop

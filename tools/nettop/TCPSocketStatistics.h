#pragma once

#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "tools/nettop/ProcessTraffic.h"

namespace pelorix::nettop {

// A failed socket-statistics query, with the errno of the call.
struct SocketStatisticsError {
    int code = 0;
    const char* operation = "";
};

// Every IPv4 and IPv6 TCP socket that is not listening, with its byte counters, from the kernel's
// socket diagnostics (NETLINK_SOCK_DIAG with the TCP info extension). The kernel lists all
// sockets to anyone; which process holds one is another question (see TCPSocketOwners).
std::variant<std::vector<SocketTraffic>, SocketStatisticsError> readTCPSocketStatistics();

// The kernel's notices of TCP sockets being destroyed, with their final counters (the multicast
// groups of NETLINK_SOCK_DIAG, which the kernel lets any user join). The sockets arrive without an
// inode: they are known by their cookie.
class TCPSocketDestroyNotices {
public:
    // None when the groups cannot be joined.
    static std::optional<TCPSocketDestroyNotices> open();
    TCPSocketDestroyNotices(TCPSocketDestroyNotices&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    TCPSocketDestroyNotices& operator=(TCPSocketDestroyNotices&&) = delete;
    ~TCPSocketDestroyNotices();

    // Every notice that has arrived, without waiting.
    void drain(std::vector<SocketTraffic>& out);

private:
    explicit TCPSocketDestroyNotices(int fd) : fd_(fd) {}
    int fd_;
};

}  // namespace pelorix::nettop

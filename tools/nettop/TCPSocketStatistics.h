#pragma once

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

}  // namespace pelorix::nettop

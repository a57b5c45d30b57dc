#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>

#include "platform/MainQueue.h"
#include "platform/fan-control/HelperConnection.h"

namespace pelorix::platform {

// How long a connection keeps trying while the helper's listen backlog is full (other local
// processes flooding the socket): half the client's reply time-out, so a request sent meanwhile
// still has time for its answer.
inline constexpr std::chrono::seconds helperConnectPatience{4};

// The helper's Unix socket. The connection is made on a thread of the connection's own, so a
// full backlog, which a non-blocking connect answers with EAGAIN, is waited out there and never
// on the main thread. Before anything is sent, the peer must run as the required user (root for
// the real helper): a process that managed to bind the path first is never told a request;
// requests sent before that wait in the connection. Replies are read on the same thread and
// handed to the main queue; writes never wait (a helper that stops reading fails the write).
//
// requiredPeerUser exists for tests that serve the socket themselves without root.
HelperConnector unixSocketHelperConnector(MainQueue& mainQueue, std::string socketPath, uid_t requiredPeerUser = 0);

}  // namespace pelorix::platform

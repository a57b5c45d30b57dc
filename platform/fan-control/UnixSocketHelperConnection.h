#pragma once

#include <string>
#include <sys/types.h>

#include "platform/MainQueue.h"
#include "platform/fan-control/HelperConnection.h"

namespace pelorix::platform {

// The helper's Unix socket. Before anything is sent, the peer must run as the required user
// (root for the real helper): a process that managed to bind the path first is never told a
// request. Replies are read on a thread of the connection's own and handed to the main queue;
// writes never wait (a helper that stops reading fails the write).
//
// requiredPeerUser exists for tests that serve the socket themselves without root.
HelperConnector unixSocketHelperConnector(MainQueue& mainQueue, std::string socketPath, uid_t requiredPeerUser = 0);

}  // namespace pelorix::platform

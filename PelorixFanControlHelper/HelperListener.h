#pragma once

#include <string>

namespace pelorix::helper {

// The first descriptor systemd passes to a socket-activated service.
inline constexpr int socketActivationFD = 3;

// The listening socket to serve: the one systemd passed when the helper was socket-activated
// (LISTEN_PID names this process and LISTEN_FDS is at least 1), otherwise a Unix stream socket
// bound at path. Either way the caller owns the descriptor. Throws HelperSystemError.
int acquireListeningSocket(const std::string& path);

}  // namespace pelorix::helper

#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tools/nettop/ProcessTraffic.h"

namespace pelorix::nettop {

// What one datagram from a NETLINK_SOCK_DIAG socket holds: a part of a dump's answer, or a batch
// of destroy notices.
struct SockDiagDatagram {
    std::vector<SocketTraffic> sockets;
    // The dump's closing message or an error message was in it; nothing after it is read.
    bool ended = false;
    // The kernel's errno from an error message.
    std::optional<int> errorCode;
    // A message or attribute whose length runs past its end or is below its own header, or an
    // error code no errno can be; nothing after it is read.
    bool malformed = false;
};

// A socket listed by a dump without an inode is no longer held by any process (time-wait), so a
// dump keeps only held sockets; destroy notices never carry an inode.
enum class SockDiagSockets { heldOnly, all };

// Parses one datagram with every length checked before it is read (the bytes come from a socket
// and may be short or corrupt). Messages of other types and replies too short for their socket
// header are stepped over; a socket counts only with TCP info long enough to hold both byte
// counters; fewer trailing bytes than a message header are ignored.
SockDiagDatagram parseSockDiagDatagram(std::span<const std::uint8_t> datagram, SockDiagSockets wanted);

}  // namespace pelorix::nettop

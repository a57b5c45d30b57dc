// One datagram of the kernel's socket diagnostics as the bandwidth tool reads it: a part of its
// TCP socket dump, and a batch of destroy notices.
#include <linux/inet_diag.h>
#include <linux/netlink.h>

#include "tests/fuzz/FuzzSupport.h"
#include "tools/nettop/SockDiagReplyParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pelorix;
    constexpr std::size_t smallestSocketMessage = NLMSG_HDRLEN + sizeof(inet_diag_msg) + 4;
    for (const auto wanted : {nettop::SockDiagSockets::heldOnly, nettop::SockDiagSockets::all}) {
        const auto part = nettop::parseSockDiagDatagram(std::span(data, size), wanted);
        fuzz::require(!(part.errorCode && part.malformed), "an error message is either the kernel's or damaged");
        fuzz::require(!part.errorCode || part.ended, "an error ends the datagram");
        fuzz::require(part.sockets.size() <= size / smallestSocketMessage, "every socket has a message of its own");
        if (wanted == nettop::SockDiagSockets::heldOnly) {
            for (const auto& socket : part.sockets) fuzz::require(socket.inode != 0, "a dump keeps only held sockets");
        }
    }
    return 0;
}

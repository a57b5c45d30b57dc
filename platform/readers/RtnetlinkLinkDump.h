#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <vector>

#include "platform/readers/RtnetlinkLinkParser.h"

namespace pelorix::platform {

// Asks the kernel for every interface with an RTM_GETLINK dump over a fresh NETLINK_ROUTE
// socket and returns the links in the kernel's order. Replies from anyone but the kernel are
// ignored; each receive waits at most `receiveTimeout`, so a lost reply fails the read with
// systemCall(EAGAIN) instead of blocking the sampler. Throws LinuxRouteSnapshotError.
std::vector<RtnetlinkLink> fetchRtnetlinkLinks(std::chrono::milliseconds receiveTimeout = std::chrono::seconds(1));

// Sends the kernel an RTM_GETLINK dump request with `sequence` on a NETLINK_ROUTE socket;
// throws LinuxRouteSnapshotError(systemCall) when it cannot be sent.
void sendRtnetlinkLinkDumpRequest(int fd, std::uint32_t sequence);
// Sends the kernel an RTM_GETSTATS dump request for every interface's 64-bit link statistics
// alone; throws as sendRtnetlinkLinkDumpRequest does.
void sendRtnetlinkStatsDumpRequest(int fd, std::uint32_t sequence);

// The same dump, or that statistics dump, over one NETLINK_ROUTE socket kept open between
// dumps, each dump with its own sequence number so that a late reply to an earlier one is
// stepped over. A failed dump closes the socket; the next one opens a fresh socket. Dumps are
// serialised.
class RtnetlinkLinkDumper {
public:
    explicit RtnetlinkLinkDumper(std::chrono::milliseconds receiveTimeout = std::chrono::seconds(1));
    ~RtnetlinkLinkDumper();
    RtnetlinkLinkDumper(const RtnetlinkLinkDumper&) = delete;
    RtnetlinkLinkDumper& operator=(const RtnetlinkLinkDumper&) = delete;

    std::vector<RtnetlinkLink> fetch();
    // The interfaces' counters alone, in the kernel's interface order; a kernel that cannot
    // dump statistics answers systemCall with its errno (EOPNOTSUPP).
    std::vector<RtnetlinkLinkCounters> fetchCounters();

private:
    // Sends `request`, then hands each datagram of the reply to `part`, until it says the dump
    // ended.
    void dump(void (*request)(int fd, std::uint32_t sequence),
              const std::function<bool(std::span<const std::uint8_t>, std::uint32_t)>& part);
    void close();

    std::chrono::milliseconds receiveTimeout_;
    std::mutex lock_;
    int fd_ = -1;
    std::uint32_t sequence_ = 0;
    std::vector<std::uint8_t> buffer_;
};

}  // namespace pelorix::platform

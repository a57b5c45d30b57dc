#pragma once

#include <chrono>
#include <vector>

#include "platform/readers/RtnetlinkLinkParser.h"

namespace pelorix::platform {

// Asks the kernel for every interface with an RTM_GETLINK dump over a fresh NETLINK_ROUTE
// socket and returns the links in the kernel's order. Replies from anyone but the kernel are
// ignored; each receive waits at most `receiveTimeout`, so a lost reply fails the read with
// systemCall(EAGAIN) instead of blocking the sampler. Throws LinuxRouteSnapshotError.
std::vector<RtnetlinkLink> fetchRtnetlinkLinks(std::chrono::milliseconds receiveTimeout = std::chrono::seconds(1));

}  // namespace pelorix::platform

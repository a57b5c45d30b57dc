#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "tools/nettop/LinkAddresses.h"
#include "tools/nettop/ProcessTraffic.h"
#include "tools/nettop/TCPSocketStatistics.h"

namespace pelorix::nettop {

// What the tool does between two reports: read the socket table, add the final counts the
// kernel's destroy notices carry, find the owners of sockets not seen before, and count. The
// owners are looked up again only when a socket of an unknown owner appears, and a socket whose
// owner cannot be found (another user's) does not cause a second look-up.
class SocketTrafficCollector {
public:
    // `externalOnly` also marks the sockets on links the network's rates leave out (see
    // LinkAddressMarker), which the sampler then leaves out as it does loopback.
    explicit SocketTrafficCollector(bool externalOnly, std::string procRoot = "/proc", bool usesDestroyNotices = true);

    std::optional<SocketStatisticsError> scan();
    std::vector<ProcessTrafficRow> takeRows() { return sampler_.takeRows(); }
    bool receivesDestroyNotices() const { return notices_.has_value(); }

private:
    void refreshOwners(const std::vector<SocketTraffic>& sockets);

    ProcessTrafficSampler sampler_;
    std::optional<LinkAddressMarker> links_;
    std::string procRoot_;
    std::optional<TCPSocketDestroyNotices> notices_;
    std::unordered_map<std::uint64_t, ProcessOwner> owners_;
    std::unordered_set<std::uint64_t> unresolved_;
};

}  // namespace pelorix::nettop

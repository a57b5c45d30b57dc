#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Pelorix/readers/NetworkInterfaceClassification.h"
#include "Pelorix/readers/NetworkInterfaceSnapshot.h"
#include "platform/readers/RtnetlinkLinkParser.h"

namespace pelorix::platform {

// Every interface's cumulative byte counters from the kernel's link dump (rtnetlink, 64-bit
// statistics), classified from /sys/class/net. Keeps no state between reads and never retries.
class LinuxNetworkInterfaceSnapshotReader final : public NetworkInterfaceSnapshotReading {
public:
    // Where the links come from; the kernel's dump unless tests hand in parsed buffers.
    using LinkSource = std::function<std::vector<RtnetlinkLink>()>;

    explicit LinuxNetworkInterfaceSnapshotReader(std::string sysRoot = "/sys", std::string procRoot = "/proc",
                                                 LinkSource links = {});

    // In the kernel's interface order, each interface index once; throws LinuxRouteSnapshotError.
    std::vector<NetworkInterfaceSnapshot> read() const override;

private:
    std::string sysRoot_;
    std::string procRoot_;
    LinkSource links_;
};

}  // namespace pelorix::platform

#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Pelorix/readers/NetworkInterfaceClassification.h"
#include "Pelorix/readers/NetworkInterfaceSnapshot.h"
#include "platform/readers/RtnetlinkLinkParser.h"

namespace pelorix::platform {

// Every interface's cumulative byte counters from the kernel's link dump (rtnetlink, 64-bit
// statistics, over one socket kept open), classified from /sys/class/net. An interface's
// sysfs facts are read once, when the dump first lists its index with its name and address,
// and forgotten when it leaves the dump: the dump itself shows every link that was added,
// deleted, renamed or readdressed, so a read asks sysfs nothing for known interfaces.
// Never retries.
class LinuxNetworkInterfaceSnapshotReader final : public NetworkInterfaceSnapshotReading {
public:
    // Where the links come from; the kernel's dump unless tests hand in parsed buffers.
    using LinkSource = std::function<std::vector<RtnetlinkLink>()>;

    explicit LinuxNetworkInterfaceSnapshotReader(std::string sysRoot = "/sys", std::string procRoot = "/proc",
                                                 LinkSource links = {});
    ~LinuxNetworkInterfaceSnapshotReader() override;
    LinuxNetworkInterfaceSnapshotReader(LinuxNetworkInterfaceSnapshotReader&&) noexcept;

    // In the kernel's interface order, each interface index once; throws LinuxRouteSnapshotError.
    std::vector<NetworkInterfaceSnapshot> read() const override;

private:
    struct KeptFacts;

    std::string sysRoot_;
    std::string procRoot_;
    LinkSource links_;
    std::unique_ptr<KeptFacts> kept_;
};

}  // namespace pelorix::platform

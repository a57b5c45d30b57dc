#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Pelorix/readers/NetworkInterfaceClassification.h"
#include "Pelorix/readers/NetworkInterfaceSnapshot.h"
#include "platform/readers/LinuxLocalAddressChangeWatch.h"
#include "platform/readers/RtnetlinkLinkParser.h"

namespace pelorix::platform {

// Every interface's cumulative byte counters from the kernel (rtnetlink, 64-bit statistics, over
// one socket kept open), classified from /sys/class/net. The interfaces themselves (index, name,
// flags, link-layer address) come from a link dump, which is asked again only when the kernel
// reports a link change (added, deleted, renamed, readdressed, up or down, carrier), when the
// counters list other interfaces than the last link dump, or when a change cannot be known; any
// other read asks the kernel for the counters alone (a statistics dump), which costs a small
// part of a link dump per interface. An interface's sysfs facts are read once, when a link dump
// first lists its index with its name and address, and forgotten when it leaves the dump.
// Never retries.
class LinuxNetworkInterfaceSnapshotReader final : public NetworkInterfaceSnapshotReading {
public:
    // Every link with its counters: the kernel's link dump unless tests hand in parsed buffers.
    using LinkSource = std::function<std::vector<RtnetlinkLink>()>;
    // The counters alone: the kernel's statistics dump unless tests hand in their own.
    using CountersSource = std::function<std::vector<RtnetlinkLinkCounters>()>;
    struct Sources {
        LinkSource links;
        // None: every read dumps the links.
        CountersSource counters;
        // Says when the links may have changed; needed with `counters`.
        std::shared_ptr<LocalAddressChangeWatching> linkChanges;
    };

    // The kernel's dumps and link notifications; with `links` given, those links on every read.
    explicit LinuxNetworkInterfaceSnapshotReader(std::string sysRoot = "/sys", std::string procRoot = "/proc",
                                                 LinkSource links = {});
    LinuxNetworkInterfaceSnapshotReader(std::string sysRoot, std::string procRoot, Sources sources);
    ~LinuxNetworkInterfaceSnapshotReader() override;
    LinuxNetworkInterfaceSnapshotReader(LinuxNetworkInterfaceSnapshotReader&&) noexcept;

    // In the kernel's interface order, each interface index once; throws LinuxRouteSnapshotError.
    std::vector<NetworkInterfaceSnapshot> read() const override;

private:
    struct KeptLinks;
    std::vector<NetworkInterfaceSnapshot> readLinks() const;
    // None when the counters do not list the kept interfaces (one came or went unannounced).
    std::optional<std::vector<NetworkInterfaceSnapshot>> readCounters() const;

    std::string sysRoot_;
    std::string procRoot_;
    Sources sources_;
    std::unique_ptr<KeptLinks> kept_;
};

}  // namespace pelorix::platform

#include "platform/readers/LinuxNetworkInterfaceSnapshotReader.h"

#include <net/if.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <optional>
#include <tuple>
#include <unordered_set>
#include <utility>

#include "platform/readers/RtnetlinkLinkDump.h"
#include "platform/readers/SysfsInterfaceFacts.h"

namespace pelorix::platform {

struct LinuxNetworkInterfaceSnapshotReader::KeptLinks {
    std::mutex lock;
    // By interface index, name and link-layer address: a renamed interface is looked up again
    // under its new name, and one whose address changed (a randomised Wi-Fi address) again.
    using Key = std::tuple<std::uint32_t, std::string, std::vector<std::uint8_t>>;
    std::map<Key, std::optional<SystemInterfaceFacts>> byLink;
    // The interfaces of the last link dump, in its order, each with the counters it gave.
    std::optional<std::vector<NetworkInterfaceSnapshot>> interfaces;
    bool countersRefused = false;  // this kernel cannot dump statistics
};

namespace {

// The kernel answers a request it does not know (a statistics dump before Linux 4.7, or a filter
// it lacks) with one of these: no use asking again.
bool refusesStatistics(const LinuxRouteSnapshotError& error) {
    return error.kind() == RouteSnapshotErrorKind::systemCall && (error.code() == EOPNOTSUPP || error.code() == EINVAL);
}

}  // namespace

LinuxNetworkInterfaceSnapshotReader::LinuxNetworkInterfaceSnapshotReader(std::string sysRoot, std::string procRoot,
                                                                         LinkSource links)
    : LinuxNetworkInterfaceSnapshotReader(std::move(sysRoot), std::move(procRoot), Sources{std::move(links), {}, {}}) {
    if (sources_.links) return;
    auto dumper = std::make_shared<RtnetlinkLinkDumper>();
    sources_.links = [dumper] { return dumper->fetch(); };
    sources_.counters = [dumper] { return dumper->fetchCounters(); };
    sources_.linkChanges = std::make_shared<LinuxLocalAddressChangeWatch>(LinuxLocalAddressChangeWatch::Watched::links);
}

LinuxNetworkInterfaceSnapshotReader::LinuxNetworkInterfaceSnapshotReader(std::string sysRoot, std::string procRoot,
                                                                         Sources sources)
    : sysRoot_(std::move(sysRoot)),
      procRoot_(std::move(procRoot)),
      sources_(std::move(sources)),
      kept_(std::make_unique<KeptLinks>()) {}

LinuxNetworkInterfaceSnapshotReader::~LinuxNetworkInterfaceSnapshotReader() = default;
LinuxNetworkInterfaceSnapshotReader::LinuxNetworkInterfaceSnapshotReader(
    LinuxNetworkInterfaceSnapshotReader&&) noexcept = default;

std::vector<NetworkInterfaceSnapshot> LinuxNetworkInterfaceSnapshotReader::read() const {
    std::lock_guard guard(kept_->lock);
    // Asked every time, so that changes do not pile up while the links are dumped anyway.
    const bool linksChanged = !sources_.linkChanges || sources_.linkChanges->takeChanges();
    if (!linksChanged && kept_->interfaces && sources_.counters && !kept_->countersRefused) {
        try {
            if (auto interfaces = readCounters()) return std::move(*interfaces);
        } catch (const LinuxRouteSnapshotError& error) {
            // The link dump below says whether the kernel can be read at all.
            kept_->countersRefused = refusesStatistics(error);
        }
    }
    return readLinks();
}

std::vector<NetworkInterfaceSnapshot> LinuxNetworkInterfaceSnapshotReader::readLinks() const {
    kept_->interfaces.reset();  // a failed dump leaves nothing to pair counters with
    const auto links = sources_.links();

    decltype(kept_->byLink) current;
    std::vector<NetworkInterfaceSnapshot> snapshots;
    snapshots.reserve(links.size());
    // A dump that raced with a change can list an interface twice; the first entry stands.
    std::unordered_set<std::uint32_t> seen;
    for (const auto& link : links) {
        if (!seen.insert(link.index).second) continue;
        NetworkInterfaceSnapshot snapshot;
        snapshot.id.index = link.index;
        snapshot.id.name = link.name;
        snapshot.receivedBytes = link.receivedBytes;
        snapshot.sentBytes = link.sentBytes;
        snapshot.isActive = (link.flags & IFF_UP) && (link.flags & IFF_RUNNING);

        KeptLinks::Key key{link.index, link.name, link.address};
        auto known = kept_->byLink.find(key);
        auto& facts = current[key];
        facts = known != kept_->byLink.end() ? std::move(known->second)
                                             : readSysfsInterfaceFacts(sysRoot_, procRoot_, link.name);
        if (facts) {
            auto classification = classifyInterface(*facts);
            snapshot.id.hardwareIdentity = facts->hardwareAddress;
            snapshot.functionalType = classification.functionalType;
            snapshot.layer = classification.layer;
            snapshot.relationship = classification.relationship;
        }
        snapshots.push_back(std::move(snapshot));
    }
    kept_->byLink = std::move(current);  // interfaces that left the dump are forgotten
    kept_->interfaces = snapshots;
    return snapshots;
}

std::optional<std::vector<NetworkInterfaceSnapshot>> LinuxNetworkInterfaceSnapshotReader::readCounters() const {
    const auto counters = sources_.counters();
    std::vector<NetworkInterfaceSnapshot> snapshots = *kept_->interfaces;
    std::vector<bool> counted(snapshots.size());
    std::size_t matched = 0;
    std::size_t next = 0;  // the two dumps list the interfaces in the same order
    auto position = [&](std::uint32_t index, std::size_t from) {
        for (std::size_t i = from; i < snapshots.size(); ++i) {
            if (snapshots[i].id.index == index) return i;
        }
        return snapshots.size();
    };
    for (const auto& link : counters) {
        auto at = position(link.index, next);
        if (at == snapshots.size()) at = position(link.index, 0);
        if (at == snapshots.size()) return std::nullopt;  // an interface the links do not know yet
        next = at + 1;
        // A dump that raced with a change can list an interface twice; the first entry stands.
        if (counted[at]) continue;
        counted[at] = true;
        snapshots[at].receivedBytes = link.receivedBytes;
        snapshots[at].sentBytes = link.sentBytes;
        ++matched;
    }
    if (matched != snapshots.size()) return std::nullopt;  // an interface went away unannounced
    return snapshots;
}

}  // namespace pelorix::platform

#include "platform/readers/LinuxNetworkInterfaceSnapshotReader.h"

#include <net/if.h>

#include <map>
#include <mutex>
#include <optional>
#include <tuple>
#include <unordered_set>
#include <utility>

#include "platform/readers/RtnetlinkLinkDump.h"
#include "platform/readers/SysfsInterfaceFacts.h"

namespace pelorix::platform {

struct LinuxNetworkInterfaceSnapshotReader::KeptFacts {
    std::mutex lock;
    // By interface index, name and link-layer address: a renamed interface is looked up again
    // under its new name, and one whose address changed (a randomised Wi-Fi address) again.
    using Key = std::tuple<std::uint32_t, std::string, std::vector<std::uint8_t>>;
    std::map<Key, std::optional<SystemInterfaceFacts>> byLink;
};

LinuxNetworkInterfaceSnapshotReader::LinuxNetworkInterfaceSnapshotReader(std::string sysRoot, std::string procRoot,
                                                                         LinkSource links)
    : sysRoot_(std::move(sysRoot)), procRoot_(std::move(procRoot)), links_(std::move(links)),
      kept_(std::make_unique<KeptFacts>()) {
    if (!links_) {
        links_ = [dumper = std::make_shared<RtnetlinkLinkDumper>()] { return dumper->fetch(); };
    }
}

LinuxNetworkInterfaceSnapshotReader::~LinuxNetworkInterfaceSnapshotReader() = default;
LinuxNetworkInterfaceSnapshotReader::LinuxNetworkInterfaceSnapshotReader(
    LinuxNetworkInterfaceSnapshotReader&&) noexcept = default;

std::vector<NetworkInterfaceSnapshot> LinuxNetworkInterfaceSnapshotReader::read() const {
    const auto links = links_();

    std::lock_guard guard(kept_->lock);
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

        KeptFacts::Key key{link.index, link.name, link.address};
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
    return snapshots;
}

}  // namespace pelorix::platform

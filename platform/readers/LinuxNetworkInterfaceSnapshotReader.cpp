#include "platform/readers/LinuxNetworkInterfaceSnapshotReader.h"

#include <net/if.h>

#include <unordered_set>
#include <utility>

#include "platform/readers/RtnetlinkLinkDump.h"
#include "platform/readers/SysfsInterfaceFacts.h"

namespace pelorix::platform {

LinuxNetworkInterfaceSnapshotReader::LinuxNetworkInterfaceSnapshotReader(std::string sysRoot, std::string procRoot,
                                                                         LinkSource links)
    : sysRoot_(std::move(sysRoot)), procRoot_(std::move(procRoot)), links_(std::move(links)) {
    if (!links_) links_ = [] { return fetchRtnetlinkLinks(); };
}

std::vector<NetworkInterfaceSnapshot> LinuxNetworkInterfaceSnapshotReader::read() const {
    const auto facts = readSysfsInterfaceFacts(sysRoot_, procRoot_);
    const auto links = links_();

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
        if (auto found = facts.find(link.name); found != facts.end()) {
            auto classification = classifyInterface(found->second);
            snapshot.id.hardwareIdentity = found->second.hardwareAddress;
            snapshot.functionalType = classification.functionalType;
            snapshot.layer = classification.layer;
            snapshot.relationship = classification.relationship;
        }
        snapshots.push_back(std::move(snapshot));
    }
    return snapshots;
}

}  // namespace pelorix::platform

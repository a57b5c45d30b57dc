#include "tools/nettop/ProcessTraffic.h"

namespace pelorix::nettop {

namespace {

std::uint64_t grownBy(std::uint64_t now, std::uint64_t before) {
    return now >= before ? now - before : 0;
}

}  // namespace

void ProcessTrafficSampler::add(const ProcessOwner& owner, Counters now, Counters before) {
    auto& row = pending_[owner.processIdentifier];
    row.processIdentifier = owner.processIdentifier;
    row.name = owner.name;
    row.bytesIn += grownBy(now.received, before.received);
    row.bytesOut += grownBy(now.sent, before.sent);
}

void ProcessTrafficSampler::scan(const std::vector<SocketTraffic>& sockets,
                                 const std::unordered_map<std::uint64_t, ProcessOwner>& ownersByInode) {
    std::unordered_map<std::uint64_t, Tracked> seen;
    for (const auto& socket : sockets) {
        if (isLeftOut(socket)) continue;
        auto owner = ownersByInode.find(socket.inode);
        if (owner == ownersByInode.end()) continue;  // another user's, without the right to see it

        const Counters now{socket.bytesReceived, socket.bytesSent};
        Counters before{};
        if (auto found = previous_.find(socket.cookie); found != previous_.end()) before = found->second.counters;
        seen.emplace(socket.cookie, Tracked{now, owner->second});
        add(owner->second, now, before);
    }
    // Sockets gone since the last scan keep what was counted of them.
    vanished_.clear();
    for (auto& [cookie, tracked] : previous_) {
        if (!seen.contains(cookie)) vanished_.emplace(cookie, std::move(tracked));
    }
    previous_ = std::move(seen);
}

void ProcessTrafficSampler::socketDestroyed(const SocketTraffic& socket) {
    for (auto* known : {&previous_, &vanished_}) {
        auto found = known->find(socket.cookie);
        if (found == known->end()) continue;
        add(found->second.owner, {socket.bytesReceived, socket.bytesSent}, found->second.counters);
        known->erase(found);
        return;
    }
}

std::vector<ProcessTrafficRow> ProcessTrafficSampler::takeRows() {
    std::vector<ProcessTrafficRow> out;
    out.reserve(pending_.size());
    for (auto& [pid, row] : pending_) out.push_back(std::move(row));
    pending_.clear();
    return out;
}

std::vector<ProcessTrafficRow> ProcessTrafficSampler::sample(
    const std::vector<SocketTraffic>& sockets, const std::unordered_map<std::uint64_t, ProcessOwner>& ownersByInode) {
    scan(sockets, ownersByInode);
    return takeRows();
}

std::vector<std::uint64_t> ProcessTrafficSampler::unknownOwnerInodes(
    const std::vector<SocketTraffic>& sockets,
    const std::unordered_map<std::uint64_t, ProcessOwner>& ownersByInode) const {
    std::vector<std::uint64_t> unknown;
    for (const auto& socket : sockets) {
        if (isLeftOut(socket)) continue;
        if (!ownersByInode.contains(socket.inode)) unknown.push_back(socket.inode);
    }
    return unknown;
}

}  // namespace pelorix::nettop

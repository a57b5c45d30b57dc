#include "tools/nettop/ProcessTraffic.h"

namespace pelorix::nettop {

namespace {

std::uint64_t grownBy(std::uint64_t now, std::uint64_t before) {
    return now >= before ? now - before : 0;
}

}  // namespace

std::vector<ProcessTrafficRow> ProcessTrafficSampler::sample(
    const std::vector<SocketTraffic>& sockets, const std::unordered_map<std::uint64_t, ProcessOwner>& ownersByInode) {
    std::map<std::int32_t, ProcessTrafficRow> rows;
    std::unordered_map<std::uint64_t, Counters> seen;
    for (const auto& socket : sockets) {
        if (externalOnly_ && socket.loopback) continue;
        auto owner = ownersByInode.find(socket.inode);
        if (owner == ownersByInode.end()) continue;  // another user's, without the right to see it

        Counters now{socket.bytesReceived, socket.bytesSent};
        Counters before{};
        if (auto found = previous_.find(socket.cookie); found != previous_.end()) before = found->second;
        seen.emplace(socket.cookie, now);

        auto& row = rows[owner->second.processIdentifier];
        row.processIdentifier = owner->second.processIdentifier;
        row.name = owner->second.name;
        row.bytesIn += grownBy(now.received, before.received);
        row.bytesOut += grownBy(now.sent, before.sent);
    }
    previous_ = std::move(seen);

    std::vector<ProcessTrafficRow> out;
    out.reserve(rows.size());
    for (auto& [pid, row] : rows) out.push_back(std::move(row));
    return out;
}

}  // namespace pelorix::nettop

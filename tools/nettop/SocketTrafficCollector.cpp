#include "tools/nettop/SocketTrafficCollector.h"

#include "tools/nettop/TCPSocketOwners.h"

namespace pelorix::nettop {

SocketTrafficCollector::SocketTrafficCollector(bool externalOnly, std::string procRoot, bool usesDestroyNotices)
    : sampler_(externalOnly), procRoot_(std::move(procRoot)),
      notices_(usesDestroyNotices ? TCPSocketDestroyNotices::open() : std::nullopt) {
    if (externalOnly) links_.emplace();
}

std::optional<SocketStatisticsError> SocketTrafficCollector::scan() {
    if (notices_) {
        std::vector<SocketTraffic> destroyed;
        notices_->drain(destroyed);
        for (const auto& socket : destroyed) sampler_.socketDestroyed(socket);
    }
    auto read = readTCPSocketStatistics();
    if (const auto* error = std::get_if<SocketStatisticsError>(&read)) return *error;
    auto& sockets = std::get<std::vector<SocketTraffic>>(read);
    if (links_) links_->mark(sockets);
    refreshOwners(sockets);
    sampler_.scan(sockets, owners_);
    return std::nullopt;
}

void SocketTrafficCollector::refreshOwners(const std::vector<SocketTraffic>& sockets) {
    bool lookUp = false;
    for (auto inode : sampler_.unknownOwnerInodes(sockets, owners_)) {
        if (!unresolved_.contains(inode)) lookUp = true;
    }
    if (!lookUp) return;
    owners_ = findSocketOwners(procRoot_);
    unresolved_.clear();
    for (auto inode : sampler_.unknownOwnerInodes(sockets, owners_)) unresolved_.insert(inode);
}

}  // namespace pelorix::nettop

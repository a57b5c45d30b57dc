#include "tools/nettop/TCPSocketOwners.h"

#include <set>

#include "platform/readers/KernelFiles.h"

namespace pelorix::nettop {

namespace {

std::optional<std::uint64_t> socketInode(std::string_view link) {
    constexpr std::string_view prefix = "socket:[";
    if (!link.starts_with(prefix) || !link.ends_with("]")) return std::nullopt;
    return platform::parseUnsigned(link.substr(prefix.size(), link.size() - prefix.size() - 1));
}

// The name as the process set it; only the kernel's final line feed is removed.
std::string commandName(const std::string& directory) {
    auto text = platform::readKernelFile(directory + "/comm").text;
    if (text.ends_with('\n')) text.pop_back();
    return text;
}

}  // namespace

std::unordered_map<std::uint64_t, ProcessOwner> findSocketOwners(const std::string& procRoot) {
    std::set<std::int32_t> pids;
    for (const auto& name : platform::listDirectory(procRoot).names) {
        if (auto pid = platform::parseProcessID(name)) pids.insert(*pid);
    }
    std::unordered_map<std::uint64_t, ProcessOwner> owners;
    for (auto pid : pids) {  // ascending: the lowest id keeps a shared socket
        const std::string directory = procRoot + "/" + std::to_string(pid);
        const auto descriptors = platform::listDirectory(directory + "/fd");
        if (descriptors.error != 0) continue;
        std::optional<std::string> name;
        for (const auto& descriptor : descriptors.names) {
            auto inode = socketInode(platform::readLink(directory + "/fd/" + descriptor).value_or(""));
            if (!inode || owners.contains(*inode)) continue;
            if (!name) name = commandName(directory);
            owners.emplace(*inode, ProcessOwner{pid, *name});
        }
    }
    return owners;
}

}  // namespace pelorix::nettop

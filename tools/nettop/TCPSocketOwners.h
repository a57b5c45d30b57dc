#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "tools/nettop/ProcessTraffic.h"

namespace pelorix::nettop {

// Which process holds each socket, by socket inode, from the "socket:[inode]" links under
// /proc/[pid]/fd. Reading another user's descriptors needs privileges (root or
// CAP_SYS_PTRACE): without them those processes are simply not found. A socket shared by several
// processes (inherited across fork) is counted once, for the lowest process id.
std::unordered_map<std::uint64_t, ProcessOwner> findSocketOwners(const std::string& procRoot = "/proc");

}  // namespace pelorix::nettop

#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace pelorix {

// One process over its lifetime: a process id the kernel hands out again later belongs to a
// different process, so the start time is part of the identity.
struct ProcessIdentity {
    std::int32_t processIdentifier = 0;
    // Start time as the kernel reports it (on Linux: clock ticks after boot).
    std::uint64_t startTime = 0;

    friend bool operator==(const ProcessIdentity&, const ProcessIdentity&) = default;
};

struct ProcessIdentityHash {
    std::size_t operator()(const ProcessIdentity& identity) const noexcept {
        const auto pid = static_cast<std::uint64_t>(static_cast<std::uint32_t>(identity.processIdentifier));
        return std::hash<std::uint64_t>{}(identity.startTime * 0x9E3779B97F4A7C15ULL ^ pid);
    }
};

}  // namespace pelorix

template <>
struct std::hash<pelorix::ProcessIdentity> : pelorix::ProcessIdentityHash {};

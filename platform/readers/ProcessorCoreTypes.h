#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pelorix::platform {

// Hybrid x86 processors list their core types as two perf event sources: "cpu_core" (the fast
// cores) and "cpu_atom" (the efficient ones). None when either list is missing or malformed.
struct HybridCoreLists {
    std::vector<std::uint32_t> performance;
    std::vector<std::uint32_t> efficiency;
};
std::optional<HybridCoreLists> readHybridCoreLists(const std::string& sysRoot);

// Elsewhere (big.LITTLE and its successors) each processor states its relative capacity: the
// cpu_capacity of every processor folder by processor number, none where it cannot be read.
std::map<std::uint32_t, std::optional<std::uint64_t>> readProcessorCapacities(const std::string& sysRoot);

}  // namespace pelorix::platform

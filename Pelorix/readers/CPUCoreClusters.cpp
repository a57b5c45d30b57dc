#include "Pelorix/readers/CPUCoreClusters.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace pelorix {

namespace {

CPUCoreClusterKind kindForLevelName(const std::string& name) {
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == "efficiency") return CPUCoreClusterKind::efficiency;
    if (lower == "performance") return CPUCoreClusterKind::performance;
    if (lower == "super") return CPUCoreClusterKind::super;
    return CPUCoreClusterKind::unspecified;
}

}  // namespace

std::vector<CPUCoreCluster> coreClusters(const std::vector<CPUPerformanceLevel>& levels, std::int64_t cpuCount) {
    if (cpuCount <= 0) return {};
    std::int64_t sum = 0;
    for (const auto& level : levels) sum += std::max<std::int64_t>(level.logicalCoreCount, 0);
    if (levels.size() < 2 || sum != cpuCount) return {{CPUCoreClusterKind::unspecified, cpuCount}};

    std::vector<CPUCoreCluster> clusters;
    clusters.reserve(levels.size());
    for (auto level = levels.rbegin(); level != levels.rend(); ++level) {
        clusters.push_back({kindForLevelName(level->name), level->logicalCoreCount});
    }
    return clusters;
}

}  // namespace pelorix

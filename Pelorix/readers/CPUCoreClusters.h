#pragma once

#include <cstdint>
#include <vector>

#include "Pelorix/readers/CPUSnapshot.h"

namespace pelorix {

// Folds the kernel's performance levels into core clusters, slowest first. Levels that do not
// account for exactly `cpuCount` processors, or a single level, give one unspecified cluster
// of every processor; no processors give no clusters.
std::vector<CPUCoreCluster> coreClusters(const std::vector<CPUPerformanceLevel>& levels, std::int64_t cpuCount);

}  // namespace pelorix

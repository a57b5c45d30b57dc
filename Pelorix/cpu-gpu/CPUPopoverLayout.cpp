#include "Pelorix/cpu-gpu/CPUPopoverLayout.h"

#include <algorithm>
#include <cmath>

namespace pelorix {

double CPUPopoverLayout::clusterHeight(std::size_t coreCount) {
    const double rows = std::ceil(static_cast<double>(coreCount) / coresPerRow);
    return clusterHeaderHeight + coreCellSize * rows + coreCellSpacing * std::max(0.0, rows - 1);
}

double CPUPopoverLayout::coresGridHeight(const std::vector<CPUCoreClusterPresentation>& clusters) {
    if (clusters.empty()) return 0;
    double height = clusterSpacing * static_cast<double>(clusters.size() - 1);
    for (const auto& cluster : clusters) height += clusterHeight(cluster.cores.size());
    return height;
}

double CPUPopoverLayout::coresSectionHeight(const std::vector<CPUCoreClusterPresentation>& clusters) {
    if (clusters.empty()) return coresGuidanceMinimumHeight;
    return std::min(coresGridHeight(clusters), coresGridMaximumHeight);
}

platform::Size CPUPopoverLayout::contentSize(const std::vector<CPUCoreClusterPresentation>& clusters) {
    return contentSize(coresSectionHeight(clusters));
}

platform::Size CPUPopoverLayout::contentSize(double coresSectionHeight) {
    return {width, std::min(std::max(coresSectionHeight + 430, 460.0), 610.0)};
}

std::optional<double> CPUPopoverLayout::coreRingArc(std::optional<double> busyFraction) {
    if (!busyFraction) return std::nullopt;
    const double fraction = std::isnan(*busyFraction) ? 0 : std::clamp(*busyFraction, 0.0, 1.0);
    return std::max(fraction, smallestCoreArc);
}

std::optional<double> CPUPopoverLayout::loadDialArc(std::optional<double> gaugeFraction) {
    if (!gaugeFraction || !(*gaugeFraction > 0)) return std::nullopt;
    return std::min(*gaugeFraction, 1.0) * 0.5;
}

}  // namespace pelorix

#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "Pelorix/cpu-gpu/CPUPopoverPresentation.h"
#include "platform/Geometry.h"

namespace pelorix {

// The processor popover's measurements, shared by its view and by the size the popover host is
// given before the view exists.
struct CPUPopoverLayout {
    static constexpr double width = 320;
    static constexpr int coresPerRow = 12;
    static constexpr double coreCellSize = 20;
    static constexpr double coreCellSpacing = 4;
    static constexpr double clusterSpacing = 8;
    static constexpr double clusterHeaderHeight = 20;
    static constexpr double coresGuidanceMinimumHeight = 30;
    static constexpr double coresGridMaximumHeight = 180;
    static constexpr double smallestCoreArc = 0.04;

    // One cluster's header and its rows of 12 cells with the spacing between them.
    static double clusterHeight(std::size_t coreCount);
    // Every cluster's height, clusters 8 apart: the whole grid, before the popover limits it.
    static double coresGridHeight(const std::vector<CPUCoreClusterPresentation>& clusters);
    // The height of the cores section: 30 without clusters, otherwise the grid's, at most 180.
    static double coresSectionHeight(const std::vector<CPUCoreClusterPresentation>& clusters);
    // 320 wide; the grid plus 430 high, within 460 to 610.
    static platform::Size contentSize(const std::vector<CPUCoreClusterPresentation>& clusters);
    // The same for a cores section of the given height.
    static platform::Size contentSize(double coresSectionHeight);

    // How much of a core's ring its arc covers: the fraction within 0 to 1, never less than 0.04,
    // so that a nearly idle core still shows; none draws the dash instead.
    static std::optional<double> coreRingArc(std::optional<double> busyFraction);
    // How much of a load dial's half circle its arc covers; none or 0 draws no arc.
    static std::optional<double> loadDialArc(std::optional<double> gaugeFraction);
};

}  // namespace pelorix

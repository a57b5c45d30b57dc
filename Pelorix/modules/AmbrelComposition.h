#pragma once

#include <array>
#include <map>
#include <optional>
#include <vector>

#include "Pelorix/vocabulary/ModuleIdentity.h"

namespace pelorix {

// How The Ambrel lays out its segments: side by side in a fixed order, 2 pt from each end and
// 2 pt apart. Pure geometry in the item's own coordinates (x grows to the right).
struct AmbrelComposition {
    struct Segment {
        ModuleIdentity identity;
        double minX = 0;
        double width = 0;

        double maxX() const { return minX + width; }
        friend bool operator==(const Segment&, const Segment&) = default;
    };

    std::vector<Segment> segments;
    double width = 0;

    // The monitors in module order; the date module never sits in The Ambrel.
    static constexpr std::array<ModuleIdentity, 7> segmentOrder{
        ModuleIdentity::network, ModuleIdentity::cpu,     ModuleIdentity::gpu,    ModuleIdentity::memory,
        ModuleIdentity::disk,    ModuleIdentity::sensors, ModuleIdentity::battery};

    // Identities without a width are skipped and leave no gap; no width at all gives the empty
    // composition of width 0.
    static AmbrelComposition compose(const std::map<ModuleIdentity, double>& widths);

    // The segment whose click zone holds x. A zone ends halfway into the gap after its segment
    // (the last one at the item's width); positions below 0 or at or beyond the width belong
    // to no segment.
    std::optional<Segment> segmentAt(double x) const;

    std::optional<Segment> segment(ModuleIdentity identity) const;

    friend bool operator==(const AmbrelComposition&, const AmbrelComposition&) = default;
};

}  // namespace pelorix

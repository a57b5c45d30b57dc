#include "Pelorix/modules/AmbrelPlacementSummary.h"

#include "Pelorix/modules/AmbrelComposition.h"

namespace pelorix {

namespace {

std::string summaryText(int visible, int inAmbrel) {
    const std::string v = std::to_string(visible);
    if (visible == 0) return "All monitors are hidden.";
    if (visible == 1 && inAmbrel == 1) return "The visible monitor is in The Ambrel.";
    if (visible == 1 && inAmbrel == 0) return "1 monitor has its own menu bar item.";
    if (inAmbrel == 0) return v + " monitors have their own menu bar items.";
    if (inAmbrel == visible) return "All " + v + " visible monitors are in The Ambrel.";
    return std::to_string(inAmbrel) + " of " + v + " visible monitors are in The Ambrel.";
}

}  // namespace

AmbrelPlacementSummary ambrelPlacementSummary(const std::map<ModuleIdentity, ModulePlacement>& placements,
                                              const std::set<ModuleIdentity>& unavailable) {
    int visible = 0;
    int inAmbrel = 0;
    for (auto identity : AmbrelComposition::segmentOrder) {
        if (unavailable.contains(identity)) continue;
        auto found = placements.find(identity);
        const auto placement = found == placements.end() ? ModulePlacement::standalone : found->second;
        if (placement == ModulePlacement::hidden) continue;
        ++visible;
        if (placement == ModulePlacement::inAmbrel) ++inAmbrel;
    }
    return {summaryText(visible, inAmbrel), inAmbrel < visible, inAmbrel > 0};
}

}  // namespace pelorix

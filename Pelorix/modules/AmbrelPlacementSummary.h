#pragma once

#include <map>
#include <set>
#include <string>

#include "Pelorix/vocabulary/ModuleIdentity.h"
#include "Pelorix/vocabulary/ModulePlacement.h"

namespace pelorix {

// The one-line summary of where the monitors are, shown beside the merge-all and separate-all
// actions, and whether each action would change anything.
struct AmbrelPlacementSummary {
    std::string text;
    bool canMergeAll = false;
    bool canSeparateAll = false;

    friend bool operator==(const AmbrelPlacementSummary&, const AmbrelPlacementSummary&) = default;
};

// Unavailable monitors count neither as visible nor as hidden; a monitor without a placement
// entry counts as visible.
AmbrelPlacementSummary ambrelPlacementSummary(const std::map<ModuleIdentity, ModulePlacement>& placements,
                                              const std::set<ModuleIdentity>& unavailable);

}  // namespace pelorix

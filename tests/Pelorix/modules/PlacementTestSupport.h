#pragma once

#include "Pelorix/preferences/AppPreferencesStore.h"

namespace pelorix::testing {

// Every module hidden except those given, so a test states only the modules it cares about.
inline ModulePlacementMap placedOnly(const ModulePlacementMap& placements) {
    ModulePlacementMap all;
    for (auto identity : allModuleIdentities) all[identity] = ModulePlacement::hidden;
    for (const auto& [identity, placement] : placements) all[identity] = placement;
    return all;
}

}  // namespace pelorix::testing

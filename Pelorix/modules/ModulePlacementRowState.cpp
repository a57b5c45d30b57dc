#include "Pelorix/modules/ModulePlacementRowState.h"

namespace pelorix {

ModulePlacementRowState modulePlacementRowState(ModuleIdentity identity, const AppPreferences& preferences) {
    ModulePlacementRowState state;
    state.current = preferences.placement(identity);
    state.isLocked = state.current != ModulePlacement::hidden && !preferences.hasOtherVisibleModule(identity);
    if (identity == ModuleIdentity::date) {
        state.hasShowSwitch = true;
        state.isSwitchOn = state.current != ModulePlacement::hidden;
        state.isSwitchEnabled = !state.isLocked;
    } else {
        state.options = {{ModulePlacement::hidden, "Hidden", !state.isLocked},
                         {ModulePlacement::standalone, "Its Own Item", true},
                         {ModulePlacement::inAmbrel, "In the Ambrel", true}};
    }
    if (state.isLocked) state.note = lastVisibleModuleNote;
    return state;
}

}  // namespace pelorix

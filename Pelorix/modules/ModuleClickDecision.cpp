#include "Pelorix/modules/ModuleClickDecision.h"

#include <cmath>

namespace pelorix {

ModuleClickAction decideModuleClick(const ModuleClickContext& context) {
    if (context.modifiers.command) return ModuleClickAction::ignore;
    if (context.modifiers.control || context.isSecondary) return ModuleClickAction::showContextMenu;
    if (!context.hasAnchor) return ModuleClickAction::ignore;
    if (context.hasDetachedWindow) return ModuleClickAction::bringDetachedToFront;
    if (context.isPopoverShown) return ModuleClickAction::dismissPopover;
    if (std::fabs(context.secondsSinceLastPopoverEnd) > popoverReopenDebounceSeconds) {
        return ModuleClickAction::showPopover;
    }
    return ModuleClickAction::ignore;
}

}  // namespace pelorix

#pragma once

#include "platform/Geometry.h"
#include "platform/StatusBar.h"

namespace pelorix {

// Where a module's popover hangs: a status item and a rectangle in the item's own coordinates
// (its whole bounds for a standalone item, the segment's strip inside The Ambrel).
struct PopoverAnchor {
    platform::StatusItem* item = nullptr;
    platform::Rect rect;

    // The anchor's rectangle in screen coordinates (y down), given the item's frame on screen.
    platform::Rect onScreen(const platform::Rect& itemFrame) const {
        return {itemFrame.x + rect.x, itemFrame.y + rect.y, rect.width, rect.height};
    }
};

}  // namespace pelorix

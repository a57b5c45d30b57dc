#pragma once

#include "platform/Geometry.h"
#include "platform/StatusBar.h"

namespace pelorix {

// Where a module's popover hangs: a status item and a rectangle in the item's own coordinates
// (its whole bounds for a standalone item, the segment's strip inside The Ambrel).
struct PopoverAnchor {
    platform::StatusItem* item = nullptr;
    platform::Rect rect;
};

}  // namespace pelorix
